// The update checker: class-level members of QVUpdates that work without any window.
#include "updates/qvupdates.h"

#include "platform/guard.h"
#include "platform/web_site.h"
#include "settings/qvsettings.h"
#include "updates/url_connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

bool QVUpdates::mbUpdatesCheckQuiet = false;
QVUpdates::UpdateCompleteDelegate QVUpdates::moUpdateCompleteDelegate;
UrlConnection* QVUpdates::moUpdateSocket = nullptr;

const QString QVUpdates::kUnexpectedData =
    QStringLiteral("Response from server was not the expected data.");

// Visible text is English, written as plain literals (no tr()); only the texts of
// qvupdates_texts.cpp go through the translation lookup.

namespace {

constexpr int kTimeoutSeconds = 60;
constexpr int kNewVersionDelayMs = 150;
// An answer this short is the version itself; a longer one is a page to search.
constexpr qsizetype kMaxBareVersion = 12;

// Characters, not UTF-16 units; counting stops once the answer is known to be a page.
qsizetype characterCount(const QString& text, qsizetype enough) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size() && count < enough; ++i) {
        if (!text.at(i).isLowSurrogate())
            ++count;
    }
    return count;
}

void release(UrlConnection* connection) {
    if (connection == nullptr)
        return;
    connection->disconnect();
    connection->abort();
    connection->deleteLater();
}

} // namespace

void QVUpdates::CheckForUpdates(bool quiet, UpdateCompleteDelegate callback) {
    mbUpdatesCheckQuiet = quiet;
    moUpdateCompleteDelegate = std::move(callback);
    // A check still running is dropped: its request is aborted and its answer reaches nobody.
    release(moUpdateSocket);
    moUpdateSocket = new UrlConnection(QCoreApplication::instance());

    // Queued, so that no connection is inside its own signal while a message box is open
    // and a new check can release it safely.
    const QPointer<UrlConnection> connection = moUpdateSocket;
    connect(
        moUpdateSocket, &UrlConnection::ContentReceived, QCoreApplication::instance(),
        [connection](UrlConnection*, const QUrl&, int, const QByteArray& body) {
            Guarded(QStringLiteral("Checking for updates"), [&] {
                if (!connection.isNull() && connection == moUpdateSocket)
                    CheckForUpdatesResponse(connection, body);
            });
        },
        Qt::QueuedConnection);
    connect(
        moUpdateSocket, &UrlConnection::Error, QCoreApplication::instance(),
        [connection](UrlConnection*, const QString& message) {
            Guarded(QStringLiteral("Checking for updates"), [&] {
                if (!connection.isNull() && connection == moUpdateSocket)
                    CheckForUpdatesError(connection, message);
            });
        },
        Qt::QueuedConnection);
    moUpdateSocket->Send(webSiteUrl(kChangeLogPath), kTimeoutSeconds);
}

void QVUpdates::CheckForUpdatesResponse(UrlConnection* sender, const QByteArray& body) {
    // The status code is not looked at: an error page simply names no version.
    const QPointer<UrlConnection> connection = sender;
    QString version = QString::fromUtf8(body);
    if (characterCount(version, kMaxBareVersion + 1) > kMaxBareVersion && !ParseKJHTML(version)) {
        CheckForUpdatesAnnounce(kUnexpectedData);
        if (connection == moUpdateSocket && !connection.isNull())
            CheckForUpdatesComplete();
        return;
    }
    version = version.trimmed();

    // Recorded whatever the comparison gives. Should the store fail, the error goes to the
    // report and this check ends here.
    QVSettings::Set(QStringLiteral("LastUpdateCheck"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    if (CompareVersions(QCoreApplication::applicationVersion(), version) < 0) {
        QTimer::singleShot(kNewVersionDelayMs, QCoreApplication::instance(), [connection] {
            Guarded(QStringLiteral("Showing the available update"), [&] {
                if (!connection.isNull() && connection == moUpdateSocket)
                    CheckForUpdatesNewVersion();
            });
        });
        return;
    }
    CheckForUpdatesAnnounce(This_version_current());
    if (connection == moUpdateSocket && !connection.isNull())
        CheckForUpdatesComplete();
}

void QVUpdates::CheckForUpdatesError(UrlConnection* sender, const QString& message) {
    const QPointer<UrlConnection> connection = sender;
    CheckForUpdatesAnnounce(message);
    if (connection == moUpdateSocket && !connection.isNull())
        CheckForUpdatesComplete();
}

void QVUpdates::CheckForUpdatesAnnounce(const QString& explanation) {
    if (mbUpdatesCheckQuiet)
        return;
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(Check_For_Updates());
    box.setInformativeText(explanation);
    box.exec();
}

void QVUpdates::CheckForUpdatesComplete() {
    release(moUpdateSocket);
    moUpdateSocket = nullptr;
    // A copy: the callback may start a new check, which replaces the stored one.
    const UpdateCompleteDelegate callback = moUpdateCompleteDelegate;
    if (callback)
        callback();
}

void QVUpdates::CheckForUpdatesNewVersion() {
    // Every notice gets a window of its own, even while another one is open.
    auto* window = new QVUpdates();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Version(QCoreApplication::applicationVersion());
    window->Show();
    CheckForUpdatesComplete();
}

bool QVUpdates::ParseKJHTML(QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(<span class="label">.*?\b([0-9\.]+)</span>)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    text = match.captured(1);
    return true;
}

qint64 QVUpdates::VersionPartValue(const QString& part) {
    const std::string bytes = part.trimmed().toStdString();
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    if (std::from_chars(begin, end, value).ec != std::errc() || std::isnan(value))
        return 0;
    // Out of range a cast would be undefined: the ends of the range stand for such numbers.
    constexpr double kLimit = 9223372036854775807.0;
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

int QVUpdates::CompareVersions(const QString& current, const QString& latest) {
    const QStringList currentParts = current.split(QLatin1Char('.'));
    const QStringList latestParts = latest.split(QLatin1Char('.'));
    const qsizetype parts = std::max(currentParts.size(), latestParts.size());
    for (qsizetype i = 0; i < parts; ++i) {
        const qint64 have = i < currentParts.size() ? VersionPartValue(currentParts[i]) : 0;
        const qint64 offered = i < latestParts.size() ? VersionPartValue(latestParts[i]) : 0;
        if (have != offered)
            return have < offered ? -1 : 1;
    }
    return 0;
}
