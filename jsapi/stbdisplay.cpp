// Construction, native events, graphics plane, chroma key, layouts, output order,
// output state and boot parameters.

#include "stbdisplay.h"

#include "common/other/jsapitracer.h"
#include "displayshared.h"
#include "jsapi/eventsink.h"
#include "jsapi/nativebuffer.h"
#include "jsapi/nativetext.h"
#include "jsapi/passthrough.h"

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
    // The handler has to be read before it is deleted, as the returned pointer is the only record
    // from which the destructor can put it back.
    const KVL_EventCallback previous = KVL_GetEventHandler(KVL_GLOBAL_ID, event);
    if (previous)
        KVL_DeleteEventHandler(KVL_GLOBAL_ID, event);
    return previous;
}

// Deletes whatever is registered now, then puts the saved handler back; a null one leaves the
// event without a handler, as it was found.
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

// Creates the object on first use. Nothing locks this, so the first call must not be made from two
// threads at once. After the object is destroyed, the next call builds a new one.
StbDisplay* StbDisplay::instance()
{
    if (!inst_)
        inst_ = new StbDisplay;
    return inst_;
}

// The log file is opened first, with this object as its parent. Each event's earlier handler is
// saved before the new one is registered; in the other order the saved pointer would be this
// class's own callback.
StbDisplay::StbDisplay()
    : QObject(nullptr)
    , logFile_(Display::openLogFile(this))
{
    savedSyncDoneHandler_ = takeHandler(kSyncDoneEvent);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, kSyncDoneEvent, syncdonecb);
    // Nothing is registered in its place, so event 143 has no handler from here until the
    // destructor restores the saved one, unless other code registers one.
    savedHandler143_ = takeHandler(kEvent143);
    savedHdmiHandler_ = takeHandler(kHdmiEvent);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, kHdmiEvent, hdmicb);
}

// Handlers that others registered for these three events in the meantime are dropped as well, so
// objects that swap them should be destroyed in the reverse order of their creation.
StbDisplay::~StbDisplay()
{
    restoreHandler(kSyncDoneEvent, savedSyncDoneHandler_);
    restoreHandler(kEvent143, savedHandler143_);
    restoreHandler(kHdmiEvent, savedHdmiHandler_);
    // Closes the file at once; the QFile itself is deleted later as a child by the QObject
    // destructor, and only then does openLogFile's count of handles for the path go down.
    logFile_->close();
    if (inst_ == this)
        inst_ = nullptr;
}

int StbDisplay::SetGraphicsViewport(int x, int y, int width, int height)
{
    return passThrough(kObject, __func__, Display::setGraphicsViewport, x, y, width, height);
}

int StbDisplay::SetGraphicsVisible(int visible)
{
    return passThrough(kObject, __func__, KVL_SetGraphicsVisible, visible);
}

int StbDisplay::IsGraphicsVisible()
{
    return passThrough(kObject, __func__, KVL_IsGraphicsVisible);
}

int StbDisplay::SetAlphaLevel(uint alpha)
{
    return passThrough(kObject, __func__, KVL_SetGraphicsAlphaLevel, alpha);
}

int StbDisplay::GetAlphaLevel()
{
    return passThrough(kObject, __func__, KVL_GetGraphicsAlphaLevel);
}

int StbDisplay::IsChromaKeyEnable()
{
    return passThrough(kObject, __func__, KVL_IsChromaKeyEnable);
}

int StbDisplay::SetChromaKeyEnable(int enable)
{
    return passThrough(kObject, __func__, KVL_SetChromaKeyEnable, enable);
}

int StbDisplay::SetCurrentRMLayout(int layout)
{
    return passThrough(kObject, __func__, KVL_SetCurrentLayout, layout);
}

int StbDisplay::GetCurrentRMLayout()
{
    return passThrough(kObject, __func__, KVL_GetCurrentLayout);
}

int StbDisplay::SwitchToNextRMLayout()
{
    return passThrough(kObject, __func__, KVL_SwitchToNextLayout);
}

int StbDisplay::IsOutportsEnabled()
{
    return passThrough(kObject, __func__, KVL_IsOutportsEnabled);
}

int StbDisplay::GetHdmiState()
{
    return passThrough(kObject, __func__, KVL_GetHdmiState);
}

int StbDisplay::SyncBootParams()
{
    return passThrough(kObject, __func__, Display::syncBootParams);
}

QVariantMap StbDisplay::GetGraphicsViewport()
{
    JsApiTracer::call(kObject, __func__);
    const std::optional<KVL_Rect> rect = Display::graphicsViewport();
    if (!rect)
        return failure(QStringLiteral("Invalid Id"), 30);
    return {{QStringLiteral("status"), QStringLiteral("OK")},
            {QStringLiteral("x"), int(rect->x)},
            {QStringLiteral("y"), int(rect->y)},
            {QStringLiteral("width"), int(rect->width)},
            {QStringLiteral("height"), int(rect->height)}};
}

int StbDisplay::SetChromaKey(int color)
{
    return passThrough(kObject, __func__, Display::setChromaKey, color);
}

int StbDisplay::GetChromaKey()
{
    return passThrough(kObject, __func__, Display::chromaKey);
}

int StbDisplay::SetOrder(const QStringList& order)
{
    JsApiTracer::call(kObject, __func__);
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
    JsApiTracer::call(kObject, __func__);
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
    JsApiTracer::call(kObject, __func__, key);
    return Display::bootParamValue(key, manifest_);
}

int StbDisplay::SetBootParamValue(const QString& key, const QString& value)
{
    JsApiTracer::call(kObject, __func__, key, value);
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
