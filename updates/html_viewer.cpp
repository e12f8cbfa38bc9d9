#include "updates/html_viewer.h"

#include "platform/guard.h"
#include "updates/change_log_page.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

// Visible text is English, written as plain literals (no tr()); only the texts of
// qvupdates_texts.cpp go through the translation lookup.

namespace {

bool isWebAddress(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

HTMLViewer::HTMLViewer(QWidget* parent)
    : QTextBrowser(parent), mConnection(new UrlConnection(this)) {
    setReadOnly(true);
    // Links are ours to follow: QTextBrowser would open any scheme, local files included.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        Guarded(QStringLiteral("Following a link of the change log"), [&] { followLink(link); });
    });
    connect(mConnection, &UrlConnection::ContentReceived, this,
            [this](UrlConnection*, const QUrl& url, int status, const QByteArray& body) {
                Guarded(QStringLiteral("Showing the change log"),
                        [&] { pageReceived(url, status, body); });
            });
    connect(mConnection, &UrlConnection::ContentReceived, this,
            [this](UrlConnection*, const QUrl&, int status, const QByteArray&) {
                if (status < 200 || status > 299)
                    emit LoadFailed(this);
            });
    connect(mConnection, &UrlConnection::Error, this, [this] { emit LoadFailed(this); });
}

void HTMLViewer::LoadURL(const QUrl& url) {
    if (!isWebAddress(url)) {
        mConnection->abort();
        return;
    }
    mConnection->Send(url, kTimeoutSeconds);
}

void HTMLViewer::followLink(const QUrl& link) {
    const QUrl target = mUrl.resolved(link);
    // A link within the page shown only scrolls.
    if (target.hasFragment() &&
        target.adjusted(QUrl::RemoveFragment) == mUrl.adjusted(QUrl::RemoveFragment)) {
        scrollToAnchor(target.fragment());
        return;
    }
    if (isWebAddress(target))
        LoadURL(target);
}

void HTMLViewer::pageReceived(const QUrl& url, int httpStatus, const QByteArray& body) {
    if (httpStatus < 200 || httpStatus > 299)
        return;
    // Never the page itself: Qt's layout takes exponential time on nested tables.
    const QString html = ChangeLogPage::rebuild(body);
    mUrl = url;
    document()->setBaseUrl(url);
    setHtml(html);
    if (url.hasFragment())
        scrollToAnchor(url.fragment());
    emit DocumentComplete(this, url.toString());
}

QVariant HTMLViewer::loadResource(int type, const QUrl&) {
    // Pictures, style sheets and the like stay unloaded: nothing from the page reaches the disk,
    // qrc or the network behind the user's back. An empty answer is not enough: QTextDocument
    // would then read a file: address itself, and the picture handler the bare name as a path
    // (a FIFO or /dev/zero would hang the program or exhaust its memory). So every resource is
    // answered with a value that shows nothing.
    if (type == QTextDocument::ImageResource) {
        QImage nothing(1, 1, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        return nothing;
    }
    return QString();
}

bool HTMLViewer::EditClear_Action() {
    if (!isReadOnly())
        textCursor().removeSelectedText();
    return true;
}

bool HTMLViewer::EditCopy_Action() {
    copy();
    return true;
}

bool HTMLViewer::EditCut_Action() {
    // A read-only page keeps its text: cutting from it does nothing, like in a browser.
    if (!isReadOnly())
        cut();
    return true;
}

bool HTMLViewer::EditPaste_Action() {
    if (!isReadOnly())
        paste();
    return true;
}

bool HTMLViewer::EditSelectAll_Action() {
    selectAll();
    return true;
}
