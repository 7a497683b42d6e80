#include "configsizes.h"

#include "pluginconfigparser.h"

bool ConfigSizes::isSystemWide() const
{
    return config_.isSystemWide();
}

QSize ConfigSizes::resolution() const
{
    return config_.resolution();
}

QSize ConfigSizes::hdSize() const
{
    return config_.hdSize();
}

QSize ConfigSizes::sdSize() const
{
    return config_.sdSize();
}

bool ConfigSizes::saveResolution(const QSize& size)
{
    const QSize before = config_.resolution();
    config_.setResolution(size);
    // A size that could not be saved is not the configured one.
    if (!config_.save()) {
        config_.setResolution(before);
        return false;
    }
    return true;
}
