#ifndef SCRIPTOBJECTS_H
#define SCRIPTOBJECTS_H

#include <QtGlobal>

namespace KorvelJSDeprecated {
class stb_display;
class stb_media;
} // namespace KorvelJSDeprecated

namespace KorvelJS {

class ManifestSizes;
class StbDisplay;
class StbMedia;
class StbPVR;

// The five objects pages see, made together by the plug-in, which owns them. They end in
// the order the box has always ended them: StbMedia, StbDisplay and StbPVR (each singleton
// pointer back to null), then stb_media and stb_display.
class ScriptObjects
{
public:
    // The singletons are taken as they are when already there. Their native callbacks
    // post to the event sink, which is installed first.
    explicit ScriptObjects(ManifestSizes* sizes = nullptr);
    ~ScriptObjects();

    StbMedia* media() const { return media_; }
    StbDisplay* display() const { return display_; }
    StbPVR* pvr() const { return pvr_; }
    KorvelJSDeprecated::stb_media* legacyMedia() const { return legacyMedia_; }
    KorvelJSDeprecated::stb_display* legacyDisplay() const { return legacyDisplay_; }

private:
    Q_DISABLE_COPY(ScriptObjects)

    StbMedia* media_;
    StbDisplay* display_;
    StbPVR* pvr_;
    KorvelJSDeprecated::stb_media* legacyMedia_;
    KorvelJSDeprecated::stb_display* legacyDisplay_;
};

} // namespace KorvelJS

#endif
