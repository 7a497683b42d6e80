// stb_display: construction, graphics plane, chroma key, layouts, output state and
// boot parameters.

#include "stb_display.h"

#include "common/other/jsapitracer.h"
#include "jsapi/displayshared.h"
#include "jsapi/passthrough.h"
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
    logFile_->close();
}

int stb_display::setGraphicsViewport(int x, int y, int width, int height)
{
    JsApiTracer::call(kObject, __func__, x, y, width, height);
    const KVL_Rect rect{x, y, width, height};
    return KVL_SetGraphicsViewport(&rect);
}

QString stb_display::getGraphicsViewport()
{
    JsApiTracer::call(kObject, __func__);
    KVL_Rect rect{};
    if (KVL_GetGraphicsViewport(&rect) == KVL_ERR_INVALID_ID)
        return QStringLiteral("{\"errordescr\":\"Invalid Id\"}");
    return QStringLiteral("{\"x\":\"%1\",\"y\":\"%2\",\"width\":\"%3\",\"height\":\"%4\"}")
        .arg(QString::number(rect.x), QString::number(rect.y), QString::number(rect.width),
             QString::number(rect.height));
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
        return Display::setDfbres(value);
    return 1;
}

QString stb_display::GetBootParamValue(QString key)
{
    JsApiTracer::call(kObject, __func__, key);
    return Display::bootParamValue(key);
}

int stb_display::SyncBootParams()
{
    JsApiTracer::call(kObject, __func__);
    KVL_SyncBootParams();
    return 0;
}

int stb_display::setChromaKey(int color)
{
    JsApiTracer::call(kObject, __func__, color);
    return KVL_SetChromaKey(Display::chromaKeyFromColor(color));
}

int stb_display::getChromaKey()
{
    JsApiTracer::call(kObject, __func__);
    KVL_ChromaKey key{};
    KVL_GetChromaKey(&key);
    return Display::colorFromChromaKey(key);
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
