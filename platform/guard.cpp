#include "platform/guard.h"

#include "platform/errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>

#include <cstdio>
#include <exception>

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

void defaultReport(const QString& context, const QString& message) {
    qCritical().noquote() << QStringLiteral("Unhandled error in %1: %2").arg(context, message);
    if (hasRealDisplay()) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                              QStringLiteral("%1 failed.\n\n%2").arg(context, message));
    }
}

UnhandledErrorReport& currentReport() {
    static UnhandledErrorReport report;
    return report;
}

} // namespace

void setUnhandledErrorReport(UnhandledErrorReport report) {
    currentReport() = std::move(report);
}

void reportUnhandledError(const QString& context, const QString& message) {
    if (const auto& report = currentReport())
        report(context, message);
    else
        defaultReport(context, message);
}

void Guarded(const QString& context, const std::function<void()>& fn) {
    QString message;
    try {
        fn();
        return;
    } catch (const RuntimeException& e) {
        message = e.Message.empty() ? QStringLiteral("error %1").arg(e.ErrorNumber)
                                    : QString::fromStdString(e.Message);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("unknown error");
    }
    try {
        reportUnhandledError(context, message);
    } catch (...) {
        // A report that fails itself must not take the event loop down with it.
        std::fputs("Unhandled error while reporting an unhandled error\n", stderr);
    }
}
