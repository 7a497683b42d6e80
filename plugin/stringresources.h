#ifndef STRINGRESOURCES_H
#define STRINGRESOURCES_H

#include <QLatin1String>

namespace StringResources {
constexpr QLatin1String logFilePath("/tmp/jsbrowser.log");
constexpr QLatin1String stbbrowserPath("/sdk/qt/STBGUI_PLUGIN/stbbrowser/");
constexpr QLatin1String pluginConfigFile("PluginManifest.xml");
constexpr QLatin1String pluginConfig("korvel_mb420_plugin_configuration");
constexpr QLatin1String pluginInstalledConfifDir("/home/user/config/plugins/");
} // namespace StringResources

#endif
