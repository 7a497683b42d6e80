#ifndef BOXFILE_H
#define BOXFILE_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <utility>

class QFile;

namespace Common {

// The file edge: every box file the plug-in reads or writes is opened here once and
// judged by what was opened, never by a second look at the path. Paths are host paths.
namespace BoxFile {

// An open descriptor, closed when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : fd_(fd)
    {}
    Descriptor(Descriptor&& other) noexcept
        : fd_(other.release())
    {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);
    // The file closes the descriptor from then on; false (and still ours) if it refuses.
    bool handTo(QFile* file, QIODevice::OpenMode mode);

private:
    Q_DISABLE_COPY(Descriptor)
    int fd_ = -1;
};

// Why a box file was not opened or read; None when it was.
struct Result
{
    enum class Reason { None, Absent, Link, Directory, NotRegular, OtherNames, TooLarge, Failed };
    Reason reason = Reason::None;
    QString error; // in the words Qt uses for files; empty for None

    bool ok() const { return reason == Reason::None; }
    bool absent() const { return reason == Reason::Absent; }
};

// Refuse for the plug-in's own files, whose place nobody else should fill; the box's
// other files may be links (to a regular file) as the firmware likes.
enum class Links { Follow, Refuse };

// A regular file for reading. Never blocks on a FIFO or a device.
Result openForReading(const QString& path, Links links, Descriptor* fd);

// The whole file when it holds at most limit bytes; a longer one is TooLarge and none of
// it is given, so no caller parses a part as if it were the whole.
Result read(const QString& path, qint64 limit, Links links, QByteArray* data);

enum class Write { Truncate, Append };
// The plug-in's own file for writing, created (0644) when missing: never through a link,
// never a file that has another name (its content would not be ours to truncate or
// append to), never anything but a regular file.
Result openForWriting(const QString& path, Write mode, Descriptor* fd);

// The plug-in's own file replaced by content (0644) once all of it is on the disk: a
// new file beside it is renamed over the name, so whatever stood there (a link, a
// second name of another file) is replaced, never written through.
Result replace(const QString& path, const QByteArray& content);

// The most each box file may hold, far above what a real one holds; docs/box.md lists them.
namespace Limit {
constexpr qint64 settingsFile = 1024 * 1024;
constexpr qint64 manifest = 1024 * 1024;
constexpr qint64 caBundle = 8 * 1024 * 1024;
constexpr qint64 debugLevelFile = 64 * 1024;
constexpr qint64 soundSettingsFile = 64 * 1024;
constexpr qint64 firmwareVersionFile = 64 * 1024;
constexpr qint64 inspectorFile = 4 * 1024;
constexpr qint64 webDriverFile = 4 * 1024;
} // namespace Limit

} // namespace BoxFile
} // namespace Common

#endif
