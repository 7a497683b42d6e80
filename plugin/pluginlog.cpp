/*
 * Defines the lcPlugin logging category under the name korvel.plugin.
 */
#include "pluginlog.h"

Q_LOGGING_CATEGORY(lcPlugin, "korvel.plugin")
