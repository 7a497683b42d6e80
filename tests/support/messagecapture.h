#ifndef MESSAGECAPTURE_H
#define MESSAGECAPTURE_H

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The process's Qt messages (qDebug() and the rest), taken while the object lives; the
// handler before it is put back at the end. Messages may come from any thread.
class MessageCapture
{
public:
    enum class Forward { No, Yes }; // Yes: the handler before it gets every message too

    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    explicit MessageCapture(Forward forward = Forward::No);
    ~MessageCapture();

    QList<Message> messages() const;

    // The texts, in order: all of them, of one type, or of one logging category.
    QStringList texts() const;
    QStringList texts(QtMsgType type) const;
    QStringList ofCategory(const QString& category) const;
    // Texts of one type as "CATEGORY: TEXT".
    QStringList categorized(QtMsgType type) const;
    void clear();

private:
    Q_DISABLE_COPY(MessageCapture)

    template <typename Keep, typename Form>
    QStringList select(Keep keep, Form form) const;
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    const Forward forward_;
    QtMessageHandler previous_ = nullptr;
    MessageCapture* outer_ = nullptr; // one taking messages before this one
    mutable QMutex mutex_;
    QList<Message> messages_;
};

#endif
