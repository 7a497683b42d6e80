// What the host resolves in the plug-in library besides the Qt plug-in instance.

#include "browser/inspectorserver.h"
#include "browser/webdriver/webdriverserver.h"
#include "common/other/boxsystem.h"

#include <QtGlobal>

extern "C" {

Q_DECL_EXPORT const char* qt_plugin_query_verification_data()
{
    return "pattern=QT_PLUGIN_VERIFICATION_DATA\n"
           "version=4.7.0\n"
           "debug=false\n"
           "buildkey=mips linux g++-4 full-config";
}

// The box's file system root; only a host that emulates the box calls it.
Q_DECL_EXPORT void korvel_set_box_root(const char* root)
{
    Common::BoxSystem::setRoot(QString::fromLocal8Bit(root));
}

// Where commands for the box's shell go; only a host that emulates the box calls it.
Q_DECL_EXPORT void korvel_set_box_shell(int (*handler)(const char* command))
{
    Common::BoxSystem::setShellHandler(handler);
}

// The remote inspector's "[ADDRESS:]PORT", for a host that emulates the box; it wins
// over the box's own file.
Q_DECL_EXPORT void korvel_set_inspector(const char* endpoint)
{
    InspectorServer::setHostSetting(QString::fromLocal8Bit(endpoint));
}

// The WebDriver remote end's "[ADDRESS:]PORT", for a host that emulates the box; it
// wins over the box's own file.
Q_DECL_EXPORT void korvel_set_webdriver(const char* endpoint)
{
    WebDriverServer::setHostSetting(QString::fromLocal8Bit(endpoint));
}

} // extern "C"
