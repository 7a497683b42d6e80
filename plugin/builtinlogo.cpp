#include "builtinlogo.h"

#include <QImage>
#include <QResource>

QPixmap builtInLogo(const QString& resource, int side)
{
    const QByteArray bytes = QResource(resource).uncompressedData();
    if (side <= 0 || bytes.size() != side * side * 4)
        return QPixmap();
    const auto* pixels = reinterpret_cast<const uchar*>(bytes.constData());
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const QImage image(pixels, side, side, side * 4, QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image); // a copy: bytes go out of scope
#else
    // Read as R, G, B, A, then red and blue swapped back.
    const QImage image(pixels, side, side, side * 4, QImage::Format_RGBA8888_Premultiplied);
    return QPixmap::fromImage(image.rgbSwapped());
#endif
}
