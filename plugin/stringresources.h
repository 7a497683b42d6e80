#ifndef STRINGRESOURCES_H
#define STRINGRESOURCES_H

#include <QLatin1String>

// The manifest's names; the box's fixed paths are in common/other/boxpaths.h.
namespace StringResources {
// Not constexpr: clang does not evaluate the strlen in QLatin1String(const char*) at
// compile time.
inline const QLatin1String pluginConfigFile("PluginManifest.xml");
inline const QLatin1String pluginConfig("korvel_mb420_plugin_configuration");
} // namespace StringResources

#endif
