#include "scriptobjects.h"

#include "jsapi/deprecated/stb_display.h"
#include "jsapi/deprecated/stb_media.h"
#include "jsapi/stbdisplay.h"
#include "jsapi/stbmedia.h"
#include "jsapi/stbpvr.h"

namespace KorvelJS {

ScriptObjects::ScriptObjects(ManifestSizes* sizes)
    : media_(StbMedia::instance())
    , display_(StbDisplay::instance())
    , pvr_(StbPVR::instance())
    , legacyMedia_(new KorvelJSDeprecated::stb_media)
    , legacyDisplay_(new KorvelJSDeprecated::stb_display)
{
    display_->setManifest(sizes);
    legacyDisplay_->setManifest(sizes);
}

ScriptObjects::~ScriptObjects()
{
    delete media_;
    StbMedia::inst_ = nullptr;
    delete display_;
    StbDisplay::inst_ = nullptr;
    delete pvr_;
    StbPVR::_inst = nullptr;
    delete legacyMedia_;
    delete legacyDisplay_;
}

} // namespace KorvelJS
