#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

// What every fuzz target needs: one Qt application for the whole run, a box root of
// its own, quiet diagnostics, and a way to report a broken property.

#include "common/other/boxsystem.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>

namespace FuzzSupport {

enum class App { Core, Gui };

// Made once in LLVMFuzzerInitialize and kept until the process ends.
inline void startApplication(App kind)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (kind == App::Gui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

// The readers' diagnostics (qDebug lines, the settings reader's error lines on
// std::cerr) would otherwise drown libFuzzer's own output and slow every run.
inline void silenceDiagnostics()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    struct NullBuffer : std::streambuf
    {
        int overflow(int c) override { return c; }
    };
    static NullBuffer discard;
    std::cerr.rdbuf(&discard);
}

// The box root of the run, made under TMPDIR and removed when the process ends.
inline QString boxRoot()
{
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/korvel-fuzz-XXXXXX"));
    static const bool set = [] {
        if (!root.isValid()) {
            std::fprintf(stderr, "fuzz: cannot make a box root under %s\n", qPrintable(QDir::tempPath()));
            std::abort();
        }
        Common::BoxSystem::setRoot(root.path());
        return true;
    }();
    Q_UNUSED(set);
    return root.path();
}

// Writes a file of the box, making its directory; the host path is returned.
inline QString writeBoxFile(const QString& boxPath, const QByteArray& content)
{
    const QString path = Common::BoxSystem::hostPath(boxPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// A broken property: libFuzzer keeps the input that led here as a crash.
[[noreturn]] inline void fail(const char* property, const QString& detail = QString())
{
    std::fprintf(stderr, "\nPROPERTY BROKEN: %s\n%s\n", property, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

inline void check(bool holds, const char* property, const QString& detail = QString())
{
    if (!holds)
        fail(property, detail);
}

} // namespace FuzzSupport

#endif
