#include "boxscreen.h"

#include "emulatorcontrols.h"

#include "stbapi_control.h"
#include "videounderlay.h"

#include <QPainter>
#include <QWidget>

namespace {

// Windows and viewports are given on the box's full-HD plane (its defaults and what the
// plug-in puts back are 1920 by 1080, whatever the output resolution).
QRect onPicture(const KVL_Rect& rect, const QSize& size)
{
    const qreal sx = size.width() / 1920.0, sy = size.height() / 1080.0;
    return QRectF(rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy).toRect();
}

} // namespace

namespace BoxScreen {

QImage plane(QWidget* root)
{
    // The host's screen may be smaller than the size the plug-in fixed for itself (Qt's
    // offscreen screen is 800 by 600); the picture is of the plug-in, not of the screen.
    const QSize size = root->minimumSize() == root->maximumSize() ? root->minimumSize() : root->size();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // The window's own background is the plane's clear colour: what the page leaves
    // transparent shows the video.
    VideoUnderlay::setHidden(true);
    root->render(&picture, QPoint(), QRegion(QRect(QPoint(), size)), QWidget::DrawChildren);
    VideoUnderlay::setHidden(false);
    return picture;
}

void paintVideo(QPainter& painter, const QSize& size)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const EmulatorControls* controls = EmulatorControls::find();
    for (const kvlemu::VideoFrame& frame : controls ? controls->videoFrames() : std::vector<kvlemu::VideoFrame>()) {
        if (!frame.visible || frame.width <= 0 || frame.height <= 0)
            continue;
        const QImage picture(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height,
                             frame.width * 4, QImage::Format_RGB32);
        const QRect window = onPicture(frame.viewport, size);
        QRectF shown(QPointF(), QSizeF(window.size()) * frame.zoom);
        shown.moveCenter(QRectF(window).center());
        painter.setClipRect(window);
        painter.setOpacity(frame.alpha / 255.0);
        painter.drawImage(shown, picture);
    }
    painter.restore();
}

QImage compose(const QImage& plane)
{
    const EmulatorControls* controls = EmulatorControls::find();
    if (!controls)
        return plane; // a box without the emulator's knobs shows no video of its own
    const kvlemu::DeviceState box = controls->state();
    QImage screen(plane.size(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    paintVideo(painter, screen.size());
    if (box.graphicsVisible) {
        QImage graphics = plane.convertToFormat(QImage::Format_ARGB32);
        if (box.chromaKeyEnabled) {
            const QRgb key = qRgb(box.chromaKey.r, box.chromaKey.g, box.chromaKey.b);
            for (int y = 0; y < graphics.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(graphics.scanLine(y));
                for (int x = 0; x < graphics.width(); ++x) {
                    if (qAlpha(line[x]) == 255 && (line[x] & 0xffffff) == (key & 0xffffff))
                        line[x] = qRgba(0, 0, 0, 0);
                }
            }
        }
        painter.setOpacity(box.graphicsAlpha / 255.0);
        painter.drawImage(onPicture(box.graphicsViewport, screen.size()), graphics);
    }
    painter.end();
    return screen;
}

} // namespace BoxScreen
