// Device information, logging and system actions.

#include "stbdisplay.h"

#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "displaytools.h"

#include <QWebSettings>

namespace KorvelJS {

QString StbDisplay::APIVersion() const
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.APIVersion"));
    return QStringLiteral("v1.2");
}

QString StbDisplay::getMACAddress() const
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.EthernetHardwareAddress"));
    return DisplayTools::macAddress();
}

QString StbDisplay::getIpAddress() const
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.IpAddress"));
    return DisplayTools::ipAddress();
}

QString StbDisplay::getDeviceModel() const
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.DeviceModel"));
    return DisplayTools::deviceModel();
}

QString StbDisplay::getFirmwareVersion() const
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.FirmwareVersion"));
    return DisplayTools::firmwareVersion();
}

QString StbDisplay::getSerialNumber() const
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.SerialNumber"));
    return DisplayTools::serialNumber();
}

int StbDisplay::Log(const QString& Log)
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.Log(%1)").arg(Log));
    DisplayTools::writeLogLine(logFile_, Log);
    return 0;
}

int StbDisplay::Debug(const QString& Debug)
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.Debug(%1)").arg(Debug));
    DisplayTools::writeDebugLine(Debug);
    return 0;
}

int StbDisplay::Reboot()
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.Reboot()"));
    DisplayTools::reboot();
    return 0;
}

int StbDisplay::ExitToMenu()
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.ExitToMenu()"));
    emit ExitToMenuSignal();
    return 0;
}

int StbDisplay::UpgradeFirmware(const QString& url)
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.UpgradeFirmware(%1)").arg(url));
    const QByteArray nativeUrl = url.toUtf8();
    KVL_UpgradeFirmware(nativeUrl.constData());
    return 0;
}

int StbDisplay::SetKeyEventPeriod(int ms)
{
    JsApiTracer::TRACE(QStringLiteral("StbDisplay.SetKeyEventPeriod(%1)").arg(ms));
    emit keyDelayChanged(ms);
    return 0;
}

int StbDisplay::EnableHtml5LocalStorage(bool isEnabled)
{
    QWebSettings* settings = QWebSettings::globalSettings();
    settings->setAttribute(QWebSettings::LocalStorageEnabled, isEnabled);
    if (isEnabled) {
        settings->setLocalStoragePath(
            Common::BoxSystem::path(QStringLiteral("/home/user/config/html5localstorage")));
    }
    return 0;
}

} // namespace KorvelJS
