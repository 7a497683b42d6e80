// Construction, native events, graphics plane, chroma key, layouts, output order,
// output state and boot parameters.

#include "stbdisplay.h"

#include "common/other/jsapitracer.h"
#include "displayshared.h"
#include "jsapi/eventsink.h"
#include "jsapi/nativebuffer.h"
#include "jsapi/nativetext.h"

#include <QFile>
#include <QVarLengthArray>

namespace KorvelJS {

namespace {

constexpr int kSyncDoneEvent = 137;
constexpr int kEvent143 = 143;
constexpr int kHdmiEvent = 144;

using Display::failure;

// Removes the handler registered for the event and returns it.
KVL_EventCallback takeHandler(int event)
{
    const KVL_EventCallback previous = KVL_GetEventHandler(KVL_GLOBAL_ID, event);
    if (previous)
        KVL_DeleteEventHandler(KVL_GLOBAL_ID, event);
    return previous;
}

void restoreHandler(int event, KVL_EventCallback saved)
{
    KVL_DeleteEventHandler(KVL_GLOBAL_ID, event);
    if (saved)
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, event, saved);
}

} // namespace

void syncdonecb(int value)
{
    EventSink::post(value, kSyncDoneEvent);
}

void hdmicb(int value)
{
    EventSink::post(value, kHdmiEvent);
}

StbDisplay* StbDisplay::inst_ = nullptr;

StbDisplay* StbDisplay::instance()
{
    if (!inst_)
        inst_ = new StbDisplay;
    return inst_;
}

StbDisplay::StbDisplay()
    : QObject(nullptr)
    , logFile_(Display::openLogFile(this))
{
    savedSyncDoneHandler_ = takeHandler(kSyncDoneEvent);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, kSyncDoneEvent, syncdonecb);
    savedHandler143_ = takeHandler(kEvent143);
    savedHdmiHandler_ = takeHandler(kHdmiEvent);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, kHdmiEvent, hdmicb);
}

StbDisplay::~StbDisplay()
{
    restoreHandler(kSyncDoneEvent, savedSyncDoneHandler_);
    restoreHandler(kEvent143, savedHandler143_);
    restoreHandler(kHdmiEvent, savedHdmiHandler_);
    logFile_->close();
    if (inst_ == this)
        inst_ = nullptr;
}

int StbDisplay::SetGraphicsViewport(int x, int y, int width, int height)
{
    JsApiTracer::TRACE("StbDisplay.SetGraphicsViewport(%1, %2, %3, %4)", x, y, width, height);
    const KVL_Rect rect{x, y, width, height};
    return KVL_SetGraphicsViewport(&rect);
}

int StbDisplay::SetGraphicsVisible(int visible)
{
    JsApiTracer::TRACE("StbDisplay.SetGraphicsVisible(%1)", visible);
    return KVL_SetGraphicsVisible(visible);
}

int StbDisplay::IsGraphicsVisible()
{
    JsApiTracer::TRACE("StbDisplay.IsGraphicsVisible()");
    return KVL_IsGraphicsVisible();
}

int StbDisplay::SetAlphaLevel(uint alpha)
{
    JsApiTracer::TRACE("StbDisplay.SetAlphaLevel(%1)", alpha);
    return KVL_SetGraphicsAlphaLevel(alpha);
}

int StbDisplay::GetAlphaLevel()
{
    JsApiTracer::TRACE("StbDisplay.GetAlphaLevel()");
    return KVL_GetGraphicsAlphaLevel();
}

int StbDisplay::IsChromaKeyEnable()
{
    JsApiTracer::TRACE("StbDisplay.IsChromaKeyEnable()");
    return KVL_IsChromaKeyEnable();
}

int StbDisplay::SetChromaKeyEnable(int enable)
{
    JsApiTracer::TRACE("StbDisplay.SetChromaKeyEnable(%1)", enable);
    return KVL_SetChromaKeyEnable(enable);
}

int StbDisplay::SetCurrentRMLayout(int layout)
{
    JsApiTracer::TRACE("StbDisplay.SetCurrentRMLayout(%1)", layout);
    return KVL_SetCurrentLayout(layout);
}

