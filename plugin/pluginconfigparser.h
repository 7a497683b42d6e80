#ifndef PLUGINCONFIGPARSER_H
#define PLUGINCONFIGPARSER_H

#include <QDir>
#include <QDomDocument>
#include <QSize>
#include <QString>

class QDomNode;

// The plug-in's manifest and its installed copy, read once when the plug-in is
// given its directory. One instance at a time, reached through inst_.
class PluginConfigParser
{
public:
    explicit PluginConfigParser(const QDir& pluginDirectory);

    static PluginConfigParser* inst_;
    static void destroyInstance();

    bool setResolution(const QSize& size);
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

private:
    Q_DISABLE_COPY(PluginConfigParser)

    void walkTheTree(const QDomNode& node);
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
};

#endif
