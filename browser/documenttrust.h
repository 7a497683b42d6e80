#ifndef DOCUMENTTRUST_H
#define DOCUMENTTRUST_H

#include <QHash>
#include <QObject>
#include <QUrl>

class QWebFrame;
class QWebPage;

// Which documents of the page have local file access. Only a file: document outside the
// storage has it, and only when every frame above it has it and the main frame's
// document was loaded by the box (home page, error page, a typed URL, a reload of those)
// or navigated to by such a document. Every other document, and all a confined document
// frames or navigates to, is confined: its file: requests go through StbWebNam's reader.
class DocumentTrust : public QObject
{
    Q_OBJECT
public:
    explicit DocumentTrust(QWebPage* page);

    // The page is about to load url into frame (every navigation the page decides on).
    void navigating(QWebFrame* frame, const QUrl& url);
    // The box is about to load url into the main frame again: the new document gets no
    // more than the one shown now.
    void reloading(const QUrl& url);

    bool hasLocalAccess(const QWebFrame* frame) const;

private:
    Q_DISABLE_COPY(DocumentTrust)

    // For the document a frame loads or shows. A frame that has not navigated yet, or
    // only to a blank document, shows a document of the frame above.
    enum class Verdict { Inherited, Local, Confined };
    QHash<const QWebFrame*, Verdict> verdicts_;
    QWebPage* page_;
    QUrl reload_;
    bool reloadLocal_ = false;
};

#endif
