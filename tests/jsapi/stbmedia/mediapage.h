#ifndef MEDIAPAGE_H
#define MEDIAPAGE_H

// A page with StbMedia published through the real bridge, over a fresh box root and
// a reset emulated box.

#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;
class QWebFrame;
class TestPage;

namespace KorvelJS {
class StbMedia;
}

class MediaPage
{
public:
    MediaPage();
    ~MediaPage();

    // For init() and cleanup(); open() returns false when the root cannot be made.
    bool open();
    void close();

    // Deletes the object and makes a new one, as a restart of the plug-in does.
    void restart();
    // A new document with the same object in it.
    void reload();

    KorvelJS::StbMedia* media() const { return media_; }
    QWebFrame* frame() const;
    // The host path of a box path under this page's root.
    QString hostPath(const QString& boxPath) const;

    // Runs body as a function body in the page: the JSON text of what it returns,
    // "undefined", or "thrown: " and the error.
    QString run(const QString& body) const;
    QString eval(const QString& expression) const { return run("return " + expression + ";"); }

private:
    void publish();

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<TestPage> page_;
    KorvelJS::StbMedia* media_ = nullptr;
};

// The call journal of the emulated box.
QStringList journal();

// Expects the trace line of text, with the date and time it carries.
void expectTrace(const QString& text);
void expectTraces(const QStringList& texts);

#endif
