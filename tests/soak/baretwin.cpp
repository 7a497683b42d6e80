/*
 * Drives a plain QWebView whose pages call the native library through three QObjects, with nothing
 * in between. A page's script calls a slot and the slot makes the native call. Events go the other
 * way: the native handler emits a signal, the signal is queued to the thread of the BareTwin, and
 * a slot there runs the page's callback. The global pointer to the one live BareTwin links the
 * handler to the object, so the constructor sets it before it registers the handler and the
 * destructor unregisters before clearing it.
 */
#include "baretwin.h"

#include "jsapi/stbapi.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

#include <cstdlib>

namespace {

// The native handler is a plain function and gets no context argument, so it finds its object
// here. A second BareTwin alive at the same time would take over the first one's events.
BareTwin* twin = nullptr;

void hdmiHandler(int value)
{
    emit twin->fired(value, 144);
}

QVariantList trackList(int id)
{
    KVL_TrackInfo* tracks = nullptr;
    int count = 0;
    QVariantList list;
    if (KVL_GetAudioTrackList(id, &tracks, &count) >= 0) {
        for (int i = 0; i < count; ++i)
            list << QVariantMap{{QStringLiteral("id"), tracks[i].id},
                                {QStringLiteral("descr"), QString::fromLatin1(tracks[i].descr)}};
    }
    // Freed after a failed call too: tracks starts as null, and free does nothing with null.
    std::free(tracks);
    return list;
}

// Both media objects: the legacy one gives its track list as JSON text.
class Media : public QObject
{
    Q_OBJECT
public:
    explicit Media(bool legacy)
        : legacy_(legacy)
    {}

public slots:
    int CreatePlayer() { return KVL_CreatePlayer(); }
    int ClosePlayer(int id) { return KVL_ClosePlayer(id); }
    // The temporary from toUtf8() lives until the end of the full expression, so the pointer stays
    // valid for the whole call and no longer.
    int PlayStream(int id, QString url) { return KVL_PlayStream(id, url.toUtf8().constData(), -1, -1, -1); }
    int PlayFile(int id, QString path, long long pos, long long duration, double fps, QString subtitles)
    {
        return KVL_PlayFile(id, path.toUtf8().constData(), pos, duration, fps, subtitles.toUtf8().constData(), -1, -1,
                            -1);
    }
    int SetVolume(int id, int volume) { return KVL_SetVolume(id, volume); }
    double GetPosition(int id) { return double(KVL_GetPosition(id)); }
    int Pause(int id) { return KVL_Pause(id); }
    int Continue(int id) { return KVL_Continue(id); }
    int Stop(int id) { return KVL_Stop(id); }
    QVariant GetAudioTrackList(int id)
    {
        const QVariantList tracks = trackList(id);
        if (!legacy_)
            return tracks;
        QString text = QStringLiteral("[");
        for (const QVariant& track : tracks)
            text += QStringLiteral("{\"id\":%1,\"descr\":\"%2\"},")
                        .arg(track.toMap().value(QStringLiteral("id")).toInt())
                        .arg(track.toMap().value(QStringLiteral("descr")).toString());
        return QString(text + QLatin1Char(']'));
    }

private:
    const bool legacy_;
};

class Display : public QObject
{
    Q_OBJECT
public slots:
    QVariant GetGraphicsViewport()
    {
        // The result of the call is not looked at; starting from zeros, the page gets defined
        // numbers in any case.
        KVL_Rect rect = {};
        KVL_GetGraphicsViewport(&rect);
        return QVariantMap{{QStringLiteral("x"), rect.x},
                           {QStringLiteral("y"), rect.y},
                           {QStringLiteral("w"), rect.width},
                           {QStringLiteral("h"), rect.height}};
    }
};

} // namespace

BareTwin::BareTwin()
    : work_(new QTemporaryDir)
    , view_(new QWebView)
    , media_(new Media(false))
    , legacyMedia_(new Media(true))
    , display_(new Display)
{
    twin = this;
    QWebFrame* frame = view_->page()->mainFrame();
    // The engine clears the window object for every new page and the published objects go with it,
    // so they are added again here, before the page's own scripts run.
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] {
        frame->addToJavaScriptWindowObject(QStringLiteral("StbMedia"), media_.data());
        frame->addToJavaScriptWindowObject(QStringLiteral("StbDisplay"), display_.data());
        frame->addToJavaScriptWindowObject(QStringLiteral("stb_media"), legacyMedia_.data());
        frame->evaluateJavaScript(
            QStringLiteral("StbMedia.SetEventCallback = function (f) { StbMedia.eventCallback = f; };"));
    });
    connect(this, &BareTwin::fired, this, &BareTwin::deliver, Qt::QueuedConnection);
    KVL_RegisterEventHandler(-128, 144, hdmiHandler);
    view_->resize(1920, 1080);
    view_->show();
}

BareTwin::~BareTwin()
{
    KVL_DeleteEventHandler(-128, 144);
    twin = nullptr;
}

bool BareTwin::start(const QString& url)
{
    view_->load(QUrl(url));
    // An empty title means not loaded yet. This works because writePage gives its pages their file
    // name as title.
    return QTest::qWaitFor([this] { return !view_->page()->mainFrame()->title().isEmpty(); }, 10000);
}

QVariant BareTwin::js(const QString& body)
{
    // The function wrapper lets body use return. The newline keeps a closing // comment in body
    // from swallowing the brackets.
    return view_->page()->mainFrame()->evaluateJavaScript(QStringLiteral("(function () {%1\n})()").arg(body));
}

QString BareTwin::writePage(const QString& name, const QByteArray& body)
{
    QFile page(work_->filePath(name));
    if (page.open(QIODevice::WriteOnly))
        page.write("<html><head><title>" + name.toUtf8() + "</title></head><body>" + body + "</body></html>");
    return QUrl::fromLocalFile(page.fileName()).toString();
}

void BareTwin::deliver(int value, int type)
{
    // Until the page has set a callback, events are dropped here.
    view_->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("if (typeof StbMedia.eventCallback != 'undefined') StbMedia.eventCallback(%1, %2);")
            .arg(value)
            .arg(type));
}

#include "baretwin.moc"
