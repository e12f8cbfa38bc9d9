#pragma once
// The tests' HTTP server behind TLS, on 127.0.0.1, with a test-only certificate
// (tls_fixtures/, made by its make_fixtures.sh). The program itself has no way to accept a
// certificate Qt would refuse: a test that needs the server trusted calls
// trustTestCertificates(), which adds the trusted fixtures to the default configuration's CA
// certificates of the test process, as a system administrator would add a local CA.

#include "tests/support/http_test_server.h"

#include <QMetaType>
#include <QSslCertificate>
#include <QSslKey>

enum class TestCertificate {
    TrustedLoopback,   // 127.0.0.1 and localhost; trusted once trustTestCertificates() ran
    UntrustedLoopback, // the same names, never trusted: a self-signed stranger
    TrustedOtherHost,  // trusted, but made out for another host name only
};
Q_DECLARE_METATYPE(TestCertificate)

// Adds the trusted fixtures to QSslConfiguration::defaultConfiguration()'s CA certificates.
// Returns false, and adds nothing, when one cannot be read.
bool trustTestCertificates();

// The table of certificate cases: columns "certificate" and "accepted", one row for the trusted
// loopback fixture (accepted) and one for each that Qt must refuse.
void addCertificateRows();

QSslCertificate testCertificate(TestCertificate which);
QSslKey testPrivateKey(TestCertificate which);

class HttpsTestServer : public HttpTestServer {
    Q_OBJECT
public:
    explicit HttpsTestServer(TestCertificate certificate = TestCertificate::TrustedLoopback,
                             QObject* parent = nullptr);

    // Fails without a TLS backend or without the certificate: such a test must not pass.
    bool start() override;

private:
    bool mbReady = false;
};
