// Saves the drop area as it looks in the light and the dark appearance, for a person to
// judge: ombrel-drop-screenshot [folder] (default /tmp). Not a test.
#include "mainwindow/file_drop_control.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPalette>

#include <cstdio>

// Writes one PNG per appearance into the folder and prints each path. It returns 1 at the first
// image that cannot be saved, so a failed light image means no dark one.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // Rendering at twice the widget size gives an image with the detail of a high-density screen.
    const qreal ratio = 2.0;
    for (bool dark : {false, true}) {
        QPalette palette;
        palette.setColor(QPalette::Window,
                         dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xec, 0xec, 0xec));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xdd, 0xdd, 0xdd) : QColor(Qt::black));
        // The palette is set before the control is constructed, so the control paints with these
        // window and text colours.
        QApplication::setPalette(palette);

        FileDropControl control;
        control.resize(360, 280);
        control.Caption = QStringLiteral("Drop .ass or .ssa files here");
        control.dOffset = 66.0;
        QImage image(control.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // render paints only the control here, so the fill puts the window background behind it.
        image.fill(palette.color(QPalette::Window));
        control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        const QString path =
            QDir(folder).filePath(dark ? "ombrel-drop-dark.png" : "ombrel-drop-light.png");
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
