#ifndef BOXPATHS_H
#define BOXPATHS_H

#include <QLatin1String>

// Fixed paths of the box, as box paths (the box root is applied where they are used,
// through Common::BoxSystem::hostPath()).
namespace Common::BoxPaths {

// Not constexpr: clang does not evaluate the strlen in QLatin1String(const char*).

// The plug-in's own directory, until the host hands over another one.
inline const QLatin1String pluginDirectory("/sdk/qt/STBGUI_PLUGIN/stbbrowser/");
// Where installed copies of plug-in manifests live, below each plug-in's own path.
inline const QLatin1String installedConfigDirectory("/home/user/config/plugins/");
// The firmware's settings: language and display mode.
inline const QLatin1String settingsFile("/etc/settings.xml");
// The API tracing level; watched while the view lives.
inline const QLatin1String debugLevelFile("/etc/stbjsapi_debug");
// Where the remote inspector listens, when the box asks for it.
inline const QLatin1String inspectorFile("/etc/stbjsapi_inspector");
inline const QLatin1String webDriverFile("/etc/stbjsapi_webdriver");
// The only certificate authorities TLS connections trust; firmwares keep it in different
// places, so the build chooses (KORVEL_CA_BUNDLE).
inline const QLatin1String caBundle(KORVEL_CA_BUNDLE);
// The portal's log lines.
inline const QLatin1String logFile("/tmp/jsbrowser.log");
// The page's HTML after each load while tracing is on.
inline const QLatin1String pageDumpFile("/tmp/page.html");
// The saved volume and mute.
inline const QLatin1String soundSettingsFile("/home/user/config/config_files/qtstbapi.conf");
// The pages' local storage.
inline const QLatin1String localStorageDirectory("/home/user/config/html5localstorage");
// The firmware version the legacy display object reports.
inline const QLatin1String firmwareVersionFile("/home/user/version");
// Everything a page may list and play lies below it.
inline const QLatin1String storageBase("/mnt/stb");
// The scripts a page may run by name; the second on models whose name holds "800".
inline const QLatin1String scriptsDirectory("/sdk/custom_scripts/");
inline const QLatin1String scriptsDirectory800("/usr/local/bin/custom/");

} // namespace Common::BoxPaths

#endif
