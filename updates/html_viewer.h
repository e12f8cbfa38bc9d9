#pragma once
// The change-log viewer: a read-only rich-text view that fetches a page over http or https and
// shows it, rebuilt by ChangeLogPage::rebuild, with its address as the base URL. No browser
// engine: a change log needs none. It runs no script and loads no images, style sheets or other
// resources; a followed link loads the same way, and only for http and https, so a remote page
// cannot reach local files or qrc.

#include "updates/url_connection.h"

#include <QTextBrowser>
#include <QUrl>

class HTMLViewer : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int kTimeoutSeconds = 60;

    explicit HTMLViewer(QWidget* parent = nullptr);

    // Starts fetching url and returns at once; a load still running is dropped. The page is
    // shown, and DocumentComplete raised, only when the server answers with a 2xx status.
    void LoadURL(const QUrl& url);
    // The address of the page shown; empty until a load has succeeded.
    QUrl url() const { return mUrl; }

    // The viewer's own Edit items; each reports the item as handled.
    bool EditClear_Action();
    bool EditCopy_Action();
    bool EditCut_Action();
    bool EditPaste_Action();
    bool EditSelectAll_Action();

signals:
    void DocumentComplete(HTMLViewer* sender, const QString& url);
    // A load ended without a page to show: an error, or an answer with a status other than 2xx.
    void LoadFailed(HTMLViewer* sender);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void followLink(const QUrl& link);
    void pageReceived(const QUrl& url, int httpStatus, const QByteArray& body);

    UrlConnection* mConnection;
    QUrl mUrl;
};
