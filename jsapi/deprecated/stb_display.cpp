// stb_display: construction, graphics plane, chroma key, layouts, output state and
// boot parameters.

#include "stb_display.h"

#include "common/other/jsapitracer.h"
#include "jsapi/displayshared.h"
#include "jsapi/passthrough.h"
#include "jsontext.h"
#include <stbapi.h>

#include <QFile>

namespace KorvelJSDeprecated {

using KorvelJS::passThrough;

namespace Display = KorvelJS::Display;

stb_display::stb_display()
    : QObject(nullptr)
    , logFile_(Display::openLogFile(this))
{}

stb_display::~stb_display()
{
    // Closing writes out what is still buffered; the object itself is not deleted here.
    logFile_->close();
}

int stb_display::setGraphicsViewport(int x, int y, int width, int height)
{
    return passThrough(kObject, __func__, Display::setGraphicsViewport, x, y, width, height);
}

QString stb_display::getGraphicsViewport()
{
    JsApiTracer::call(kObject, __func__);
    const std::optional<KVL_Rect> rect = Display::graphicsViewport();
    return rect ? JsonText::rect(*rect) : QStringLiteral("{\"errordescr\":\"Invalid Id\"}");
}

int stb_display::setGraphicsVisible(int visible)
{
    return passThrough(kObject, __func__, KVL_SetGraphicsVisible, visible);
}

int stb_display::isGraphicsVisible()
{
    return passThrough(kObject, __func__, KVL_IsGraphicsVisible);
}

int stb_display::setAlphaLevel(uint alpha)
{
    return passThrough(kObject, __func__, KVL_SetGraphicsAlphaLevel, alpha);
}

int stb_display::getAlphaLevel()
{
    return passThrough(kObject, __func__, KVL_GetGraphicsAlphaLevel);
}

int stb_display::SetBootParamValue(QString key, QString value)
{
    JsApiTracer::call(kObject, __func__, key, value);
    if (key == QLatin1String("dfbres"))
        return Display::setDfbres(value, manifest_);
    return 1;
}

QString stb_display::GetBootParamValue(QString key)
{
    JsApiTracer::call(kObject, __func__, key);
    return Display::bootParamValue(key, manifest_);
}

int stb_display::SyncBootParams()
{
    return passThrough(kObject, __func__, Display::syncBootParams);
}

int stb_display::setChromaKey(int color)
{
    return passThrough(kObject, __func__, Display::setChromaKey, color);
}

int stb_display::getChromaKey()
{
    return passThrough(kObject, __func__, Display::chromaKey);
}

int stb_display::isChromaKeyEnable()
{
    return passThrough(kObject, __func__, KVL_IsChromaKeyEnable);
}

int stb_display::setChromaKeyEnable(int enable)
{
    return passThrough(kObject, __func__, KVL_SetChromaKeyEnable, enable);
}

int stb_display::setCurrentRMLayout(int layout)
{
    return passThrough(kObject, __func__, KVL_SetCurrentLayout, layout);
}

int stb_display::getCurrentRMLayout()
{
    return passThrough(kObject, __func__, KVL_GetCurrentLayout);
}

int stb_display::switchToNextRMLayout()
{
    return passThrough(kObject, __func__, KVL_SwitchToNextLayout);
}

int stb_display::IsOutportsEnabled()
{
    return passThrough(kObject, __func__, KVL_IsOutportsEnabled);
}

} // namespace KorvelJSDeprecated
