#ifndef FAKESTBAPP_H
#define FAKESTBAPP_H

#include "stbinterface.h"

// A plug-in that writes every call the host makes into the file named by
// FAKESTBAPP_CALLS, one line each, and behaves as FAKESTBAPP_MODE says:
//   exit        (default) presses F1 once running; F1 emits exit()
//   exit-twice  as exit, but F1 emits exit() twice in a row
//   shell       hands FAKESTBAPP_COMMAND to the host's shell handler, then as exit
//   stay        never emits exit()
//   listen      plays a multicast stream on a player of the emulated box and records the
//               events it receives; the recordings callback with value 0 emits exit()
// FAKESTBAPP_SLOW_START set: setFullPath() takes 50 ms, so that running() is due before
// the host's full-screen request has been carried out.
class FakeStbApp : public CStbApplication
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID StbInterface_iid)
public:
    FakeStbApp();
    ~FakeStbApp() override;

    QString relativePath() const override { return QStringLiteral("fake/"); }
    void setFullPath(const QString& path) override;
    QString pluginVersion() const override { return QStringLiteral("0.1"); }
    QString vcsVersion() const override { return QString(); }
    QString compilationTime() const override { return QString(); }
    bool supportsSD() const override;
    QString appName() override;
    QString appDescription() override;
    QPixmap appLogo() override;
    QPixmap appLogoSmall() override;

    static void record(const QString& call);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void running();
    void listen();
    void setColour(const QColor& colour);

    QString mode_;
};

#endif
