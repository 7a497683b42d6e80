#include "manifestsizes.h"

#include "common/other/tools.h"

namespace KorvelJS {

QSize ManifestSizes::requestedSize(int* displayMode) const
{
    if (displayMode)
        *displayMode = 0;
    if (!isSystemWide())
        return resolution();
    const int mode = Common::getDisplayMode();
    if (displayMode)
        *displayMode = mode;
    return mode == 1920 ? hdSize() : sdSize();
}

} // namespace KorvelJS
