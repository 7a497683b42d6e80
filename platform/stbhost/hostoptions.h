#ifndef HOSTOPTIONS_H
#define HOSTOPTIONS_H

#include <QString>
#include <QStringList>

// stbhost's command line. Parsed before QApplication exists, so that Qt's own
// options (-plugin, -platform, ...) never take ours.
class HostOptions
{
public:
    enum class Result { Run, Help, Error };

    // arguments[0] is the program name.
    Result parse(const QStringList& arguments);
    QString errorText() const { return error_; }

    static QString usage();

    QString root; // empty: the box's real paths
    QString deviceFile;
    QString journalFile;
    QString pluginFile; // empty: the plug-in built beside stbhost
    QString screenshotFile;
    QString scriptFile; // commands run once the plug-in is shown
    QString inspect; // the remote inspector's [ADDRESS:]PORT; empty: off
    QString webDriver; // the WebDriver remote end's [ADDRESS:]PORT; empty: off
    QString media; // "real" or "clock"; empty: as the device file says
    int quitAfterMs = -1; // negative: run until the plug-in emits exit()
    QString pluginDir;

private:
    QString error_;
};

#endif
