#ifndef STBINTERFACE_H
#define STBINTERFACE_H

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtPlugin>

// The host's plug-in interface. The host and every plug-in compile this header;
// the virtual slot order is the binary contract between them.
class StbInterface
{
public:
    virtual ~StbInterface() {}
    virtual int type() = 0;
    virtual QString relativePath() const = 0;
    virtual void setFullPath(const QString&) {}
    virtual QString pluginVersion() const = 0;
    virtual QString vcsVersion() const = 0;
    virtual QString compilationTime() const = 0;
    virtual bool supportsSD() const { return false; }
    virtual bool needPassword() const { return true; }
};

#define StbInterface_iid "com.Korvel.Plugin.StbInterface/2.0"
Q_DECLARE_INTERFACE(StbInterface, StbInterface_iid)

class CStbApplication : public QWidget, public StbInterface
{
    Q_OBJECT
    Q_INTERFACES(StbInterface)
public:
    explicit CStbApplication(QWidget* parent = nullptr)
        : QWidget(parent)
    {}
    int type() override { return 1; }
    virtual QString appName() = 0;
    virtual QString appDescription() = 0;
    virtual QPixmap appLogo() = 0;
    virtual QPixmap appLogoSmall() = 0;

signals:
    void loadPersonalCabinet(QString params);
    // The application has ended; the host closes and deletes the root object.
    void exit();
};

#endif
