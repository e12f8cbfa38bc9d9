#include "platform/guard.h"

#include "platform/errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <exception>
#include <optional>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

namespace {

bool hasRealDisplay() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    // Headless platforms have nobody to answer a modal box; it would only hang.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QString defaultHeading(const QString& context) {
    return QStringLiteral("%1 failed.").arg(context);
}

void defaultReport(const ErrorReport& report) {
    QString line = report.file.isEmpty() ? report.message
                                         : report.file + QStringLiteral(": ") + report.message;
    if (report.heading != defaultHeading(report.context))
        line = report.heading + QStringLiteral(": ") + line;
    qCritical().noquote() << QStringLiteral("Unhandled error in %1: %2").arg(report.context, line);
    if (hasRealDisplay()) {
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), report.heading,
                        QMessageBox::Ok);
        box.setInformativeText(report.details());
        box.exec();
    }
}

// Whether text holds path as a whole path: not as the start of a longer name ("a.srt.tmp").
bool namesPath(const QString& text, const QString& path) {
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        const qsizetype end = at + path.size();
        const bool startsClean = at == 0 || text.at(at - 1).isSpace();
        const bool endsClean = end == text.size() || text.at(end).isSpace() ||
                               text.at(end) == QLatin1Char(':') || text.at(end) == QLatin1Char(',');
        if (startsClean && endsClean)
            return true;
    }
    return false;
}

UnhandledErrorReport& currentReport() {
    static UnhandledErrorReport report;
    return report;
}

} // namespace

QString ErrorReport::details() const {
    QStringList parts;
    // A message that names the file already (the settings store's do) is not preceded by it
    // again: the report names a path once.
    if (!file.isEmpty() && !namesPath(message, file))
        parts << file;
    for (const QString* part : {&consequence, &message}) {
        if (!part->isEmpty())
            parts << *part;
    }
    return parts.join(QStringLiteral("\n\n"));
}

void setUnhandledErrorReport(UnhandledErrorReport report) {
    currentReport() = std::move(report);
}

void reportUnhandledError(const ErrorReport& report) {
    if (const auto& custom = currentReport())
        custom(report);
    else
        defaultReport(report);
}

void reportUnhandledError(const QString& context, const QString& message) {
    reportUnhandledError(ErrorReport{context, defaultHeading(context), {}, {}, message});
}

namespace {

// Runs fn; what escapes it, as the user is to be told of it.
std::optional<ErrorReport> runCaught(const QString& context, const std::function<void()>& fn) {
    ErrorReport report{context, defaultHeading(context), {}, {}, {}};
    try {
        fn();
        return std::nullopt;
    } catch (const RuntimeException& e) {
        report.message = e.Message.empty() ? QStringLiteral("error %1").arg(e.ErrorNumber)
                                           : QString::fromStdString(e.Message);
        if (!e.Heading.empty())
            report.heading = QString::fromStdString(e.Heading);
        report.file = QString::fromStdString(e.File);
        report.consequence = QString::fromStdString(e.Consequence);
    } catch (const std::exception& e) {
        report.message = QString::fromUtf8(e.what());
    } catch (...) {
        report.message = QStringLiteral("unknown error");
    }
    return report;
}

void reportSafely(const ErrorReport& report) {
    try {
        reportUnhandledError(report);
    } catch (...) {
        // A report that fails itself must not take the event loop down with it.
        std::fputs("Unhandled error while reporting an unhandled error\n", stderr);
    }
}

} // namespace

void Guarded(const QString& context, const std::function<void()>& fn) {
    if (const std::optional<ErrorReport> report = runCaught(context, fn))
        reportSafely(*report);
}

void GuardedPaint(const QString& context, const std::function<void()>& fn) {
    const std::optional<ErrorReport> report = runCaught(context, fn);
    if (!report)
        return;
    static QSet<QString> reported;
    const QString key = report->context + QChar(0) + report->message;
    if (reported.contains(key))
        return;
    reported.insert(key);
    if (QCoreApplication::instance() == nullptr) {
        reportSafely(*report);
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [report = *report] { reportSafely(report); });
}
