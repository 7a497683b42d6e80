#ifndef STARTUPBANNER_H
#define STARTUPBANNER_H

#include "common/other/fileread.h"

#include <QSize>
#include <QStringList>

class PluginConfigParser;

// The block of lines the plug-in writes once at start, so that a box integrator sees
// in one place what was built, what was read and what was chosen.
namespace StartupBanner {

struct Facts
{
    QString version;
    QString revision;
    QString built;
    const PluginConfigParser* config = nullptr;
    int displayMode = 1920;
    Common::FileRead settings; // as displayMode was read
    QSize resolution;
    QString resolutionReason;
    Common::FileRead caBundle;
    int certificates = 0; // in the CA bundle, when read
    int debugLevel = -1;
    bool hasDebugFile = false;
    QString debugFileRejection; // why a debug-level file that is there gives no level
};

QStringList lines(const Facts& facts);

} // namespace StartupBanner

#endif
