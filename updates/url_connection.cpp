#include "updates/url_connection.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// One manager for every request: it owns a worker thread and a connection cache.
QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    if (manager.isNull())
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// Errors Qt derives from the HTTP status: the server did answer, and its page is the content.
// Qt files 400 and 418 under the protocol errors.
bool isStatusError(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

} // namespace

UrlConnection::UrlConnection(QObject* parent) : QObject(parent) {}

UrlConnection::~UrlConnection() {
    abort();
}

void UrlConnection::Send(const QUrl& url, int timeoutSeconds) {
    abort();
    mBody.clear();
    mbTruncated = false;

    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutSeconds * 1000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network().get(request);
    // Qt would otherwise buffer the whole body before we get to it.
    reply->setReadBufferSize(64 * 1024);
    mReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UrlConnection::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &UrlConnection::finish);
}

void UrlConnection::abort() {
    QNetworkReply* reply = mReply;
    mReply = nullptr;
    if (reply == nullptr)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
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
    mReply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (mbTruncated ||
        (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error)))) {
        emit ContentReceived(this, reply->url(), status.toInt(), mBody);
        return;
    }
    emit Error(this, reply->errorString());
}
