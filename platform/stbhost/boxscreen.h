#ifndef BOXSCREEN_H
#define BOXSCREEN_H

#include <QImage>

class QPainter;
class QSize;
class QWidget;

// What the box's screen shows, back to front: each player's video at its window, then
// the graphics plane (the plug-in's picture at the plane's viewport, with the plane's
// alpha level, and the chroma key's colour cut out where it is on), as the emulated
// device holds them now.
namespace BoxScreen {

// The plug-in's own picture at the size it fixed for itself, transparent where neither
// its widgets nor its pages paint.
QImage plane(QWidget* root);
// The screen's picture, of the plane's size.
QImage compose(const QImage& plane);
// Each player's video at its window, on a screen of the size given.
void paintVideo(QPainter& painter, const QSize& size);

} // namespace BoxScreen

#endif
