// stb_display: device properties, logging, system actions and the stub slots.

#include "stb_display.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "jsapi/displayshared.h"
#include "jsapi/nativetext.h"
#include <stbapi.h>

#include <QDebug>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace KorvelJSDeprecated {

namespace Display = KorvelJS::Display;

namespace {

// The stub slots' output: the text and a newline, flushed at once.
void writeStubLine(const char* text)
{
    // Writing a measured length keeps percent signs in the text from being read as a format, and
    // adds no newline before the one below.
    std::fwrite(text, 1, std::strlen(text), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

QString stb_display::browserVersion() const
{
    JsApiTracer::property(kObject, "browserVersion");
    return QStringLiteral("Qt/Webkit 4.7.0");
}

// The time zone and the mode are fixed numbers; pages read them in decimal.
QString stb_display::timeZone() const
{
    JsApiTracer::property(kObject, "timeZone");
    return QString::number(40);
}

QString stb_display::getMACAddress() const
{
    JsApiTracer::property(kObject, "macaddr");
    return Display::macAddress();
}

QString stb_display::getIpAddress() const
{
    JsApiTracer::property(kObject, "netip");
    return Display::ipAddress();
}

QString stb_display::mode() const
{
    JsApiTracer::property(kObject, "mode");
    return QString::number(1);
}

QString stb_display::stb_model() const
{
    JsApiTracer::property(kObject, "model");
    return QStringLiteral("MB420");
}

QString stb_display::stb_cpuname() const
{
    JsApiTracer::property(kObject, "cpuname");
    return QStringLiteral("MIPS-SMP8655A");
}

QString stb_display::stb_cpufreq() const
{
    JsApiTracer::property(kObject, "cpufreq");
    return QStringLiteral("500 MHz");
}

QString stb_display::getFirmwareVersion() const
{
    JsApiTracer::call(kObject, __func__);
    QByteArray content;
    const Common::BoxFile::Result result =
        Common::BoxFile::read(Common::BoxSystem::hostPath(Common::BoxPaths::firmwareVersionFile),
                              Common::BoxFile::Limit::firmwareVersionFile, Common::BoxFile::Links::Follow, &content);
    if (!result.ok()) {
        if (!result.absent())
            qWarning().noquote() << Common::BoxPaths::firmwareVersionFile << "cannot be read:" << result.error;
        return QString();
    }
    QTextStream stream(content);
    return stream.readLine(32);
}

QString stb_display::getSerialNumber() const
{
    JsApiTracer::property(kObject, "SerialNumber");
    return QStringLiteral("00000001");
}

int stb_display::setStb_displaytimeZone()
{
    JsApiTracer::call(kObject, __func__);
    writeStubLine("stb_displaytimeZone SET ");
    return 0;
}

int stb_display::UpgradeFirmware(QString url)
{
    JsApiTracer::call(kObject, __func__, url);
    if (KorvelJS::NativeText::cutShort(url))
        return KorvelJS::NativeText::kRefused;
    const QByteArray nativeUrl = KorvelJS::NativeText::toBytes(url);
    KVL_UpgradeFirmware(nativeUrl.constData());
    return 0;
}

int stb_display::reboot()
{
    JsApiTracer::call(kObject, __func__);
    Display::reboot();
    return 0;
}

int stb_display::debug(QString debug)
{
    JsApiTracer::call(kObject, __func__, debug);
    Display::writeDebugLine(debug);
    return 0;
}

int stb_display::log(QString log)
{
    JsApiTracer::call(kObject, __func__, log);
    Display::writeLogLine(logFile_, log);
    return 0;
}

int stb_display::ntpUpdate()
{
    JsApiTracer::call(kObject, __func__);
    writeStubLine("stb_displayProtoFunntpUpdate ");
    return 0;
}

int stb_display::setMediaStatus()
{
    JsApiTracer::call(kObject, __func__);
    return 0;
}

// Prints what older firmware printed here; setMediaStatus prints nothing.
int stb_display::standby()
{
    JsApiTracer::call(kObject, __func__);
    writeStubLine("setmediaStatus ");
    return 0;
}

} // namespace KorvelJSDeprecated
