#ifndef SCRIPTRUNNER_H
#define SCRIPTRUNNER_H

#include "scriptcommand.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQueue>

class QPixmap;
class QTimer;
class QWebView;
class QWidget;

// Runs the commands of a portal test one after the other against the plug-in's root
// widget: keys go through the widget tree's real key path, JavaScript runs in the main
// frame of the browser view found in it. Answers go to standard error. A command of a
// script (one with a place) that fails ends the run through finished(status); from
// standard input it is only answered.
class ScriptRunner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ScriptRunner)
public:
    explicit ScriptRunner(QWidget* root, QObject* parent = nullptr);
    ~ScriptRunner() override;

    void enqueue(const ScriptCommand& command);

    // The box's screen: the video under the plug-in's picture, at the size it fixed for itself.
    static QPixmap picture(QWidget* root);

signals:
    void finished(int status);

private:
    void next();
    void run(const ScriptCommand& command);
    void done();
    void fail(int status, const QString& message);
    void answer(const QString& message) const;

    // Runs then() once the root holds a browser view, or fails the command.
    void withView(void (ScriptRunner::*then)());
    void awaitView();
    QWebView* view() const;
    QWidget* keyTarget() const;

    void pressKeys();
    void evaluate();
    void poll();
    void load();
    void screenshot();

    QPointer<QWidget> root_;
    QQueue<ScriptCommand> queue_;
    ScriptCommand current_;
    bool busy_ = false;
    bool ended_ = false;
    QTimer* poll_ = nullptr;
    QElapsedTimer started_;
    QString lastError_;
    QString lastValue_; // the JSON of what the condition last gave; null after it threw
    void (ScriptRunner::*pending_)() = nullptr; // what the poll timer checks
    void (ScriptRunner::*then_)() = nullptr; // what runs once the view is there
};

#endif
