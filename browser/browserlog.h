#ifndef BROWSERLOG_H
#define BROWSERLOG_H

#include <QLoggingCategory>

// The view's own diagnostics beyond the fixed texts: refused file requests, failed TLS
// handshakes, why the page dump could not be written.
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)

#endif
