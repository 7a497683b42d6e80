#ifndef BOXSYSTEM_H
#define BOXSYSTEM_H

#include <QByteArray>
#include <QString>

namespace Common {

// The box's file system root and its shell. On a box they are the real "/" and
// system(); a host that emulates the box moves both before the plug-in starts.
// Everything in the plug-in that touches a box path or runs a command goes through
// here, and names the box's own path in whatever it shows.
class BoxSystem
{
public:
    using ShellHandler = int (*)(const char* command);

    // The host-side path of a box path ("/etc/settings.xml" under the root).
    static QString hostPath(const QString& boxPath);
    // The box path of a host-side path; paths outside the root come back unchanged.
    static QString boxPath(const QString& hostPath);

    // Runs a command as system() does on the box, or hands it to the host's handler.
    static int shell(const QByteArray& command);

    static void setRoot(const QString& root);
    static void setShellHandler(ShellHandler handler);
};

} // namespace Common

#endif
