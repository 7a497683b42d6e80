// Device information, logging and system actions.

#include "stbdisplay.h"

#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "displayshared.h"
#include "jsapi/nativetext.h"

#include <QWebSettings>

namespace KorvelJS {

QString StbDisplay::APIVersion() const
{
    JsApiTracer::property(kObject, "APIVersion");
    return QStringLiteral("v1.2");
}

QString StbDisplay::getMACAddress() const
{
    JsApiTracer::property(kObject, "EthernetHardwareAddress");
    return Display::macAddress();
}

QString StbDisplay::getIpAddress() const
{
    JsApiTracer::property(kObject, "IpAddress");
    return Display::ipAddress();
}

QString StbDisplay::getDeviceModel() const
{
    JsApiTracer::property(kObject, "DeviceModel");
    return Display::deviceModel();
}

QString StbDisplay::getFirmwareVersion() const
{
    JsApiTracer::property(kObject, "FirmwareVersion");
    return Display::firmwareVersion();
}

QString StbDisplay::getSerialNumber() const
{
    JsApiTracer::property(kObject, "SerialNumber");
    return Display::serialNumber();
}

int StbDisplay::Log(const QString& Log)
{
    JsApiTracer::call(kObject, __func__, Log);
    Display::writeLogLine(logFile_, Log);
    return 0;
}

int StbDisplay::Debug(const QString& Debug)
{
    JsApiTracer::call(kObject, __func__, Debug);
    Display::writeDebugLine(Debug);
    return 0;
}

int StbDisplay::Reboot()
{
    JsApiTracer::call(kObject, __func__);
    Display::reboot();
    return 0;
}

int StbDisplay::ExitToMenu()
{
    JsApiTracer::call(kObject, __func__);
    emit ExitToMenuSignal();
    return 0;
}

int StbDisplay::UpgradeFirmware(const QString& url)
{
    JsApiTracer::call(kObject, __func__, url);
    if (NativeText::cutShort(url))
        return NativeText::kRefused;
    const QByteArray nativeUrl = NativeText::toBytes(url);
    KVL_UpgradeFirmware(nativeUrl.constData());
    return 0;
}

int StbDisplay::SetKeyEventPeriod(int ms)
{
    JsApiTracer::call(kObject, __func__, ms);
    emit keyDelayChanged(ms);
    return 0;
}

int StbDisplay::EnableHtml5LocalStorage(bool isEnabled)
{
    QWebSettings* settings = QWebSettings::globalSettings();
    settings->setAttribute(QWebSettings::LocalStorageEnabled, isEnabled);
    // The path is set only when storage is switched on; switching it off leaves the path as it
    // was.
    if (isEnabled) {
        settings->setLocalStoragePath(Common::BoxSystem::hostPath(Common::BoxPaths::localStorageDirectory));
    }
    return 0;
}

} // namespace KorvelJS
