#ifndef BUILTINLOGO_H
#define BUILTINLOGO_H

#include <QPixmap>
#include <QString>

// A logo built into the plug-in: a square of premultiplied pixels, side pixels wide,
// bytes B, G, R, A. On a little-endian box these are the raster engine's own pixels and
// are handed out as they are stored; a PNG of the same logo costs millions of
// instructions to inflate, unfilter and convert at every start. Null if the resource
// is not that.
QPixmap builtInLogo(const QString& resource, int side);

#endif
