#ifndef BAREOBJECTS_LISTS_H
#define BAREOBJECTS_LISTS_H

// The bare Qt equivalents of the listings the scaling benchmark grows: a QDir listing
// of the same directory (as a plain program iterates it) turned into the same list, or
// into the same text.

#include <QObject>
#include <QString>
#include <QVariant>

#include <QFile>

// StbDisplay's listings: the names as a list; and its log: the time and the message in
// UTF-8 appended as one line, the file emptied first when the line would pass the limit.
class BareListing : public QObject
{
    Q_OBJECT
public:
    QString hostBase; // the storage on this machine
    QFile log;

public slots:
    QVariant ListFiles(QString dir);
    QVariant ListDirs(QString dir);
    int Log(QString message);
};

// stb_display's listings: the names as JSON text, each entry ending with ",\n".
class BareLegacyListing : public QObject
{
    Q_OBJECT
public:
    QString hostBase;

public slots:
    QString ListFiles(QString dir);
    QString ListDirs(QString dir);
};

#endif
