#pragma once
// One HTTP GET. An answer that carries an HTTP status is content, whatever the status; a failure
// without one (refused, cut off mid-answer, an https to http redirect, a body that cannot be
// decoded) is an error with Qt's own message. The body read is capped, so a broken or hostile
// server cannot exhaust memory: beyond the cap the transfer is aborted and what arrived counts as
// the body. The whole request, redirects included, is given a fixed time: a server that trickles
// its answer cannot keep it running.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

class UrlConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;

    explicit UrlConnection(QObject* parent = nullptr);
    // A request still running is aborted and reports nothing.
    ~UrlConnection() override;

    // Starts the GET and returns at once; exactly one of the signals follows, on this thread,
    // unless the request is aborted first. Redirects are followed, never from https to http.
    // After timeoutSeconds the request ends in an error, however much has arrived.
    void Send(const QUrl& url, int timeoutSeconds);
    // Drops the running request without a signal.
    void abort();
    // Whether a request is under way.
    bool isRunning() const { return !mReply.isNull(); }

signals:
    // url is the final address, after redirects.
    void ContentReceived(UrlConnection* sender, const QUrl& url, int httpStatus,
                         const QByteArray& body);
    void Error(UrlConnection* sender, const QString& message);

private:
    void readAvailable();
    void takeAvailable();
    void finish();
    void timeOut();
    QNetworkReply* release();

    QPointer<QNetworkReply> mReply;
    QTimer mDeadline;
    int mTimeoutSeconds = 0;
    QByteArray mBody;
    bool mbTruncated = false;
};

namespace UrlConnectionDetail {
// Tests only: requests sent from now on end after seconds instead of the timeout their sender
// gives; 0 restores the sender's.
void setTimeoutForTests(int seconds);
} // namespace UrlConnectionDetail