int StbDisplay::GetCurrentRMLayout()
{
    JsApiTracer::TRACE("StbDisplay.GetCurrentRMLayout()");
    return KVL_GetCurrentLayout();
}

int StbDisplay::SwitchToNextRMLayout()
{
    JsApiTracer::TRACE("StbDisplay.SwitchToNextRMLayout()");
    return KVL_SwitchToNextLayout();
}

int StbDisplay::IsOutportsEnabled()
{
    JsApiTracer::TRACE("StbDisplay.IsOutportsEnabled()");
    return KVL_IsOutportsEnabled();
}

int StbDisplay::GetHdmiState()
{
    JsApiTracer::TRACE("StbDisplay.GetHdmiState()");
    return KVL_GetHdmiState();
}

int StbDisplay::SyncBootParams()
{
    JsApiTracer::TRACE("StbDisplay.SyncBootParams()");
    KVL_SyncBootParams();
    return 0;
}

QVariantMap StbDisplay::GetGraphicsViewport()
{
    JsApiTracer::TRACE("StbDisplay.GetGraphicsViewport()");
    KVL_Rect rect{};
    if (KVL_GetGraphicsViewport(&rect) == KVL_ERR_INVALID_ID)
        return failure(QStringLiteral("Invalid Id"), 30);
    return {{QStringLiteral("status"), QStringLiteral("OK")},
            {QStringLiteral("x"), int(rect.x)},
            {QStringLiteral("y"), int(rect.y)},
            {QStringLiteral("width"), int(rect.width)},
            {QStringLiteral("height"), int(rect.height)}};
}

int StbDisplay::SetChromaKey(int color)
{
    JsApiTracer::TRACE("StbDisplay.SetChromaKey(%1)", color);
    return KVL_SetChromaKey(Display::chromaKeyFromColor(color));
}

int StbDisplay::GetChromaKey()
{
    JsApiTracer::TRACE("StbDisplay.GetChromaKey()");
    KVL_ChromaKey key{};
    KVL_GetChromaKey(&key);
    return Display::colorFromChromaKey(key);
}

int StbDisplay::SetOrder(const QStringList& order)
{
    JsApiTracer::TRACE("StbDisplay.SetOrder()");
    // Never a null array, not even for an empty list.
    QVarLengthArray<int, 8> outputs;
    for (const QString& entry : order) {
        // The number conversion would read the text only up to the NUL.
        if (NativeText::cutShort(entry))
            return NativeText::kRefused;
        outputs.append(QVariant(entry).toInt());
    }
    KVL_SetOrder(outputs.data(), outputs.size());
    return 0;
}

QVariant StbDisplay::GetOrder()
{
    JsApiTracer::TRACE("StbDisplay.GetOrder()");
    const auto succeeded = [](int result) { return result == 0; };
    const auto outputs = NativeBuffer::readArray<int>(KVL_GetOrder, succeeded, succeeded);
    if (outputs.result != 0)
        return failure(QStringLiteral("get order failed"), 99);
    QVariantList list;
    for (int i = 0; i < outputs.size(); ++i)
        list.append(outputs[i]);
    return list;
}

QString StbDisplay::GetBootParamValue(const QString& key)
{
    JsApiTracer::TRACE("StbDisplay.GetBootParamValue(%1)", key);
    return Display::bootParamValue(key, manifest_);
}

int StbDisplay::SetBootParamValue(const QString& key, const QString& value)
{
    JsApiTracer::TRACE("StbDisplay.SetBootParamValue(%1, %2)", key, value);
    if (key == QLatin1String("dfbres"))
        return Display::setDfbres(value, manifest_);
    static const QStringList nativeKeys = {QStringLiteral("hdmi_config"), QStringLiteral("buf_time_udp"),
                                           QStringLiteral("buf_time_http"), QStringLiteral("buf_time_hls")};
    if (!nativeKeys.contains(key))
        return 1;
    if (NativeText::cutShort(value))
        return NativeText::kRefused;
    const QByteArray nativeKey = NativeText::toBytes(key);
    const QByteArray nativeValue = NativeText::toBytes(value);
    return KVL_SetBootParamValue(nativeKey.constData(), nativeValue.constData()) < 0 ? 1 : 0;
}

} // namespace KorvelJS
