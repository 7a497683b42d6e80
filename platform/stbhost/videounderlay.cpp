/*
 * Repaints the video plane every 40 ms and watches the root widget's events, so that the plane
 * keeps the root's size and stays the lowest of its children. BoxScreen does the painting; one
 * flag shared by all underlays switches it off.
 */
#include "videounderlay.h"

#include "boxscreen.h"

#include <QEvent>
#include <QPainter>

namespace {
bool g_hidden = false;
constexpr int kFrameMs = 40;
} // namespace

VideoUnderlay::VideoUnderlay(QWidget* root)
    : QWidget(root)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(root->rect());
    lower();
    root->installEventFilter(this);
    frames_.setInterval(kFrameMs);
    connect(&frames_, &QTimer::timeout, this, [this] { update(); });
    frames_.start();
    show();
}

void VideoUnderlay::setHidden(bool hidden)
{
    g_hidden = hidden;
}

void VideoUnderlay::paintEvent(QPaintEvent*)
{
    if (g_hidden)
        return;
    QPainter painter(this);
    BoxScreen::paintVideo(painter, size());
}

bool VideoUnderlay::eventFilter(QObject* watched, QEvent* event)
{
    // The plug-in fixes its size after the host has shown it; the plane follows.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == parent() && event->type() == QEvent::ChildAdded)
        lower();
    // Nothing is held back: the root still gets its own resize and child events.
    return false;
}
