// stb_display: construction, graphics plane, chroma key, layouts, output state and
// boot parameters.

#include "stb_display.h"

#include "common/other/jsapitracer.h"
#include "jsapi/displayshared.h"
#include <stbapi.h>

#include <QFile>

namespace KorvelJSDeprecated {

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
    JsApiTracer::TRACE("stb_display.setGraphicsViewport(%1, %2, %3, %4)", x, y, width, height);
    const KVL_Rect rect{x, y, width, height};
    return KVL_SetGraphicsViewport(&rect);
}

QString stb_display::getGraphicsViewport()
{
    JsApiTracer::TRACE("stb_display.getGraphicsViewport()");
    KVL_Rect rect{};
    if (KVL_GetGraphicsViewport(&rect) == KVL_ERR_INVALID_ID)
        return QStringLiteral("{\"errordescr\":\"Invalid Id\"}");
    return QStringLiteral("{\"x\":\"%1\",\"y\":\"%2\",\"width\":\"%3\",\"height\":\"%4\"}")
        .arg(QString::number(rect.x), QString::number(rect.y), QString::number(rect.width),
             QString::number(rect.height));
}

int stb_display::setGraphicsVisible(int visible)
{
    JsApiTracer::TRACE("stb_display.setGraphicsVisible(%1)", visible);
    return KVL_SetGraphicsVisible(visible);
}

int stb_display::isGraphicsVisible()
{
    JsApiTracer::TRACE("stb_display.isGraphicsVisible()");
    return KVL_IsGraphicsVisible();
}

int stb_display::setAlphaLevel(uint alpha)
{
    JsApiTracer::TRACE("stb_display.setAlphaLevel(%1)", alpha);
    return KVL_SetGraphicsAlphaLevel(alpha);
}

int stb_display::getAlphaLevel()
{
    JsApiTracer::TRACE("stb_display.getAlphaLevel()");
    return KVL_GetGraphicsAlphaLevel();
}

int stb_display::SetBootParamValue(QString key, QString value)
{
    JsApiTracer::TRACE("stb_display.SetBootParamValue(%1, %2)", key, value);
    if (key == QLatin1String("dfbres"))
        return Display::setDfbres(value, manifest_);
    return 1;
}

QString stb_display::GetBootParamValue(QString key)
{
    JsApiTracer::TRACE("stb_display.GetBootParamValue(%1)", key);
    return Display::bootParamValue(key, manifest_);
}

int stb_display::SyncBootParams()
{
    JsApiTracer::TRACE("stb_display.SyncBootParams()");
    KVL_SyncBootParams();
    return 0;
}

int stb_display::setChromaKey(int color)
{
    JsApiTracer::TRACE("stb_display.setChromaKey(%1)", color);
    return KVL_SetChromaKey(Display::chromaKeyFromColor(color));
}

int stb_display::getChromaKey()
{
    JsApiTracer::TRACE("stb_display.getChromaKey()");
    KVL_ChromaKey key{};
    KVL_GetChromaKey(&key);
    return Display::colorFromChromaKey(key);
}

int stb_display::isChromaKeyEnable()
{
    JsApiTracer::TRACE("stb_display.isChromaKeyEnable()");
    return KVL_IsChromaKeyEnable();
}

int stb_display::setChromaKeyEnable(int enable)
{
    JsApiTracer::TRACE("stb_display.setChromaKeyEnable(%1)", enable);
    return KVL_SetChromaKeyEnable(enable);
}

int stb_display::setCurrentRMLayout(int layout)
{
    JsApiTracer::TRACE("stb_display.setCurrentRMLayout(%1)", layout);
    return KVL_SetCurrentLayout(layout);
}

int stb_display::getCurrentRMLayout()
{
    JsApiTracer::TRACE("stb_display.getCurrentRMLayout()");
    return KVL_GetCurrentLayout();
}

int stb_display::switchToNextRMLayout()
{
    JsApiTracer::TRACE("stb_display.switchToNextRMLayout()");
    return KVL_SwitchToNextLayout();
}

int stb_display::IsOutportsEnabled()
{
    JsApiTracer::TRACE("stb_display.IsOutportsEnabled()");
    return KVL_IsOutportsEnabled();
}

} // namespace KorvelJSDeprecated
