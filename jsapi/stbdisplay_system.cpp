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
    JsApiTracer::TRACE("StbDisplay.APIVersion");
    return QStringLiteral("v1.2");
}

QString StbDisplay::getMACAddress() const
{
    JsApiTracer::TRACE("StbDisplay.EthernetHardwareAddress");
    return Display::macAddress();
}

QString StbDisplay::getIpAddress() const
{
    JsApiTracer::TRACE("StbDisplay.IpAddress");
    return Display::ipAddress();
}

QString StbDisplay::getDeviceModel() const
{
    JsApiTracer::TRACE("StbDisplay.DeviceModel");
    return Display::deviceModel();
}

QString StbDisplay::getFirmwareVersion() const
{
    JsApiTracer::TRACE("StbDisplay.FirmwareVersion");
    return Display::firmwareVersion();
}

QString StbDisplay::getSerialNumber() const
{
    JsApiTracer::TRACE("StbDisplay.SerialNumber");
    return Display::serialNumber();
}

int StbDisplay::Log(const QString& Log)
{
    JsApiTracer::TRACE("StbDisplay.Log(%1)", Log);
    Display::writeLogLine(logFile_, Log);
    return 0;
}

int StbDisplay::Debug(const QString& Debug)
{
    JsApiTracer::TRACE("StbDisplay.Debug(%1)", Debug);
    Display::writeDebugLine(Debug);
    return 0;
}

int StbDisplay::Reboot()
{
    JsApiTracer::TRACE("StbDisplay.Reboot()");
    Display::reboot();
    return 0;
}

int StbDisplay::ExitToMenu()
{
    JsApiTracer::TRACE("StbDisplay.ExitToMenu()");
    emit ExitToMenuSignal();
    return 0;
}

int StbDisplay::UpgradeFirmware(const QString& url)
{
    JsApiTracer::TRACE("StbDisplay.UpgradeFirmware(%1)", url);
    if (NativeText::cutShort(url))
        return NativeText::kRefused;
    const QByteArray nativeUrl = NativeText::toBytes(url);
    KVL_UpgradeFirmware(nativeUrl.constData());
    return 0;
}

int StbDisplay::SetKeyEventPeriod(int ms)
{
    JsApiTracer::TRACE("StbDisplay.SetKeyEventPeriod(%1)", ms);
    emit keyDelayChanged(ms);
    return 0;
}

int StbDisplay::EnableHtml5LocalStorage(bool isEnabled)
{
    QWebSettings* settings = QWebSettings::globalSettings();
    settings->setAttribute(QWebSettings::LocalStorageEnabled, isEnabled);
    if (isEnabled) {
        settings->setLocalStoragePath(Common::BoxSystem::hostPath(Common::BoxPaths::localStorageDirectory));
    }
    return 0;
}

} // namespace KorvelJS
