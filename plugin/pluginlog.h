#ifndef PLUGINLOG_H
#define PLUGINLOG_H

#include <QLoggingCategory>

// The plug-in shell's own diagnostics: the start-up banner and manifest mistakes.
Q_DECLARE_LOGGING_CATEGORY(lcPlugin)

#endif
