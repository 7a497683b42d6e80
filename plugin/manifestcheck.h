#ifndef MANIFESTCHECK_H
#define MANIFESTCHECK_H

#include <QStringList>

class PluginConfigParser;

// The mistakes a user can make in a manifest or its installed copy, one warning text
// each, every one naming the file (its box path) it is in.
namespace ManifestCheck {

QStringList warnings(const PluginConfigParser& config);

} // namespace ManifestCheck

#endif
