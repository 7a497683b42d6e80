#include "stbpvr.h"

#include "common/other/jsapitracer.h"
#include "jsapi/eventsink.h"
#include "jsapi/nativebuffer.h"
#include "jsapi/nativetext.h"
#include "jsapi/passthrough.h"
#include "stbpvr_time.h"

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QVariantList>
#include <QVariantMap>

namespace KorvelJS {

namespace {

constexpr int kRecordsEvent = 139;

using NativeBuffer::fieldText;

QVariantMap recordMap(const KVL_RecordInfo& record)
{
    // A default-built QDateTime is in local time, so the page gets start in the box's zone: in a
    // zone then at UTC+1, a start of 0 reads 01:00 on 1 January 1970.
    QDateTime start;
    start.setTime_t(record.start);
    QVariantMap map;
    map.insert(QStringLiteral("addr"), fieldText(record.addr));
    map.insert(QStringLiteral("duration"), record.duration);
    map.insert(QStringLiteral("file"), fieldText(record.file));
    map.insert(QStringLiteral("id"), record.id);
    map.insert(QStringLiteral("start"), start);
    map.insert(QStringLiteral("state"), record.state);
    return map;
}

} // namespace

void pvr_clbk(int value)
{
    EventSink::post(value, kRecordsEvent);
}

StbPVR* StbPVR::_inst = nullptr;

StbPVR::StbPVR()
{
    // The bridge looks parameter types up by name; KVL_ID is an int to it.
    qRegisterMetaType<KVL_ID>("KVL_ID");
    KVL_SetRecordsSharedCallback(pvr_clbk);
}

StbPVR::~StbPVR()
{
    KVL_CleanRecordsSharedCallback();
    // Destroying an StbPVR that was built directly leaves the shared one in place; destroying the
    // shared one lets instance() build another.
    if (_inst == this)
        _inst = nullptr;
}

StbPVR* StbPVR::instance()
{
    if (!_inst)
        _inst = new StbPVR;
    return _inst;
}

int StbPVR::AddRecord(const QString& url, const QString& fn, const QDateTime& starttime, int duration)
{
    const uint start = starttime.toTime_t();
    JsApiTracer::TRACE("StbPVR.AddRecord(%1, %2, %3 ,%4)", url, fn, start, duration);
    qDebug() << starttime;
    if (NativeText::cutShort(url) || NativeText::cutShort(fn))
        return NativeText::kRefused;
    const QByteArray urlUtf8 = NativeText::toBytes(url);
    const QByteArray fnUtf8 = NativeText::toBytes(fn);
    return KVL_AddRecord(urlUtf8.constData(), fnUtf8.constData(), start, duration);
}

int StbPVR::SetRecordStartTime(KVL_ID id, const QVariant& starttime)
{
    const uint start = starttime.toDateTime().toTime_t();
    JsApiTracer::call(kObject, __func__, id, start);
    return KVL_SetRecordStartTime(id, start);
}

int StbPVR::AddRecord(QString url, QString fn, QString starttime, int duration)
{
    // Number text counts as milliseconds and is cut to whole seconds: "1719828000999" reaches the
    // library as 1719828000.
    return AddRecord(url, fn, PvrTime::toDateTime(starttime), duration);
}

QVariant StbPVR::GetRecordsList()
{
    JsApiTracer::call(kObject, __func__);
    // Released on every path, failures and empty lists included; read only on success.
    const auto records = NativeBuffer::readArray<KVL_RecordInfo>(
        KVL_GetRecordsList, [](int) { return true; }, [](int result) { return result >= 0; });
    QVariantList list;
    for (int i = 0; i < records.size(); ++i)
        list.append(recordMap(records[i]));
    return list;
}

QVariant StbPVR::GetRecordStatus(KVL_ID id)
{
    return passThrough(kObject, __func__, KVL_GetRecordStatus, id);
}

int StbPVR::SetRecordStartTime(KVL_ID id, QString starttime)
{
    return SetRecordStartTime(id, PvrTime::toVariant(starttime));
}

int StbPVR::SetRecordDuration(KVL_ID id, int duration)
{
    return passThrough(kObject, __func__, KVL_SetRecordDuration, id, duration);
}

int StbPVR::SetRecordFilename(KVL_ID id, QString fn)
{
    JsApiTracer::call(kObject, __func__, id, fn);
    if (NativeText::cutShort(fn))
        return NativeText::kRefused;
    const QByteArray fnUtf8 = NativeText::toBytes(fn);
    return KVL_SetRecordFilename(id, fnUtf8.constData());
}

int StbPVR::SetRecordUrl(KVL_ID id, QString url)
{
    JsApiTracer::call(kObject, __func__, id, url);
    if (NativeText::cutShort(url))
        return NativeText::kRefused;
    const QByteArray urlUtf8 = NativeText::toBytes(url);
    return KVL_SetRecordUrl(id, urlUtf8.constData());
}

QString StbPVR::GetRecordFilename(KVL_ID id)
{
    JsApiTracer::call(kObject, __func__, id);
    // The library's own text, in the record's file field: not released.
    const char* name = KVL_GetRecordFilename(id);
    if (!name)
        return QString();
    return NativeBuffer::fieldLatin1(name, sizeof(KVL_RecordInfo::file));
}

void StbPVR::CleanUpRecords()
{
    JsApiTracer::call(kObject, __func__);
    KVL_CleanUpRecords();
}

int StbPVR::DeleteRecord(KVL_ID id)
{
    return passThrough(kObject, __func__, KVL_DeleteRecord, id);
}

} // namespace KorvelJS
