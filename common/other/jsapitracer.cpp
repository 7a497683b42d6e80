#include "jsapitracer.h"

#include "browser/korvelstbbrowser.h"

#include <QDate>
#include <QDebug>
#include <QTime>

void JsApiTracer::TRACE(const QString& text)
{
    if (!KorvelStbBrowser::isTracingEnabled())
        return;
    qDebug() << "[" << QDate::currentDate().toString(Qt::TextDate)
             << QTime::currentTime().toString(Qt::TextDate) << "]" << text;
}
