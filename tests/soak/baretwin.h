#ifndef BARETWIN_H
#define BARETWIN_H

// The soak run's floor: what a user of the bare engine writes for the same portal. A
// QWebView with plain objects published under the names of ours, each slot the one
// native call behind it (no tracing, no checks, no persisted sound), and native events
// through a queued signal and evaluateJavaScript. The same pages, loads, player cycles
// and events as the real plug-in gets, so the two resident sets compare the same work.

#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QVariant>

class QTemporaryDir;
class QWebView;

class BareTwin : public QObject
{
    Q_OBJECT
public:
    BareTwin();
    ~BareTwin() override;

    QWebView* view() const { return view_.data(); }
    // Shows the first page and waits for it.
    bool start(const QString& url);
    QVariant js(const QString& body);
    QString writePage(const QString& name, const QByteArray& body);

signals:
    void fired(int value, int type); // from the library's thread

private slots:
    void deliver(int value, int type);

private:
    QScopedPointer<QTemporaryDir> work_;
    QScopedPointer<QWebView> view_;
    QScopedPointer<QObject> media_;
    QScopedPointer<QObject> legacyMedia_;
    QScopedPointer<QObject> display_;
};

#endif
