#ifndef VIDEOUNDERLAY_H
#define VIDEOUNDERLAY_H

#include <QTimer>
#include <QWidget>

// The video plane in the host's window: a child at the bottom of the plug-in's root
// widget that paints each player's newest picture at its window, so that the page
// shows over it where it is transparent. The plane's alpha level and chroma key are
// left to screenshots (BoxScreen), which leave this widget out.
class VideoUnderlay : public QWidget
{
public:
    explicit VideoUnderlay(QWidget* root);

    // While set, no underlay paints: the plug-in's own picture is being taken.
    static void setHidden(bool hidden);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer frames_;
};

#endif
