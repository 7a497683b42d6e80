#ifndef PLUGINCONFIGPARSER_H
#define PLUGINCONFIGPARSER_H

#include "common/other/fileread.h"

#include <QDir>
#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

class QDomNode;
class QIODevice;

// The plug-in's manifest and its installed copy, read once when the plug-in is
// given its directory. One instance at a time, reached through inst_.
class PluginConfigParser
{
public:
    // How one of the two files was read.
    using FileRead = Common::FileRead;
    // An element whose "type" nothing reads, or a "resolution" whose "src" is not the
    // system-wide marker.
    struct Oddity
    {
        QString path;
        int line = 0;
        QString what;
        bool operator==(const Oddity& other) const
        {
            return path == other.path && line == other.line && what == other.what;
        }
    };

    explicit PluginConfigParser(const QDir& pluginDirectory);

    // Deeper nesting makes a manifest malformed; real ones are a few levels deep.
    static constexpr int maxDepth = 1000;

    static PluginConfigParser* inst_;
    static void destroyInstance();

    bool setResolution(const QSize& size);
    // The installed copy with the current resolution; false, and the old copy left as it
    // was, when it cannot be written in full.
    bool save();

    bool isValid() const { return valid_; }
    float textSizeMultiplier() const { return textSizeMultiplier_; }
    const QString& languageCode() const { return languageCode_; }
    const QString& smallIcon() const { return smallIcon_; }
    const QString& bigIcon() const { return bigIcon_; }
    const QString& splashImage() const { return splashImage_; }
    const QString& briefDescription() const { return briefDescr_; }
    const QString& longDescription() const { return longDescr_; }
    const QString& homePage() const { return homePage_; }
    const QString& errorPage() const { return errorPage_; }
    QSize resolution() const { return resolution_; }
    bool isSystemWide() const { return systemWide_; }
    QSize hdSize() const { return hdSize_; }
    QSize sdSize() const { return sdSize_; }
    bool supportsSD() const { return supportsSD_; }
    const QDir& installedDirectory() const { return installedDir_; }
    const QDir& pluginDirectory() const { return pluginDir_; }

    // Where a picture the manifest names is read: an absolute path is a box path, a
    // relative one lies in the plug-in directory.
    QString filePath(const QString& configured) const;
    // The URL the view loads for a page the manifest names: a file: URL or an absolute
    // path is a box path, taken under the box's root where the file is there (a host
    // that emulates the box may also name a file of its own machine); anything else as
    // it stands.
    static QUrl pageUrl(const QString& page);

    const FileRead& manifestRead() const { return manifestRead_; }
    const FileRead& installedRead() const { return installedRead_; }
    const QList<Oddity>& oddities() const { return oddities_; }
    // The box path of the file that gave a value, by its "type" ("resolution" for the
    // fixed size, "systemwide" for the HD and SD sizes); empty when none did.
    QString origin(const QString& type) const { return origins_.value(type); }

private:
    Q_DISABLE_COPY(PluginConfigParser)

    void walkTheTree(const QDomNode& node);
    bool read(QIODevice& file, FileRead& outcome);
    void take(const QString& type);
    static void parseSizeTag(const QDomNode& node, QSize& size);

    bool valid_ = false;
    QDomDocument document_;
    QDir pluginDir_;
    QDir installedDir_;
    float textSizeMultiplier_ = 1.0f;
    QString languageCode_;
    QString smallIcon_;
    QString bigIcon_;
    QString splashImage_;
    QString briefDescr_;
    QString longDescr_;
    QString homePage_;
    QString errorPage_;
    QSize resolution_{-1, -1};
    bool systemWide_ = false;
    QSize hdSize_{-1, -1};
    QSize sdSize_{-1, -1};
    bool supportsSD_ = false;

    FileRead manifestRead_;
    FileRead installedRead_;
    QString walking_; // the box path of the file whose document is walked
    QList<Oddity> oddities_;
    QHash<QString, QString> origins_;
};

#endif
