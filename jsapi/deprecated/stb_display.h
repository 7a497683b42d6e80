#ifndef STB_DISPLAY_H
#define STB_DISPLAY_H

#include <QObject>
#include <QString>

class QFile;

namespace KorvelJS {
class ManifestSizes;
} // namespace KorvelJS

namespace KorvelJSDeprecated {

// The display and system object of the older portal interface, published to pages as
// stb_display beside StbDisplay. Most slots behave as their StbDisplay namesakes;
// structured results are JSON text, several device properties are fixed texts, and it
// takes over no native events. Not a singleton: ScriptObjects owns the instance.
class stb_display : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString browserVersion READ browserVersion)
    Q_PROPERTY(QString timeZone READ timeZone)
    Q_PROPERTY(QString macaddr READ getMACAddress)
    Q_PROPERTY(QString netip READ getIpAddress)
    Q_PROPERTY(QString mode READ mode)
    Q_PROPERTY(QString model READ stb_model)
    Q_PROPERTY(QString cpuname READ stb_cpuname)
    Q_PROPERTY(QString cpufreq READ stb_cpufreq)
    Q_PROPERTY(QString FirmwareVersion READ getFirmwareVersion)
    Q_PROPERTY(QString SerialNumber READ getSerialNumber)

public:
    // Opens a log-file handle of its own (emptying the file); it appends, as
    // StbDisplay's does, so neither overwrites the other's lines.
    stb_display();
    ~stb_display() override;

    // As StbDisplay::setManifest.
    void setManifest(KorvelJS::ManifestSizes* sizes) { manifest_ = sizes; }

    QString browserVersion() const;
    QString timeZone() const;
    QString getMACAddress() const;
    QString getIpAddress() const;
    QString mode() const;
    QString stb_model() const;
    QString stb_cpuname() const;
    QString stb_cpufreq() const;
    // The first line of the box's version file, at most 32 characters.
    QString getFirmwareVersion() const;
    QString getSerialNumber() const;

public slots:
    int setStb_displaytimeZone();
    int setGraphicsViewport(int x, int y, int width, int height);
    QString getGraphicsViewport();
    int setGraphicsVisible(int visible);
    int isGraphicsVisible();
    int setAlphaLevel(uint alpha);
    int getAlphaLevel();
    // Only "dfbres" is accepted; every other key gives 1.
    int SetBootParamValue(QString key, QString value);
    QString GetBootParamValue(QString key);
    int SyncBootParams();
    int setChromaKey(int color);
    int getChromaKey();
    int isChromaKeyEnable();
    int setChromaKeyEnable(int enable);
    int setCurrentRMLayout(int layout);
    int getCurrentRMLayout();
    int switchToNextRMLayout();
    int UpgradeFirmware(QString url);
    // dir is put directly after the storage base: "/usb0" lists its usb0.
    QString ListFiles(QString dir);
    QString ListDirs(QString dir);
    int IsOutportsEnabled();
    int reboot();
    int debug(QString debug);
    int log(QString log);
    int ntpUpdate();
    int setMediaStatus();
    int standby();

private:
    Q_DISABLE_COPY(stb_display)

    // The name its trace lines give it: the one pages know it by.
    static constexpr char kObject[] = "stb_display";

    QFile* logFile_ = nullptr;
    KorvelJS::ManifestSizes* manifest_ = nullptr;
};

} // namespace KorvelJSDeprecated

#endif
