#include "jsapitracer.h"

#include "browser/korvelstbbrowser.h"

#include <QDate>
#include <QDebug>
#include <QTime>

bool JsApiTracer::enabled()
{
    return KorvelStbBrowser::isTracingEnabled();
}

void JsApiTracer::TRACE(const QString& text)
{
    if (enabled())
        write(text);
}

void JsApiTracer::write(const QString& text)
{
    qDebug() << "[" << QDate::currentDate().toString(Qt::TextDate) << QTime::currentTime().toString(Qt::TextDate) << "]"
             << text;
}
