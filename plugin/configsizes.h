/*
 * Passes the size calls of the display objects on to the plug-in's configuration; the parser is
 * held by reference, so it must outlive this object.
 */
#ifndef CONFIGSIZES_H
#define CONFIGSIZES_H

#include "jsapi/manifestsizes.h"

class PluginConfigParser;

// The manifest's output sizes as the display objects see them.
class ConfigSizes final : public KorvelJS::ManifestSizes
{
public:
    explicit ConfigSizes(PluginConfigParser& config)
        : config_(config)
    {}

    bool isSystemWide() const override;
    QSize resolution() const override;
    QSize hdSize() const override;
    QSize sdSize() const override;
    bool saveResolution(const QSize& size) override;

private:
    PluginConfigParser& config_;
};

#endif
