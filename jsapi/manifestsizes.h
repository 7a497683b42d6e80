#ifndef MANIFESTSIZES_H
#define MANIFESTSIZES_H

#include <QSize>

namespace KorvelJS {

// What the display objects read and change of the plug-in's manifest: the output sizes
// behind the "dfbres" boot parameter. The manifest's owner hands it to the objects and
// outlives them.
class ManifestSizes
{
public:
    virtual bool isSystemWide() const = 0;
    virtual QSize resolution() const = 0;
    virtual QSize hdSize() const = 0;
    virtual QSize sdSize() const = 0;
    // The size the manifest asks for: its fixed size, or for a system-wide manifest the
    // HD size on a display mode of 1920 and the SD size on any other. The display mode is
    // read only for a system-wide manifest; where displayMode is given, it receives the
    // mode read (0 when none was).
    QSize requestedSize(int* displayMode = nullptr) const;

    // The new fixed size, saved into the installed copy; false, and the size before
    // kept, when it cannot be saved in full.
    virtual bool saveResolution(const QSize& size) = 0;

protected:
    ManifestSizes() = default;
    ~ManifestSizes() = default;
    ManifestSizes(const ManifestSizes&) = delete;
    ManifestSizes& operator=(const ManifestSizes&) = delete;
};

} // namespace KorvelJS

#endif
