#ifndef DISPLAYSHARED_H
#define DISPLAYSHARED_H

#include "common/other/boxpaths.h"
#include <stbapi.h>

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class QFile;
class QObject;

namespace KorvelJS {

class ManifestSizes;

// Behaviour that StbDisplay and the legacy stb_display share, kept in one place so
// that both objects behave alike. Every path here is a box path; the box root is
// applied inside.
namespace Display {

using Common::BoxPaths::storageBase;
constexpr int logSizeLimit = 1048576;

// The log file opened for appending: every object that logs holds its own handle, and
// appending keeps one handle from writing over another's lines. The first handle of a
// run moves the previous run's log to jsbrowser.log.1 (replacing the one before). A
// link, a FIFO, a directory or a file with another name in the log's place is never
// written: the file stays closed and a warning says so.
QFile* openLogFile(QObject* parent);
// "hh:mm:ss" directly followed by the message in UTF-8 and a newline, its control
// characters (C0 but tab, and DEL) written as \n, \r or \xNN; the text is cut so the line
// fits logSizeLimit, and a file already past logSizeLimit is emptied first. Failures are
// not reported.
void writeLogLine(QFile* logFile, const QString& message);
// "debug", the message in UTF-8 and a newline on standard output.
void writeDebugLine(const QString& message);
// The shell command "reboot"; its result is not examined.
void reboot();

// Of the interface "eth0": the hardware address in lower case, the first address
// entry's IP; empty texts when there is none.
QString macAddress();
QString ipAddress();
// A text the library allocates, or the fallback when the query fails; what a failed
// query left in the pointer is not read, and released only with releaseOnFailure.
QString deviceText(int (*query)(char**), const QString& fallback, bool releaseOnFailure = false);
QString deviceModel();
QString firmwareVersion();
QString serialNumber();

// The chroma key as a color: red in bits 16 to 23, green 8 to 15, blue 0 to 7; the
// library's alpha is always 255.
int setChromaKey(int color);
int chromaKey();

int setGraphicsViewport(int x, int y, int width, int height);
// No value for an invalid id; other answers leave what the library wrote.
std::optional<KVL_Rect> graphicsViewport();
// The library's answer is not looked at: always 0.
int syncBootParams();

// "dfbres" from the plug-in configuration (sizes, null without one), any other key from
// the library; an empty text for a key holding a NUL.
QString bootParamValue(const QString& key, const ManifestSizes* sizes);
// The "dfbres" write: 0 when the size was saved and (-128, 137) raised, else 1 (a save
// that failed included, with the size before it kept).
int setDfbres(const QString& value, ManifestSizes* sizes);

// {"status": "FAIL", "message": message, "code": code}, the failure value of a slot.
inline QVariantMap failure(const QString& message, const QVariant& code)
{
    return {{QStringLiteral("status"), QStringLiteral("FAIL")},
            {QStringLiteral("message"), message},
            {QStringLiteral("code"), code}};
}

enum class EntryKind { Dirs, Files };
// The names of the directories ("." and ".." included) or files of a storage
// directory, without hidden entries, in case-sensitive name order; empty when it does
// not exist. No value when the path leaves the storage base, symbolic links included,
// or holds a NUL. A name that is not UTF-8 keeps each stray byte as U+DC80..U+DCFF, and
// such a character in boxPath stands for that byte (NativeText).
std::optional<QStringList> listStorage(const QString& boxPath, EntryKind kind);

} // namespace Display
} // namespace KorvelJS

#endif
