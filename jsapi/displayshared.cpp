#include "displayshared.h"

#include "common/other/boxsystem.h"
#include "jsapi/eventsink.h"
#include "jsapi/manifestsizes.h"
#include "jsapi/nativebuffer.h"
#include "jsapi/nativetext.h"

#include <QNetworkInterface>
#include <QRegularExpression>

#include <cstdio>

namespace KorvelJS {
namespace Display {

namespace {

const QString kInterface = QStringLiteral("eth0");

} // namespace

void writeDebugLine(const QString& message)
{
    const QByteArray line = "debug" + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void reboot()
{
    Common::BoxSystem::shell("reboot");
}

QString macAddress()
{
    const QNetworkInterface eth = QNetworkInterface::interfaceFromName(kInterface);
    if (!eth.isValid())
        return QString();
    // Lower case is part of the answer, since pages may compare the address as text.
    return eth.hardwareAddress().toLower();
}

QString ipAddress()
{
    const QList<QNetworkAddressEntry> entries = QNetworkInterface::interfaceFromName(kInterface).addressEntries();
    if (entries.isEmpty())
        return QString();
    return entries.first().ip().toString();
}

QString deviceText(int (*query)(char**), const QString& fallback, bool releaseOnFailure)
{
    return NativeBuffer::libraryText(query, releaseOnFailure).value_or(fallback);
}

QString deviceModel()
{
    // The start releases the model whatever the query answered, so a failed model
    // query leaves null or an allocation: released here too, or it would leak.
    return deviceText(KVL_GetDeviceModel, QStringLiteral("????"), true);
}

QString firmwareVersion()
{
    return deviceText(KVL_GetFirmwareVersion, QStringLiteral("unknown"));
}

QString serialNumber()
{
    return deviceText(KVL_GetDeviceSerialNumber, QStringLiteral("SN????????"));
}

int setChromaKey(int color)
{
    const auto bits = quint32(color);
    return KVL_SetChromaKey(KVL_ChromaKey{quint8(bits >> 16), quint8(bits >> 8), quint8(bits), 255});
}

int chromaKey()
{
    KVL_ChromaKey key{};
    KVL_GetChromaKey(&key);
    return key.r * 65536 + key.g * 256 + key.b;
}

int setGraphicsViewport(int x, int y, int width, int height)
{
    const KVL_Rect rect{x, y, width, height};
    return KVL_SetGraphicsViewport(&rect);
}

std::optional<KVL_Rect> graphicsViewport()
{
    KVL_Rect rect{};
    if (KVL_GetGraphicsViewport(&rect) == KVL_ERR_INVALID_ID)
        return std::nullopt;
    return rect;
}

int syncBootParams()
{
    KVL_SyncBootParams();
    return 0;
}

QString bootParamValue(const QString& key, const ManifestSizes* sizes)
{
    if (key == QLatin1String("dfbres")) {
        // Without a configuration, the values of one that could not be read.
        const QSize size = sizes ? sizes->requestedSize() : QSize(-1, -1);
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }

    // The library would read the key only up to a NUL and answer for another one.
    if (NativeText::cutShort(key))
        return QString();
    char value[KVL_BOOT_PARAM_VALUE_SIZE] = {};
    const QByteArray nativeKey = NativeText::toBytes(key);
    KVL_GetBootParamValue(nativeKey.constData(), value);
    return NativeBuffer::fieldText(value);
}

int setDfbres(const QString& value, ManifestSizes* sizes)
{
    // No configuration to save the size into: refused rather than reported as saved.
    if (!sizes || sizes->isSystemWide())
        return 1;
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+x[0-9]+\\z"));
    if (!pattern.match(value).hasMatch())
        return 1;
    const int x = value.indexOf(QLatin1Char('x'));
    bool widthOk = false;
    bool heightOk = false;
    const int width = value.leftRef(x).toInt(&widthOk);
    const int height = value.midRef(x + 1).toInt(&heightOk);
    if (!widthOk || !heightOk)
        return 1;
    if (!sizes->saveResolution(QSize(width, height)))
        return 1;
    EventSink::post(KVL_GLOBAL_ID, 137);
    return 0;
}

} // namespace Display
} // namespace KorvelJS
