#include "jsapitracer.h"

#include <QDate>
#include <QDebug>
#include <QTime>

namespace {
bool tracing = false;
} // namespace

bool JsApiTracer::enabled()
{
    return tracing;
}

void JsApiTracer::setEnabled(bool on)
{
    tracing = on;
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
