#ifndef BUILTINLOGO_H
#define BUILTINLOGO_H

#include <QPixmap>
#include <QString>

// A logo built into the plug-in: a square of premultiplied RGBA bytes, side pixels wide.
// Handed out as it is stored; a PNG of the same logo costs millions of instructions to
// inflate and unfilter at every start of the box. Null if the resource is not that.
QPixmap builtInLogo(const QString& resource, int side);

#endif
