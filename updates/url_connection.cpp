#include "updates/url_connection.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

int gTimeoutForTests = 0;

// One manager for every request: it owns a worker thread and a connection cache.
QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    if (manager.isNull())
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// Errors Qt derives from an HTTP status of 400 or more: the server did answer, and its page is
// the content. Qt files 400 and 418 under the protocol errors. Below 400 Qt derives none, so an
// error there is a real failure, such as a body that cannot be decoded (Qt reports that as an
// unknown content error).
bool isStatusError(int status, QNetworkReply::NetworkError error) {
    if (status < 400)
        return false;
    return error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

} // namespace

void UrlConnectionDetail::setTimeoutForTests(int seconds) {
    gTimeoutForTests = seconds;
}

UrlConnection::UrlConnection(QObject* parent) : QObject(parent) {
    mDeadline.setSingleShot(true);
    connect(&mDeadline, &QTimer::timeout, this, &UrlConnection::timeOut);
    // Requests still running when the application quits are dropped while the event loop can
    // still clean up after them; otherwise Qt's network thread would leave them behind.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UrlConnection::abort);
}

UrlConnection::~UrlConnection() {
    abort();
}

void UrlConnection::Send(const QUrl& url, int timeoutSeconds) {
    abort();
    mBody.clear();
    mbTruncated = false;

    mTimeoutSeconds = gTimeoutForTests > 0 ? gTimeoutForTests : timeoutSeconds;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network().get(request);
    // Qt would otherwise buffer the whole body before we get to it.
    reply->setReadBufferSize(64 * 1024);
    mReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UrlConnection::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &UrlConnection::finish);
    mDeadline.start(mTimeoutSeconds * 1000);
}

void UrlConnection::abort() {
    if (QNetworkReply* reply = release())
        reply->abort();
}

// Detaches the running reply, which is deleted once control is back in the event loop.
QNetworkReply* UrlConnection::release() {
    mDeadline.stop();
    QNetworkReply* reply = mReply;
    mReply = nullptr;
    if (reply != nullptr) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    return reply;
}

void UrlConnection::timeOut() {
    if (QNetworkReply* reply = release()) {
        reply->abort();
        emit Error(
            this,
            QStringLiteral("The server did not answer within %1 seconds.").arg(mTimeoutSeconds));
    }
}

void UrlConnection::readAvailable() {
    if (mReply.isNull() || mbTruncated)
        return;
    takeAvailable();
    if (mbTruncated) {
        // abort() makes the reply finish: the capped body is reported from there.
        mReply->abort();
    }
}

void UrlConnection::takeAvailable() {
    const qint64 room = kMaxBodyBytes - mBody.size();
    const QByteArray chunk = mReply->read(room + 1);
    if (chunk.size() > room) {
        mBody += chunk.left(room);
        mbTruncated = true;
    } else {
        mBody += chunk;
    }
}

void UrlConnection::finish() {
    QNetworkReply* reply = mReply;
    if (reply == nullptr)
        return;
    if (!mbTruncated)
        takeAvailable();
    release();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (mbTruncated || (status.isValid() && (error == QNetworkReply::NoError ||
                                             isStatusError(status.toInt(), error)))) {
        emit ContentReceived(this, reply->url(), status.toInt(), mBody);
        return;
    }
    emit Error(this, reply->errorString());
}
