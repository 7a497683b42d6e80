/*
 * Maps paths between the box's view and the host's by adding or stripping one process-wide root,
 * and runs commands through a replaceable handler or system().
 */
#include "boxsystem.h"

#include <QDir>

#include <cstdlib>

namespace Common {

namespace {
QString g_root; // empty: the real "/"
BoxSystem::ShellHandler g_shell = nullptr;
} // namespace

QString BoxSystem::hostPath(const QString& boxPath)
{
    if (g_root.isEmpty() || !boxPath.startsWith(QLatin1Char('/')))
        return boxPath;
    // As on the box, ".." stops at "/": no box path leads out of the root.
    QString clean = QDir::cleanPath(boxPath);
    // Each pass drops one leading "/..": under root "/srv/box", "/../../etc/x" ends as
    // "/srv/box/etc/x".
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../")))
        clean.remove(0, 3);
    if (clean.isEmpty() || clean == QLatin1String("/"))
        return g_root + QLatin1Char('/');
    // cleanPath() drops a trailing slash, which callers that append a file name need.
    if (boxPath.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return g_root + clean;
}

QString BoxSystem::boxPath(const QString& hostPath)
{
    if (g_root.isEmpty())
        return hostPath;
    if (hostPath == g_root)
        return QStringLiteral("/");
    // The added slash keeps "/srv/boxes" from matching root "/srv/box".
    if (hostPath.startsWith(g_root + QLatin1Char('/')))
        return hostPath.mid(g_root.size());
    return hostPath;
}

int BoxSystem::shell(const QByteArray& command)
{
    if (g_shell)
        return g_shell(command.constData());
    return std::system(command.constData());
}

void BoxSystem::setRoot(const QString& root)
{
    QString r = root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath());
    // A root of "/" is stored as empty, so paths then pass through unchanged.
    if (r == QLatin1String("/"))
        r.clear();
    g_root = r;
}

void BoxSystem::setShellHandler(ShellHandler handler)
{
    g_shell = handler;
}

} // namespace Common
