#ifndef STBDISPLAY_H
#define STBDISPLAY_H

#include <stbapi.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QFile;

namespace KorvelJS {

class ManifestSizes;

// Native handlers of the events 137 (boot parameters synced) and 144 (HDMI). They run
// on the library's thread and only hand the pair on to EventNotifier.
void syncdonecb(int value);
void hdmicb(int value);

// The display and system object, published to pages as StbDisplay: graphics plane,
// chroma key, layouts, output order, boot parameters, device information, logging,
// system actions, storage listings and prepared scripts. One instance, inst_.
class StbDisplay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString APIVersion READ APIVersion)
    Q_PROPERTY(QString EthernetHardwareAddress READ getMACAddress)
    Q_PROPERTY(QString IpAddress READ getIpAddress)
    Q_PROPERTY(QString DeviceModel READ getDeviceModel)
    Q_PROPERTY(QString FirmwareVersion READ getFirmwareVersion)
    Q_PROPERTY(QString SerialNumber READ getSerialNumber)

public:
    // Takes over the native events 137, 143 and 144; the destructor puts back the
    // handlers it found.
    StbDisplay();
    ~StbDisplay() override;

    static StbDisplay* inst_;
    // Creates the instance on first use.
    static StbDisplay* instance();

    // The sizes "dfbres" shows and changes; none: the values of a manifest that could
    // not be read, and every write refused.
    void setManifest(ManifestSizes* sizes) { manifest_ = sizes; }

    QString APIVersion() const;
    QString getMACAddress() const;
    QString getIpAddress() const;
    QString getDeviceModel() const;
    QString getFirmwareVersion() const;
    QString getSerialNumber() const;

signals:
    void ExitToMenuSignal();
    void keyDelayChanged(int ms);

public slots:
    int SetGraphicsViewport(int x, int y, int width, int height);
    int SetGraphicsVisible(int visible);
    int IsGraphicsVisible();
    int SetAlphaLevel(uint alpha);
    int GetAlphaLevel();
    int IsChromaKeyEnable();
    int SetChromaKeyEnable(int enable);
    int SetCurrentRMLayout(int layout);
    int GetCurrentRMLayout();
    int SwitchToNextRMLayout();
    int IsOutportsEnabled();
    int GetHdmiState();
    int SyncBootParams();
    QVariantMap GetGraphicsViewport();
    int SetChromaKey(int color);
    int GetChromaKey();
    // A list of texts, not of variants: the bridge crashes converting an invalid Date
    // inside a variant list. Each entry arrives as its text and converts as that text
    // in a variant would, so whole numbers and texts keep their value.
    int SetOrder(const QStringList& order);
    QVariant GetOrder();
    QString GetBootParamValue(const QString& key);
    int SetBootParamValue(const QString& key, const QString& value);

    int Log(const QString& Log);
    int Debug(const QString& Debug);
    int Reboot();
    // Connected to the plug-in's shutdown: the object may be gone when emit returns.
    int ExitToMenu();
    int UpgradeFirmware(const QString& url);
    int SetKeyEventPeriod(int ms);
    int EnableHtml5LocalStorage(bool isEnabled);

    QVariant ListDirs(const QString& dir);
    QVariant ListFiles(const QString& dir);
    // Blocks until the script ends; there is no time-out. Of each output the first
    // ScriptProcess::outputLimit bytes are kept; a link that leads out of the scripts
    // directory is never run.
    QVariantMap ExecBlocking(const QString& cmd, const QString& args);

private:
    Q_DISABLE_COPY(StbDisplay)

    // The name its trace lines give it: the one pages know it by.
    static constexpr char kObject[] = "StbDisplay";

    QFile* logFile_ = nullptr;
    ManifestSizes* manifest_ = nullptr;
    KVL_EventCallback savedSyncDoneHandler_ = nullptr;
    KVL_EventCallback savedHandler143_ = nullptr;
    KVL_EventCallback savedHdmiHandler_ = nullptr;
};

} // namespace KorvelJS

#endif
