/*
 * Builds the TLS side of the test server from certificate and key fixtures read out of the
 * tls_fixtures resources, along with the QtTest rows of certificate cases. trustTestCertificates()
 * changes the process-wide default QSslConfiguration, so only configurations taken from the
 * default afterwards see the added CAs. The server constructor configures its QSslServer listener
 * only when a TLS backend exists and both certificate and key load. It records success in mbReady,
 * and start() refuses to run without it.
 */
#include "tests/support/https_test_server.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

namespace {

// Gives the base name that a case's .pem and .key fixtures share; a value outside the switch
// yields an empty name.
QString fixtureName(TestCertificate which) {
    switch (which) {
    case TestCertificate::TrustedLoopback:
        return QStringLiteral("trusted_loopback");
    case TestCertificate::UntrustedLoopback:
        return QStringLiteral("untrusted_loopback");
    case TestCertificate::TrustedOtherHost:
        return QStringLiteral("trusted_other_host");
    }
    return {};
}

// A missing or unreadable fixture yields empty bytes, which the callers then see as a null
// certificate or key.
QByteArray readFixture(const QString& fileName) {
    QFile file(QStringLiteral(":/tls_fixtures/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

void addCertificateRows() {
    QTest::addColumn<TestCertificate>("certificate");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("trusted, for 127.0.0.1") << TestCertificate::TrustedLoopback << true;
    QTest::newRow("self-signed, not trusted") << TestCertificate::UntrustedLoopback << false;
    QTest::newRow("trusted, for another host") << TestCertificate::TrustedOtherHost << false;
}

QSslCertificate testCertificate(TestCertificate which) {
    return QSslCertificate(readFixture(fixtureName(which) + QStringLiteral(".pem")), QSsl::Pem);
}

QSslKey testPrivateKey(TestCertificate which) {
    return QSslKey(readFixture(fixtureName(which) + QStringLiteral(".key")), QSsl::Ec, QSsl::Pem);
}

bool trustTestCertificates() {
    const QList<QSslCertificate> trusted = {testCertificate(TestCertificate::TrustedLoopback),
                                            testCertificate(TestCertificate::TrustedOtherHost)};
    // Both certificates must load before anything is added, so a failure leaves the default
    // configuration untouched.
    for (const QSslCertificate& certificate : trusted)
        if (certificate.isNull())
            return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

HttpsTestServer::HttpsTestServer(TestCertificate certificate, QObject* parent)
    : HttpTestServer(new QSslServer, "https", parent) {
    const QSslCertificate local = testCertificate(certificate);
    const QSslKey key = testPrivateKey(certificate);
    if (!QSslSocket::supportsSsl() || local.isNull() || key.isNull())
        return;
    // The server asks no certificate of its clients.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(local);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The cast holds because the base class was handed a QSslServer as its listener in the
    // initialiser.
    static_cast<QSslServer*>(listener())->setSslConfiguration(configuration);
    mbReady = true;
}

bool HttpsTestServer::start() {
    if (!mbReady) {
        qWarning("HttpsTestServer: no TLS backend, or the test certificate cannot be read");
        return false;
    }
    return HttpTestServer::start();
}
