#include "builtinlogo.h"

#include <QImage>
#include <QResource>

QPixmap builtInLogo(const QString& resource, int side)
{
    const QByteArray bytes = QResource(resource).uncompressedData();
    if (side <= 0 || bytes.size() != side * side * 4)
        return QPixmap();
    const QImage image(reinterpret_cast<const uchar*>(bytes.constData()), side, side, side * 4,
                       QImage::Format_RGBA8888_Premultiplied);
    return QPixmap::fromImage(image); // a copy: bytes go out of scope
}
