#ifndef STRINGRESOURCES_H
#define STRINGRESOURCES_H

#include <QLatin1String>

namespace StringResources {
// Not constexpr: clang does not evaluate the strlen in QLatin1String(const char*) at
// compile time.
inline const QLatin1String logFilePath("/tmp/jsbrowser.log");
inline const QLatin1String stbbrowserPath("/sdk/qt/STBGUI_PLUGIN/stbbrowser/");
inline const QLatin1String pluginConfigFile("PluginManifest.xml");
inline const QLatin1String pluginConfig("korvel_mb420_plugin_configuration");
inline const QLatin1String pluginInstalledConfifDir("/home/user/config/plugins/");
} // namespace StringResources

#endif
