#include "fakestbapp.h"

#include "jsapi/stbapi.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
int (*g_shell)(const char*) = nullptr;
QPointer<FakeStbApp> g_app;

QString deviceText(int (*query)(char**))
{
    char* text = nullptr;
    if (query(&text) != 0)
        return QStringLiteral("null");
    const QString value = QString::fromUtf8(text);
    std::free(text);
    return value;
}

// These run on the library's thread.
// The box's state is not read here: by the time an event is delivered, a later
// command may already have changed it.
void onHdmi(int value)
{
    FakeStbApp::record(QStringLiteral("hdmi event %1").arg(value));
}

void onSync(int value)
{
    FakeStbApp::record(QStringLiteral("sync event %1").arg(value));
}

void onPlayerEvent(int value)
{
    FakeStbApp::record(QStringLiteral("player event 5, value %1").arg(value));
}

void onRecords(int value)
{
    FakeStbApp::record(QStringLiteral("records event %1, model %2, firmware %3, serial %4")
                           .arg(value)
                           .arg(deviceText(KVL_GetDeviceModel), deviceText(KVL_GetFirmwareVersion),
                                deviceText(KVL_GetDeviceSerialNumber)));
    if (value == 0 && g_app)
        QMetaObject::invokeMethod(
            g_app,
            [] {
                if (g_app)
                    emit g_app->exit();
            },
            Qt::QueuedConnection);
}
} // namespace

extern "C" Q_DECL_EXPORT void korvel_set_box_root(const char* root)
{
    FakeStbApp::record(QStringLiteral("korvel_set_box_root %1").arg(QFile::decodeName(root)));
}

extern "C" Q_DECL_EXPORT void korvel_set_box_shell(int (*handler)(const char* cmd))
{
    g_shell = handler;
    FakeStbApp::record(QStringLiteral("korvel_set_box_shell"));
}

void FakeStbApp::record(const QString& call)
{
    static QMutex mutex; // the library's thread records too
    QMutexLocker lock(&mutex);
    QFile file(qEnvironmentVariable("FAKESTBAPP_CALLS"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write(call.toUtf8() + '\n');
}

FakeStbApp::FakeStbApp()
    : mode_(qEnvironmentVariable("FAKESTBAPP_MODE", QStringLiteral("exit")))
{
    record(QStringLiteral("instance %1").arg(QGuiApplication::platformName()));
    setAutoFillBackground(true);
    setColour(Qt::blue);
}

FakeStbApp::~FakeStbApp()
{
    record(QStringLiteral("destroyed"));
}

void FakeStbApp::setFullPath(const QString& path)
{
    record(QStringLiteral("setFullPath %1").arg(path));
    // Standard output belongs to the plug-in.
    std::fputs("fake plug-in output\n", stdout);
    std::fflush(stdout);
    QTimer::singleShot(10, this, &FakeStbApp::running);
    // As on an emulator or a loaded machine: running() is due before the host has shown
    // the plug-in full screen.
    if (qEnvironmentVariableIsSet("FAKESTBAPP_SLOW_START"))
        QThread::msleep(50);
}

bool FakeStbApp::supportsSD() const
{
    record(QStringLiteral("supportsSD"));
    return true;
}

QString FakeStbApp::appName()
{
    record(QStringLiteral("appName"));
    return QStringLiteral("Fake App");
}

QString FakeStbApp::appDescription()
{
    record(QStringLiteral("appDescription"));
    return QStringLiteral("Records the host's calls");
}

QPixmap FakeStbApp::appLogo()
{
    record(QStringLiteral("appLogo"));
    return QPixmap(45, 40);
}

QPixmap FakeStbApp::appLogoSmall()
{
    record(QStringLiteral("appLogoSmall"));
    return QPixmap(30, 20);
}

void FakeStbApp::showEvent(QShowEvent* event)
{
    record(isFullScreen() ? QStringLiteral("show fullscreen") : QStringLiteral("show normal"));
    CStbApplication::showEvent(event);
}

void FakeStbApp::resizeEvent(QResizeEvent* event)
{
    CStbApplication::resizeEvent(event);
    // On a slow start the platform's full-screen geometry arrives only after running()
    // fixed the size; the fixed size holds, as on the box, whose screen has that size.
    const QSize fixed = maximumSize();
    if (minimumSize() == fixed && event->size() != fixed)
        resize(fixed);
}

void FakeStbApp::running()
{
    // As the real plug-in does, once shown full screen.
    setFixedSize(320, 200);
    qApp->installEventFilter(this);
    if (mode_ == QLatin1String("stay"))
        return;
    if (mode_ == QLatin1String("listen")) {
        listen();
        return;
    }
    if (mode_ == QLatin1String("shell")) {
        const QByteArray command = qgetenv("FAKESTBAPP_COMMAND");
        // Never the real system(): without a handler there is no shell at all.
        if (g_shell)
            record(QStringLiteral("shell %1 = %2").arg(QString::fromUtf8(command)).arg(g_shell(command.constData())));
        else
            record(QStringLiteral("shell %1 without handler").arg(QString::fromUtf8(command)));
    }
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}

void FakeStbApp::listen()
{
    g_app = this;
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 137, onSync);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, onHdmi);
    KVL_SetRecordsSharedCallback(onRecords);
    const KVL_ID player = KVL_CreatePlayer();
    KVL_RegisterEventHandler(player, 5, onPlayerEvent);
    KVL_PlayStream(player, "udp://239.1.1.1:1234", -1, -1, -1);
    record(QStringLiteral("listening, player %1").arg(player));
}

bool FakeStbApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return CStbApplication::eventFilter(watched, event);
    record(QStringLiteral("F1"));
    // The screenshot must show the picture as it is at exit(), not as first shown.
    setColour(Qt::green);
    const int emissions = mode_ == QLatin1String("exit-twice") ? 2 : 1;
    for (int i = 0; i < emissions; ++i) {
        emit exit();
        record(QStringLiteral("exit returned"));
    }
    return true;
}

void FakeStbApp::setColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}
