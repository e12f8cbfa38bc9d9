// Saves the Software Update window, as the update checker opens it, in the light and the dark
// appearance, for a person to judge: run with OMBREL_WEB_BASE at a server with a change log,
// ombrel-update-screenshot [folder] (default /tmp). Not a test.
#include "updates/qvupdates.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    int failures = 0;
    for (bool dark : {false, true}) {
        QPalette palette = QApplication::style()->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
            palette.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
            palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
            palette.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
            palette.setColor(QPalette::Button, QColor(0x45, 0x45, 0x45));
            palette.setColor(QPalette::ButtonText, QColor(0xdd, 0xdd, 0xdd));
            palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
        }
        QApplication::setPalette(palette);

        QVUpdates window;
        window.Version(QCoreApplication::applicationVersion());
        window.Show();
        QEventLoop loop;
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (window.isVisible())
                QTimer::singleShot(500, &loop, &QEventLoop::quit); // let it paint
        });
        poll.start(50);
        loop.exec();
        if (!window.isVisible()) {
            std::fprintf(stderr, "the change log did not load\n");
            return 1;
        }
        const QString path =
            QDir(folder).filePath(dark ? "ombrel-update-dark.png" : "ombrel-update-light.png");
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures;
}
