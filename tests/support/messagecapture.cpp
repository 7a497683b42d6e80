/*
 * Collects Qt's messages in a list guarded by a mutex, through one static handler that finds its
 * object in g_current. Constructor and destructor work as a stack: each object saves the handler
 * and the capture it found and puts both back, so captures must end in reverse order of
 * construction. The text readers filter through select() and return copies.
 */
#include "messagecapture.h"

#include <QMutexLocker>

namespace {
MessageCapture* g_current = nullptr;
}

MessageCapture::MessageCapture(Forward forward)
    : forward_(forward)
    , outer_(g_current)
{
    // Set before the handler goes in, so that the first message already finds its capture.
    g_current = this;
    previous_ = qInstallMessageHandler(&MessageCapture::handle);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous_);
    g_current = outer_;
}

void MessageCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    MessageCapture* const capture = g_current;
    if (!capture)
        return;
    {
        // Held for the append only: the forwarding below runs unlocked, since mutex_ is not
        // recursive and the handler called there may read this capture.
        QMutexLocker lock(&capture->mutex_);
        capture->messages_.append({type, QString::fromLatin1(context.category), text});
    }
    if (capture->forward_ == Forward::Yes && capture->previous_)
        capture->previous_(type, context, text);
}

QList<MessageCapture::Message> MessageCapture::messages() const
{
    QMutexLocker lock(&mutex_);
    return messages_;
}

template <typename Keep, typename Form>
QStringList MessageCapture::select(Keep keep, Form form) const
{
    // keep and form run under the lock, so neither may call a method that takes it again.
    QMutexLocker lock(&mutex_);
    QStringList texts;
    for (const Message& message : messages_) {
        if (keep(message))
            texts << form(message);
    }
    return texts;
}

QStringList MessageCapture::texts() const
{
    return select([](const Message&) { return true; }, [](const Message& m) { return m.text; });
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    return select([type](const Message& m) { return m.type == type; }, [](const Message& m) { return m.text; });
}

QStringList MessageCapture::ofCategory(const QString& category) const
{
    return select([&category](const Message& m) { return m.category == category; },
                  [](const Message& m) { return m.text; });
}

QStringList MessageCapture::categorized(QtMsgType type) const
{
    return select([type](const Message& m) { return m.type == type; },
                  [](const Message& m) { return m.category + QLatin1String(": ") + m.text; });
}

void MessageCapture::clear()
{
    QMutexLocker lock(&mutex_);
    messages_.clear();
}
