// The update checker: class-level members of QVUpdates that work without any window.
#include "updates/qvupdates.h"

#include "platform/guard.h"
#include "platform/web_site.h"
#include "settings/qvsettings.h"
#include "updates/html_viewer.h"
#include "updates/url_connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <limits>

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

bool holdsDigit(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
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
        [connection](UrlConnection*, const QUrl&, int httpStatus, const QByteArray& body) {
            Guarded(QStringLiteral("Checking for updates"), [&] {
                if (!connection.isNull() && connection == moUpdateSocket)
                    CheckForUpdatesResponse(connection, httpStatus, body);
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

void QVUpdates::CheckForUpdatesResponse(UrlConnection* sender, int httpStatus,
                                        const QByteArray& body) {
    const QPointer<UrlConnection> connection = sender;
    QString version = QString::fromUtf8(body);
    // A page is searched for its label whatever its status: an error page simply names none.
    // A bare answer is the version only when it is a success that holds a digit, so that a
    // short error text ("busy", "Not Found") or an empty body is never taken for one.
    const bool page = characterCount(version, kMaxBareVersion + 1) > kMaxBareVersion;
    const bool understood =
        page ? ParseKJHTML(version) : httpStatus >= 200 && httpStatus <= 299 && holdsDigit(version);
    if (!understood) {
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
    // A window whose change log does not load never shows itself: nothing would ever close it.
    connect(window->ctlNotes(), &HTMLViewer::LoadFailed, window, [window] {
        if (!window->isVisible())
            window->deleteLater();
    });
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

// A decimal number read from the start of the part, in the C locale on every platform: an
// optional sign, digits with an optional fraction, an optional exponent; the rest is ignored.
// The value is worked out exactly from the digits, so a number of any size (a 400-digit label,
// "1e309") lands at the end of the range its sign points to.
qint64 QVUpdates::VersionPartValue(const QString& part) {
    const QString text = part.trimmed();
    const qsizetype size = text.size();
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype at) {
        return at < size && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
    };

    bool negative = false;
    if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');

    // The significant digits (leading zeros dropped; 20 are more than a qint64 holds) and how
    // many digits stand before the decimal point once the exponent is applied.
    QString digits;
    qint64 integerDigits = 0;
    const auto take = [&](QChar digit, bool beforePoint) {
        if (digits.isEmpty() && digit == QLatin1Char('0')) {
            if (!beforePoint)
                --integerDigits;
            return;
        }
        if (digits.size() < 20)
            digits.append(digit);
        if (beforePoint)
            ++integerDigits;
    };
    for (; isDigit(i); ++i)
        take(text.at(i), true);
    if (i < size && text.at(i) == QLatin1Char('.')) {
        for (++i; isDigit(i); ++i)
            take(text.at(i), false);
    }
    if (digits.isEmpty())
        return 0;

    if (i < size && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype at = i + 1;
        bool negativeExponent = false;
        if (at < size && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-')))
            negativeExponent = text.at(at++) == QLatin1Char('-');
        // Far beyond the digits any part can have, and far from overflowing.
        constexpr qint64 kExponentCap = qint64(1) << 40;
        qint64 exponent = 0;
        const qsizetype exponentStart = at;
        for (; isDigit(at); ++at)
            exponent = std::min(exponent * 10 + (text.at(at).unicode() - '0'), kExponentCap);
        // "2e" or "2e+" carry no exponent: the number ends before the letter.
        if (at > exponentStart)
            integerDigits += negativeExponent ? -exponent : exponent;
    }

    // Truncated toward zero: the digits after the point do not count.
    if (integerDigits <= 0)
        return 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (qint64 n = 0; n < integerDigits; ++n) {
        const unsigned digit = n < digits.size() ? digits.at(n).unicode() - '0' : 0;
        if (value > (limit - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? qint64(0 - value) : qint64(value);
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
