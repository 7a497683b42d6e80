#include "documenttrust.h"

#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"

#include <QDir>
#include <QFileInfo>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSecurityOrigin>

namespace {

bool isWithin(const QString& path, const QString& directory)
{
    return !directory.isEmpty() && (path == directory || path.startsWith(directory + QLatin1Char('/')));
}

// The box's own loads (QWebFrame::setUrl) replace the document by an empty one without a
// scheme first, and ask for the frame's own URL; no page script runs there. A sandboxed
// document has no scheme either, but a URL of its own.
bool isBoxLoad(const QWebFrame* frame, const QUrl& url)
{
    return !frame->parentFrame() && frame->securityOrigin().scheme().isEmpty()
        && (frame->url() == url || frame->url().isEmpty());
}

// A file: URL of a document that may have local access: outside the storage, by the path
// named and by the path it leads to.
bool isLocalDocumentUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (path.contains(QChar(0)))
        return false;
    const QString storage = Common::BoxPaths::storageBase;
    const QString hostStorage = Common::BoxSystem::hostPath(storage);
    if (isWithin(Common::BoxSystem::boxPath(path), storage) || isWithin(path, hostStorage))
        return false;
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString realStorage = QFileInfo(hostStorage).canonicalFilePath();
    return real.isEmpty() || !isWithin(real, realStorage);
}

} // namespace

DocumentTrust::DocumentTrust(QWebPage* page)
    : QObject(page)
    , page_(page)
{}

void DocumentTrust::navigating(QWebFrame* frame, const QUrl& url)
{
    if (!frame)
        return;
    if (!verdicts_.contains(frame))
        connect(frame, &QObject::destroyed, this, [this, frame] { verdicts_.remove(frame); });
    // A javascript: URL runs in the document shown, and what it writes keeps its origin.
    if (url.scheme() == QLatin1String("javascript"))
        return;
    // about:blank and about:srcdoc take the origin of the frame above.
    if (url.scheme() == QLatin1String("about") && frame->parentFrame()) {
        verdicts_.insert(frame, Verdict::Inherited);
        return;
    }
    bool allowed = false;
    if (isBoxLoad(frame, url)) {
        allowed = url != reload_ || reloadLocal_;
        reload_.clear();
    } else {
        allowed = hasLocalAccess(frame);
    }
    verdicts_.insert(frame, allowed && isLocalDocumentUrl(url) ? Verdict::Local : Verdict::Confined);
}

void DocumentTrust::reloading(const QUrl& url)
{
    reload_ = url;
    reloadLocal_ = hasLocalAccess(page_->mainFrame());
}

bool DocumentTrust::hasLocalAccess(const QWebFrame* frame) const
{
    for (const QWebFrame* f = frame; f; f = f->parentFrame()) {
        const QString scheme = f->securityOrigin().scheme();
        if (!scheme.isEmpty() && scheme != QLatin1String("file"))
            return false;
        const Verdict verdict = verdicts_.value(f, Verdict::Inherited);
        if (verdict == Verdict::Confined || (verdict == Verdict::Inherited && !f->parentFrame()))
            return false;
    }
    return frame != nullptr;
}
