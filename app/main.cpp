#include "app/app.h"
#include "platform/file_size_signal.h"

#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

namespace {

bool displayAvailable() {
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return true;
#else
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
           std::getenv("QT_QPA_PLATFORM");
#endif
}

// Before the event loop nothing else can tell the user: stderr, and a
// message box when there is a display to show it on.
int reportStartupFailure(int& argc, char** argv, const std::string& reason) {
    std::fprintf(stderr, "%s could not start: %s\n", Identity::kProductName, reason.c_str());
    if (displayAvailable()) {
        std::unique_ptr<QApplication> fallback;
        if (!QCoreApplication::instance())
            fallback = std::make_unique<QApplication>(argc, argv);
        const QString product = QString::fromUtf8(Identity::kProductName);
        QMessageBox box(QMessageBox::Critical, product,
                        product + QStringLiteral(" could not start."), QMessageBox::Ok);
        box.setInformativeText(QString::fromStdString(reason));
        box.exec();
    }
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv) {
    keepRunningPastFileSizeLimit();
    std::unique_ptr<App> app;
    try {
        app = std::make_unique<App>(argc, argv);
        app->launch();
    } catch (const std::exception& e) {
        return reportStartupFailure(argc, argv, e.what());
    } catch (...) {
        return reportStartupFailure(argc, argv, "unknown error");
    }
    return app->exec();
}
