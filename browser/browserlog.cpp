/*
 * Defines the category that lets logging rules switch these messages as korvel.browser.
 */
#include "browserlog.h"

Q_LOGGING_CATEGORY(lcBrowser, "korvel.browser")
