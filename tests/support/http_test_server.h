#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests: canned answers by path, every request
// recorded. Each answer closes its connection. HttpsTestServer (https_test_server.h) is the same
// server behind TLS.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class HttpTestServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        enum class Mode {
            Answer,       // status line, headers and the whole body
            Silent,       // reads the request and never answers
            CloseMidBody, // announces the whole body, sends half of it and hangs up
            Trickle,      // the head at once, then the body one byte every trickleMs
        };
        int status = 200;
        QByteArray body;
        Mode mode = Mode::Answer;
        QByteArray location; // a Location header, for redirects
        QByteArray headers;  // more header lines, each ending in "\r\n"
        int delayMs = 0;     // the answer starts this long after the request
        int trickleMs = 100; // the pause between two bytes of a trickled body
    };

    explicit HttpTestServer(QObject* parent = nullptr)
        : HttpTestServer(new QTcpServer, "http", parent) {}

    virtual bool start() { return mServer->listen(QHostAddress::LocalHost); }
    void stop() {
        mServer->close();
        for (const QPointer<QTcpSocket>& socket : mSockets)
            if (socket)
                socket->abort();
        mSockets.clear();
    }
    quint16 port() const { return mServer->serverPort(); }
    // "http://127.0.0.1:port" ("https://..." for the TLS server), for OMBREL_WEB_BASE.
    QByteArray base() const { return mScheme + "://127.0.0.1:" + QByteArray::number(port()); }

    void route(const QByteArray& path, Response response) { mRoutes.insert(path, response); }
    void route(const QByteArray& path, const QByteArray& body, int status = 200) {
        Response response;
        response.status = status;
        response.body = body;
        route(path, response);
    }
    // From path, a chain of hops redirects, each answered delayMs late; answers the path the
    // last hop leads to, for the caller to route.
    QByteArray routeSlowRedirects(const QByteArray& path, int hops, int delayMs) {
        QByteArray from = path;
        for (int hop = 1; hop <= hops; ++hop) {
            const QByteArray to = "/hop" + QByteArray::number(hop);
            Response late;
            late.status = 302;
            late.delayMs = delayMs;
            late.location = base() + to;
            route(from, late);
            from = to;
        }
        return from;
    }

    // Paths of the requests received, in order.
    QList<QByteArray> requests;
    // Trickled answers whose client hung up before their end.
    int abandoned = 0;
    int count(const QByteArray& path) const { return int(requests.count(path)); }

protected:
    // server: the listener, taken over; a TLS one hands out only connections whose handshake
    // has completed.
    HttpTestServer(QTcpServer* server, const QByteArray& scheme, QObject* parent)
        : QObject(parent), mServer(server), mScheme(scheme) {
        server->setParent(this);
        connect(server, &QTcpServer::pendingConnectionAvailable, this, &HttpTestServer::accept);
    }
    QTcpServer* listener() const { return mServer; }

private:
    void accept() {
        while (QTcpSocket* socket = mServer->nextPendingConnection()) {
            mSockets.append(socket);
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket) {
        QByteArray& buffer = mBuffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        mBuffers.remove(socket);
        const QByteArray path = requestLine.value(1);
        requests.append(path);
        Response response;
        if (const auto it = mRoutes.constFind(path); it != mRoutes.cend()) {
            response = *it;
        } else {
            response.status = 404;
            response.body = "<html><body><h1>Not Found</h1></body></html>";
        }
        if (response.mode == Response::Mode::Silent)
            return;
        if (response.delayMs > 0) {
            const QPointer<QTcpSocket> later = socket;
            QTimer::singleShot(response.delayMs, this, [this, later, response] {
                if (later)
                    answer(later, response);
            });
            return;
        }
        answer(socket, response);
    }

    void answer(QTcpSocket* socket, const Response& response) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Canned\r\n" +
                          "Content-Type: text/html; charset=utf-8\r\n" +
                          "Content-Length: " + QByteArray::number(response.body.size()) +
                          "\r\nConnection: close\r\n";
        if (!response.location.isEmpty())
            head += "Location: " + response.location + "\r\n";
        socket->write(head + response.headers + "\r\n");
        if (response.mode == Response::Mode::Trickle) {
            trickle(socket, response.body, response.trickleMs);
            return;
        }
        if (response.mode == Response::Mode::CloseMidBody)
            socket->write(response.body.left(response.body.size() / 2));
        else
            socket->write(response.body);
        socket->disconnectFromHost();
    }

    void trickle(QTcpSocket* socket, const QByteArray& body, int intervalMs) {
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket,
                [socket, timer, body, sent = qsizetype(0)]() mutable {
                    if (sent >= body.size()) {
                        timer->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid(sent++, 1));
                });
        connect(socket, &QTcpSocket::disconnected, this, [this, timer] {
            if (timer->isActive()) {
                timer->stop();
                ++abandoned;
            }
        });
        timer->start(intervalMs);
    }

    QTcpServer* mServer;
    QByteArray mScheme;
    QHash<QByteArray, Response> mRoutes;
    QHash<QTcpSocket*, QByteArray> mBuffers;
    QList<QPointer<QTcpSocket>> mSockets;
};
