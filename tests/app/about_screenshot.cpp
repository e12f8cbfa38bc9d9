// Shows the About window in the light and the dark appearance and saves each as a picture, for a
// person to judge: ombrel-about-screenshot [folder] (default /tmp). Run it under a real display
// (xvfb-run -a). Not a test.
#include "app/app.h"
#include "app/win_about.h"

#include <QDir>
#include <QEventLoop>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

QPalette darkPalette() {
    QPalette palette;
    const QColor text(0xdd, 0xdd, 0xdd);
    palette.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    palette.setColor(QPalette::Dark, QColor(0x19, 0x19, 0x19));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x5d, 0xb0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    App app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QPalette light = QApplication::style()->standardPalette();
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        app.HelpAbout_Action();
        wait(500);
        winAbout* about = winAbout::instance();
        // As opened, and with the credits scrolled to their end.
        for (bool end : {false, true}) {
            if (end) {
                QScrollBar* bar = about->findChild<QTextEdit*>()->verticalScrollBar();
                bar->setValue(bar->maximum());
                wait(100);
            }
            const QString path =
                QDir(folder).filePath(QStringLiteral("ombrel-about-%1%2.png")
                                          .arg(dark ? "dark" : "light", end ? "-end" : ""));
            if (!about->grab().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
        about->close();
        wait(100);
    }
    return 0;
}
