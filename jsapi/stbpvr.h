#ifndef STBPVR_H
#define STBPVR_H

#include <stbapi.h>

#include <QObject>
#include <QString>
#include <QVariant>

class QDateTime;

namespace KorvelJS {

// The library's shared recordings callback; runs on a thread of the library.
void pvr_clbk(int value);

// Scheduled recordings, published to pages as StbPVR. The recordings are the
// library's; this object only converts between the page's types and the library's.
class StbPVR : public QObject
{
    Q_OBJECT
public:
    // Registers KVL_ID with the meta-type system, so the bridge can hand page
    // numbers to the id parameters; construct before publishing.
    StbPVR();
    ~StbPVR() override;

    static StbPVR* instance();
    static StbPVR* _inst;

    // The start-time operations with the date-time types of the native side. The
    // page reaches them through the slots of the same names: a page Date whose
    // time is NaN crashes the engine when it converts it for a QDateTime or QVariant.
    int AddRecord(const QString& url, const QString& fn, const QDateTime& starttime, int duration);
    int SetRecordStartTime(KVL_ID id, const QVariant& starttime);

public slots:
    // starttime arrives as the engine's text of the page's value and is read back
    // as the engine would have converted it for a QDateTime.
    int AddRecord(QString url, QString fn, QString starttime, int duration);
    QVariant GetRecordsList();
    QVariant GetRecordStatus(KVL_ID id);
    // starttime arrives as text and is read back as the engine would have
    // converted it for a QVariant.
    int SetRecordStartTime(KVL_ID id, QString starttime);
    int SetRecordDuration(KVL_ID id, int duration);
    int SetRecordFilename(KVL_ID id, QString fn);
    int SetRecordUrl(KVL_ID id, QString url);
    QString GetRecordFilename(KVL_ID id);
    void CleanUpRecords();
    int DeleteRecord(KVL_ID id);

private:
    Q_DISABLE_COPY(StbPVR)

    // The name its trace lines give it: the one pages know it by.
    static constexpr char kObject[] = "StbPVR";
};

} // namespace KorvelJS

#endif
