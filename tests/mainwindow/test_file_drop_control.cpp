/*
 * Qt Test suites for FileDropControl that paint the control into images with the pixels helpers
 * and inspect them, and that feed it synthetic drag, drop and leave events. The
 * anonymous-namespace helpers set a red-text light or dark application palette, build file-URL
 * mime data, send events synchronously and report whether the control accepted them, and give
 * geometric masks for where the dashed frame may paint. TestMissingPicture unregisters the
 * compiled-in pictures resource for the whole process, so it is a suite of its own whose cleanup
 * re-registers it. TestFileDropControl covers geometry, image fitting, dash phase, corners,
 * caption, transparencies and the marching timer that drags drive, and each suite runs through its
 * own function returning QTest::qExec's result.
 */
#include "mainwindow/file_drop_control.h"
#include "pixels.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPalette>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Pure red text colours, so frame and caption never look like symbol pixels.
const QColor kLightText(255, 0, 0);
const QColor kDarkText(200, 0, 0);

// Installs an application-wide palette: a black or white window with a dark-red or red text
// colour. Tests compare painted frame and caption colours against kDarkText or kLightText, and
// every cleanup puts back a default QPalette so the change doesn't leak into later tests.
void useAppearance(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(Qt::black) : QColor(Qt::white));
    palette.setColor(QPalette::WindowText, dark ? kDarkText : kLightText);
    QApplication::setPalette(palette);
}

// The caller owns the returned mime data; Qt's drag events keep only a pointer to it, so it must
// outlive every event built on it. A temporary such as *scripts() lives until the end of the full
// expression, which covers the whole synchronous sendEvent.
std::unique_ptr<QMimeData> mimeWithUrls(const QList<QUrl>& urls) {
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

// Two local subtitle-script paths with different extensions, used wherever a test needs a drag the
// control accepts.
std::unique_ptr<QMimeData> scripts() {
    return mimeWithUrls({QUrl::fromLocalFile("/tmp/one.ass"), QUrl::fromLocalFile("/tmp/two.ssa")});
}

// Offers copy or move at (5,5) and delivers the event synchronously with sendEvent, so isAccepted
// reports the control's own answer once the call returns.
bool sendDragEnter(QWidget& w, const QMimeData& mime) {
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

void sendDragLeave(QWidget& w) {
    QDragLeaveEvent event;
    QApplication::sendEvent(&w, &event);
}

// When action is given it receives the drop action the control set on the event, letting a test
// compare it with the action passed to DropObject.
bool sendDrop(QWidget& w, const QMimeData& mime, Qt::DropAction* action = nullptr) {
    QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    if (action != nullptr)
        *action = event.dropAction();
    return event.isAccepted();
}

// A plain QEvent::Leave, the mouse leaving the widget, as distinct from the QDragLeaveEvent that
// ends a drag.
void sendMouseExit(QWidget& w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&w, &event);
}

// Looks the marching timer up by its object name and yields nullptr if the control has no child
// timer of that name, which marchingLowersTheOffsetEachTick checks.
QTimer* marcher(FileDropControl& c) {
    return c.findChild<QTimer*>("mtmrMarcher");
}

// Pixels whose centre lies on the stroke of a frame with edges at pen and size - pen; the
// rounded corners reach a little further in.
bool onFrame(QSize size, double pen, int x, int y) {
    // In practice a mask of where frame paint is allowed: anything outward of the stroke's inner
    // edge (pen + pen/2 from each side) counts, plus a square of 2 * pen in each corner. For 272 x
    // 260 with pen 10 that is a centre with x < 15 or x > 257, y < 15 or y > 245, or both x and y
    // within 20 of a corner.
    const double cx = x + 0.5, cy = y + 0.5;
    const double half = pen / 2.0;
    if (cx < pen + half || cy < pen + half || cx > size.width() - pen - half ||
        cy > size.height() - pen - half)
        return true;
    const bool nearSide = cx < 2 * pen || cx > size.width() - 2 * pen;
    const bool nearTopOrBottom = cy < 2 * pen || cy > size.height() - 2 * pen;
    return nearSide && nearTopOrBottom;
}

// Distance from a point to the frame's centre line: the straight edges and the four corner
// curves (each a cubic from the end of one edge, bent at the rectangle's corner, to the start of
// the next), sampled finely.
double distanceToFrame(QSizeF size, double pen, QPointF p) {
    // The edges run along x = L, x = R, y = T and y = B between the points where the corner curves
    // end; clamping the point to that span and measuring to each line gives the straight-edge
    // distance, which the nearest curve sample can then lower. For 272 x 260, pen 10: k = 5 and
    // the top-right curve runs from (257,10) through the bend at (262,10) to (262,15).
    const double k = pen / 2.0, L = pen, T = pen, R = size.width() - pen, B = size.height() - pen;
    const QPointF corners[4][3] = {{{R - k, T}, {R, T}, {R, T + k}},
                                   {{R, B - k}, {R, B}, {R - k, B}},
                                   {{L + k, B}, {L, B}, {L, B - k}},
                                   {{L, T + k}, {L, T}, {L + k, T}}};
    const double x = std::clamp(p.x(), L + k, R - k), y = std::clamp(p.y(), T + k, B - k);
    double best = std::min({std::hypot(p.x() - x, p.y() - T), std::hypot(p.x() - x, p.y() - B),
                            std::hypot(p.x() - L, p.y() - y), std::hypot(p.x() - R, p.y() - y)});
    // Each corner is sampled at 201 values of t, a step of 0.005, using cubic Bernstein weights
    // with the start point counted twice, so the start's weight is u³ + 3u²t; the smallest
    // distance is kept.
    for (const auto& c : corners) {
        for (int i = 0; i <= 200; ++i) {
            const double t = i / 200.0, u = 1 - t;
            // Control points: start, start, corner, end.
            const QPointF q =
                (u * u * u + 3 * u * u * t) * c[0] + 3 * u * t * t * c[1] + t * t * t * c[2];
            best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
        }
    }
    return best;
}

// A control that has opened, so that Qt delivers drags to it.
struct OpenedControl : FileDropControl {
    // Showing the control is what makes it emit Open and switch acceptDrops on, as
    // openComesOnceAfterDropsAreAccepted checks, so drag tests use this instead of a bare
    // FileDropControl.
    OpenedControl() {
        resize(100, 80);
        show();
    }
};

} // namespace

// Kept apart from the main suite because it unregisters the pictures resource for the whole
// process. mUnregistered records whether the resource is currently out, so cleanup re-registers it
// exactly once, even after a failing check has returned early.
class TestMissingPicture : public QObject {
    Q_OBJECT

    bool mUnregistered = false;

private slots:
    void cleanup() {
        QApplication::setPalette(QPalette());
        if (mUnregistered) // a failed check must not leave the later suites without pictures
            Q_INIT_RESOURCE(pictures);
        mUnregistered = false;
    }

    // Unregistering the compiled-in pictures stands in for a package without them.
    void missingPictureDrawsFrameAndCaptionAndIsRetried() {
        // Light palette, then the resource is removed and both pictures come back null. Painting
        // still shows the frame from row 5 (stroke centre at pen 10, minus half a pen), red
        // frame-and-caption bounds of 5..266 by 5..254, caption ink in the lower band, and no
        // symbol pixels. After re-registering, the same control's next paint shows the symbol, so
        // a null picture is looked up again on a later paint rather than kept.
        useAppearance(false);
        Q_CLEANUP_RESOURCE(pictures);
        mUnregistered = true;
        QVERIFY(FileDropControl::drop_light().isNull());
        QVERIFY(FileDropControl::drop_dark().isNull());

        FileDropControl control;
        control.resize(272, 260);
        control.Caption = "ABC";
        QImage image = pixels::render(control);
        QCOMPARE(pixels::bounds(image, pixels::ink, QRect(0, 0, 272, 40)).top(), 5);
        QCOMPARE(pixels::bounds(image, pixels::redInk), QRect(5, 5, 262, 250));
        QVERIFY(pixels::count(image, pixels::redInk, QRect(20, 190, 232, 22)) > 20); // caption
        QCOMPARE(pixels::count(image, pixels::symbolInk), 0);

        Q_INIT_RESOURCE(pictures);
        // Cleared straight after re-registering so cleanup doesn't register the resource a second
        // time.
        mUnregistered = false;
        QCOMPARE(FileDropControl::drop_light().size(), QSize(600, 600));
        image = pixels::render(control);
        QVERIFY(pixels::count(image, pixels::symbolInk) > 100);
    }
};

class TestFileDropControl : public QObject {
    Q_OBJECT

private slots:
    // Every test starts from the light red-text palette and ends on a default palette.
    void init() { useAppearance(false); }
    void cleanup() { QApplication::setPalette(QPalette()); }

    // Both pictures are 600 x 600 with alpha, and the light one is transparent at its corner.
    // Equal cacheKeys on a second call show that the same image data is handed back rather than
    // loaded again.
    void picturesAreTheArtworkAndCached() {
        const QImage dark = FileDropControl::drop_dark();
        const QImage light = FileDropControl::drop_light();
        QCOMPARE(dark.size(), QSize(600, 600));
        QCOMPARE(light.size(), QSize(600, 600));
        QVERIFY(dark.hasAlphaChannel());
        QCOMPARE(qAlpha(light.pixel(0, 0)), 0);
        QCOMPARE(FileDropControl::drop_dark().cacheKey(), dark.cacheKey());
        QCOMPARE(FileDropControl::drop_light().cacheKey(), light.cacheKey());
    }

    // The rows fit a pen of one twentieth of the shorter side, at most 10, which 200 / 600 = 1/3
    // of the picture's size reaches. The inset is five pens. The box is the control shrunk by 2.5
    // pens per side, each side capped at 164, and centred: 200 x 300 gives 150 x 164 at ((200 -
    // 150) / 2, (300 - 164) / 2) = (25, 68).
    void geometry_data() {
        QTest::addColumn<QSizeF>("control");
        QTest::addColumn<double>("pen");
        QTest::addColumn<QRectF>("box");
        QTest::newRow("worked example 272 x 260")
            << QSizeF(272, 260) << 10.0 << QRectF(54, 48, 164, 164);
        QTest::newRow("worked example 60 x 40") << QSizeF(60, 40) << 2.0 << QRectF(5, 5, 50, 30);
        QTest::newRow("pen reaches its cap at scale 1/3")
            << QSizeF(200, 300) << 10.0 << QRectF(25, 68, 150, 164);
        QTest::newRow("below the cap")
            << QSizeF(150, 150) << 7.5 << QRectF(18.75, 18.75, 112.5, 112.5);
        QTest::newRow("box capped on a large control")
            << QSizeF(2000, 1000) << 10.0 << QRectF(918, 418, 164, 164);
        QTest::newRow("tiny") << QSizeF(12, 12) << 0.6 << QRectF(1.5, 1.5, 9, 9);
    }
    void geometry() {
        QFETCH(QSizeF, control);
        QFETCH(double, pen);
        QFETCH(QRectF, box);
        // The picture size passed is that of the real artwork.
        const auto g = FileDropControl::computeGeometry(control, QSizeF(600, 600));
        QCOMPARE(g.pen, pen);
        QCOMPARE(g.inset, 5 * pen);
        QCOMPARE(g.box, box);
    }

    // Sizes fit the source into the given box keeping its aspect ratio, then truncate: 7 x 3 into
    // 10 x 10 scales by 10/7 to 10 x 4.28, kept as 10 x 4. The ratio multiplies the pixel size
    // while the device-independent size stays logical, so a 600 square into 164 x 100 at 2.0 is
    // 100 x 100 logical in 200 x 200 pixels.
    void resizeImageToFit_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("pixelSize");
        QTest::newRow("square into square")
            << QSize(600, 600) << QSize(164, 164) << 1.0 << QSize(164, 164) << QSize(164, 164);
        QTest::newRow("square into wide")
            << QSize(600, 600) << QSize(50, 30) << 1.0 << QSize(30, 30) << QSize(30, 30);
        QTest::newRow("wide into square")
            << QSize(200, 100) << QSize(50, 50) << 1.0 << QSize(50, 25) << QSize(50, 25);
        QTest::newRow("tall into square")
            << QSize(100, 300) << QSize(90, 90) << 1.0 << QSize(30, 90) << QSize(30, 90);
        QTest::newRow("sizes truncate")
            << QSize(7, 3) << QSize(10, 10) << 1.0 << QSize(10, 4) << QSize(10, 4);
        QTest::newRow("2x display")
            << QSize(600, 600) << QSize(164, 100) << 2.0 << QSize(100, 100) << QSize(200, 200);
    }
    void resizeImageToFit() {
        QFETCH(QSize, source);
        QFETCH(QSize, fit);
        QFETCH(qreal, ratio);
        QFETCH(QSize, size);
        QFETCH(QSize, pixelSize);
        // A solid blue source checks that scaling keeps the colour at the centre and an alpha
        // channel, and the copy taken before shows the input image is left unchanged.
        QImage p(source, QImage::Format_ARGB32_Premultiplied);
        p.fill(QColor(0, 0, 255));
        const QImage before = p.copy();
        const QImage q = FileDropControl::ResizeImageToFit(p, fit.width(), fit.height(), ratio);
        QCOMPARE(q.size(), pixelSize);
        QCOMPARE(q.deviceIndependentSize(), QSizeF(size));
        QVERIFY(q.hasAlphaChannel());
        QCOMPARE(q.pixel(q.width() / 2, q.height() / 2), qRgb(0, 0, 255));
        QCOMPARE(p, before);
    }

    // Both worked examples, painted with the real 600 x 600 pictures: the frame's stroke,
    // where the symbol lands, its size, and that nothing else is painted (no background).
    void workedExamples_data() {
        // The symbol rect is the square picture fitted in the box: for 60 x 40 the box is 50 x 30
        // at (5,5), so a 30 x 30 symbol centred horizontally sits at x = 5 + (50 - 30) / 2 = 15.
        // frameInk is the stroke's outer edge, pen / 2 outside the centre line: 1..58 by 1..38 for
        // pen 2.
        QTest::addColumn<QSize>("control");
        QTest::addColumn<double>("pen");
        QTest::addColumn<QRect>("frameInk");
        QTest::addColumn<QRect>("symbol");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            const char* mode = dark ? "dark" : "light";
            QTest::addRow("272 x 260 %s", mode) << QSize(272, 260) << 10.0 << QRect(5, 5, 262, 250)
                                                << QRect(54, 48, 164, 164) << dark;
            QTest::addRow("60 x 40 %s", mode)
                << QSize(60, 40) << 2.0 << QRect(1, 1, 58, 38) << QRect(15, 5, 30, 30) << dark;
        }
    }
    void workedExamples() {
        QFETCH(QSize, control);
        QFETCH(double, pen);
        QFETCH(QRect, frameInk);
        QFETCH(QRect, symbol);
        QFETCH(bool, dark);
        useAppearance(dark);
        FileDropControl c;
        c.resize(control);
        const QImage image = pixels::render(c);

        // Frame: a stroke of width pen centred on L = T = pen, R = W - pen, B = H - pen.
        QCOMPARE(pixels::bounds(image, pixels::redInk), frameInk);
        // Any ink outside the frame mask and the symbol rect would be a background or stray paint.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (pixels::ink(image.pixel(x, y)) && !onFrame(control, pen, x, y) &&
                    !symbol.contains(x, y))
                    QFAIL(qPrintable(QString("stray paint at %1,%2").arg(x).arg(y)));

        // Symbol: the picture shrunk to the symbol's size, drawn unscaled at its place.
        const QImage picture = dark ? FileDropControl::drop_dark() : FileDropControl::drop_light();
        const QImage expected =
            FileDropControl::ResizeImageToFit(picture, symbol.width(), symbol.height());
        QCOMPARE(expected.size(), symbol.size());
        // The expected symbol alpha is the fitted picture's alpha times the opacity, rounded; up
        // to two levels of difference absorb resampling and blending.
        const double opacity = dark ? 0.20 : 0.13; // transparency 80 / 87
        int worst = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x) {
                const int want = int(std::lround(qAlpha(expected.pixel(x, y)) * opacity));
                const int got = qAlpha(image.pixel(symbol.x() + x, symbol.y() + y));
                worst = std::max(worst, std::abs(want - got));
            }
        QVERIFY2(worst <= 2, qPrintable(QString("symbol alpha differs by %1").arg(worst)));
        // Also requires symbol-coloured pixels, more of them than the symbol is wide.
        QVERIFY(pixels::count(image, pixels::symbolInk, symbol) > symbol.width());
    }

    // Dash 2.0 drawn, 2.5 skipped, in drawing units (not pen widths), with flat ends.
    void dashPatternAndPhase() {
        // Row 10 is the top edge's centre line for pen 10. Between x = 15 and 256, past both
        // corner curves, 242 units hold 242 / 4.5 = 53.8 periods, so 54 dash starts, give or take
        // one.
        FileDropControl c;
        c.resize(272, 260);
        const QImage start = pixels::render(c);
        int runs = 0;
        bool inRun = false;
        for (int x = 15; x < 257; ++x) {
            const bool on = qAlpha(start.pixel(x, 10)) > 0;
            runs += (on && !inRun) ? 1 : 0;
            inRun = on;
        }
        QVERIFY2(std::abs(runs - 54) <= 1,
                 qPrintable(QString("%1 dashes on the top edge").arg(runs)));

        // Largest per-pixel alpha difference; assumes both images are the same size, as two
        // renders of one control are.
        auto maxDifference = [](const QImage& a, const QImage& b) {
            int worst = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    worst =
                        std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
            return worst;
        };
        c.dOffset = -4.5; // one whole period
        QVERIFY(maxDifference(start, pixels::render(c)) <= 2);
        // A shift of 1.3, not a multiple of 4.5, must move the dashes visibly.
        c.dOffset = -1.3;
        QVERIFY(maxDifference(start, pixels::render(c)) > 20);
    }

    // The corner curves are tighter than half the pen. Mitred joins between the pieces Qt
    // flattens them into stick out past the stroke's round outline; round joins paint a whole
    // disc where a dash runs from an edge into a curve, filling the gaps beside it. Checked over
    // one whole dash period, since the dashes that land on a corner change with the phase.
    void cornersStayRound_data() {
        QTest::addColumn<QSize>("control");
        QTest::newRow("worked example 272 x 260") << QSize(272, 260);
        QTest::newRow("worked example 60 x 40") << QSize(60, 40);
        QTest::newRow("pen 7.5") << QSize(150, 150);
    }
    void cornersStayRound() {
        // Distances to the frame's centre line are computed once, for the corner squares only,
        // then checked against 45 renders at offsets 66.0 down to 61.6: 4.5 units in 0.1 steps,
        // one whole dash period.
        QFETCH(QSize, control);
        FileDropControl c;
        c.resize(control);
        const double pen = FileDropControl::computeGeometry(QSizeF(control), QSizeF(600, 600)).pen;
        const double k = pen / 2.0;
        // For pen 10 reach is 25, giving 25 x 25 squares that hold each curve and the start of
        // both edges beside it.
        const int reach = int(std::ceil(2.5 * pen)); // corner squares that hold the curves
        QList<QPoint> cornerPixels;
        QList<double> distances;
        for (int y = 0; y < control.height(); ++y)
            for (int x = 0; x < control.width(); ++x)
                if ((x < reach || x >= control.width() - reach) &&
                    (y < reach || y >= control.height() - reach)) {
                    cornerPixels << QPoint(x, y);
                    distances << distanceToFrame(QSizeF(control), pen, QPointF(x + 0.5, y + 0.5));
                }
        for (int step = 0; step < 45; ++step) {
            c.dOffset = 66.0 - 0.1 * step;
            const QImage image = pixels::render(c);
            // A pixel whose centre lies more than half a pixel beyond the outline is wholly
            // outside it and must stay clear.
            for (qsizetype i = 0; i < cornerPixels.size(); ++i) {
                const QPoint at = cornerPixels[i];
                if (distances[i] > k + 0.5 && qAlpha(image.pixel(at)) > 0)
                    QFAIL(qPrintable(QString("spike at %1,%2 (phase %3)")
                                         .arg(at.x())
                                         .arg(at.y())
                                         .arg(c.dOffset)));
            }
            // Beside each corner the edges keep their gaps: some pixel of the centre line in the
            // last 6 units before each curve (more than one dash and gap) is clear.
            const int first = int(std::ceil(pen + k - 0.5)); // first pixel past a curve
            // For 272 x 260 with pen 10: first = ceil(14.5) = 15 and lastX = floor(256.5) = 256,
            // the pixels just clear of where the curves meet the top edge at 15 and 257.
            const int lastX = int(std::floor(control.width() - pen - k - 0.5));
            const int lastY = int(std::floor(control.height() - pen - k - 0.5));
            // The pixel rows and columns just inside each centre line: top and left are pen,
            // bottom and right the pixel before H - pen and W - pen, 249 and 261 for 272 x 260.
            const int top = int(pen), left = int(pen);
            const int bottom = int(control.height() - pen) - 1,
                      right = int(control.width() - pen) - 1;
            const QRect runs[8] = {QRect(first, top, 6, 1),    QRect(lastX - 5, top, 6, 1),
                                   QRect(first, bottom, 6, 1), QRect(lastX - 5, bottom, 6, 1),
                                   QRect(left, first, 1, 6),   QRect(left, lastY - 5, 1, 6),
                                   QRect(right, first, 1, 6),  QRect(right, lastY - 5, 1, 6)};
            // A run of 6 fully inked pixels would mean a join had filled the gap beside the
            // corner.
            for (const QRect& run : runs)
                QVERIFY2(pixels::count(image, pixels::ink, run) < run.width() * run.height(),
                         qPrintable(QString("no gap near a corner in %1,%2 %3x%4 (phase %5)")
                                        .arg(run.x())
                                        .arg(run.y())
                                        .arg(run.width())
                                        .arg(run.height())
                                        .arg(c.dOffset)));
        }
    }

    void caption() {
        FileDropControl c;
        c.resize(272, 260);
        const QImage without = pixels::render(c);
        c.Caption = "ABC";
        const QImage with = pixels::render(c);

        // The test measures the ascent at 13 points, the size it expects for the caption. Baseline
        // 212 is the box's bottom for 272 x 260, and inner skips the frame stroke, which covers up
        // to 15 and again from 256.
        QFont font = c.font();
        font.setPointSizeF(13);
        const double ascent = QFontMetricsF(font, &c).ascent();
        const double baseline = 48 + 164; // the box's bottom
        const QRect inner(16, 16, 240, 228);

        // Adding the caption is the only change, so red pixels inside the frame are the caption
        // alone. Its bottom sits on the baseline within a pixel, its top lies below baseline minus
        // ascent, and its centre is within 3 of 272 / 2 = 136.
        const QRect text = pixels::bounds(with, pixels::redInk, inner);
        QVERIFY(!text.isEmpty());
        QVERIFY2(std::abs(text.bottom() + 1 - baseline) <= 1,
                 qPrintable(QString::number(text.bottom())));
        QVERIFY2(text.top() > baseline - ascent - 1,
                 qPrintable(QString("top %1 ascent %2").arg(text.top()).arg(ascent)));
        QVERIFY2(std::abs((text.left() + text.right() + 1) / 2.0 - 136) <= 3,
                 "caption not centred");

        // The symbol moves into the part of the box above the caption and shrinks with it.
        const QRect symbolWithout = pixels::bounds(without, pixels::symbolInk);
        const QRect symbolWith = pixels::bounds(with, pixels::symbolInk);
        QVERIFY(symbolWith.top() >= 48);
        // The caption takes 1.4 ascents off the box's height, and the symbol shrinks in
        // proportion: its drop in height is about 1.4 * ascent * height / 164, within 3 pixels,
        // and it stays centred on 136.
        QVERIFY(symbolWith.bottom() < baseline - 1.4 * ascent);
        QVERIFY(symbolWith.bottom() < text.top());
        QVERIFY(std::abs((symbolWithout.height() - symbolWith.height()) -
                         1.4 * ascent * symbolWithout.height() / 164.0) <= 3);
        QVERIFY(std::abs((symbolWith.left() + symbolWith.right() + 1) / 2.0 - 136) <= 1);
    }

    // The rows pin the smallest box that still gets a symbol: 14 x 14 has pen 0.7 and a box of 14
    // - 3.5 = 10.5, while 12 x 12 has a box of 9. A caption takes its share off the box, so 272 x
    // 40 drops under the threshold and 272 x 24, a box of 24 - 6 = 18 before the caption, goes
    // below zero; the frame is drawn in every case.
    void whatIsDrawn_data() {
        QTest::addColumn<QSize>("control");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("symbol");
        QTest::newRow("no caption") << QSize(272, 260) << QString() << true;
        QTest::newRow("box of 10.5") << QSize(14, 14) << QString() << true;
        QTest::newRow("box under 10") << QSize(12, 12) << QString() << false;
        QTest::newRow("caption lowers the box under 10") << QSize(272, 40) << "ABC" << false;
        QTest::newRow("caption makes the box negative") << QSize(272, 24) << "ABC" << false;
    }
    void whatIsDrawn() {
        QFETCH(QSize, control);
        QFETCH(QString, caption);
        QFETCH(bool, symbol);
        FileDropControl c;
        c.resize(control);
        c.Caption = caption;
        const QImage image = pixels::render(c);
        const double pen = FileDropControl::computeGeometry(QSizeF(control), QSizeF(600, 600)).pen;
        int frame = 0;
        for (int y = 0; y < control.height(); ++y)
            for (int x = 0; x < control.width(); ++x)
                frame += onFrame(control, pen, x, y) && pixels::redInk(image.pixel(x, y)) ? 1 : 0;
        QVERIFY(frame > 0);
        if (!caption.isEmpty()) {
            // The caption is looked for in a 40-wide middle column with 4 rows trimmed at top and
            // bottom, past the thin frame edges at these sizes; more than 5 rows of red ink count
            // as text.
            const QRect middle(control.width() / 2 - 20, 0, 40, control.height());
            const QRect ink = pixels::bounds(image, pixels::redInk, middle.adjusted(0, 4, 0, -4));
            QVERIFY2(ink.height() > 5, "no caption");
        }
        // Whether symbol paint is present must match the row exactly.
        QCOMPARE(pixels::count(image, pixels::symbolInk) > 0, symbol);
    }

    void captionWiderThanControlIsCentred() {
        FileDropControl c;
        c.resize(60, 40);
        c.Caption = "A caption far wider than the control";
        const QImage image = pixels::render(c);
        // The frame leaves columns 0 and 59 empty; only the caption reaches them.
        QVERIFY(pixels::count(image, pixels::ink, QRect(0, 0, 1, 40)) > 0);
        QVERIFY(pixels::count(image, pixels::ink, QRect(59, 0, 1, 40)) > 0);
    }

    // Transparency t% is alpha (100 - t)%; colours follow the palette at each paint.
    void transparencies() {
        FileDropControl c;
        c.resize(272, 260);
        c.Caption = "ABC";
        // Expected alphas, each within one level: frame 38 light (255 * 0.15) and 51 dark (255 *
        // 0.20), caption 77 in both (255 * 0.30), symbol 33 light (255 * 0.13) and 51 dark.
        const QRect frameBand(20, 5, 232, 10);
        const QRect captionArea(20, 190, 232, 23);
        const QRect symbolArea(54, 48, 164, 130);
        for (bool dark : {false, true}) {
            useAppearance(dark);
            const QImage image = pixels::render(c); // the same control, repainted
            // The most opaque matching pixel in each area stands for that element's alpha.
            const QRgb frame = pixels::mostOpaque(image, pixels::ink, frameBand);
            const QRgb text = pixels::mostOpaque(image, pixels::ink, captionArea);
            const QRgb symbol = pixels::mostOpaque(image, pixels::symbolInk, symbolArea);
            QVERIFY(std::abs(qAlpha(frame) - (dark ? 51 : 38)) <= 1);
            QVERIFY(std::abs(qAlpha(text) - 77) <= 1);
            QVERIFY(std::abs(qAlpha(symbol) - (dark ? 51 : 33)) <= 1);
            const QColor textColour = dark ? kDarkText : kLightText;
            for (QRgb px : {frame, text}) {
                // Painted pixels are premultiplied, so the colour is unpremultiplied before
                // comparing: frame and caption must be the palette's text red within 4, with no
                // green.
                const QColor seen = QColor::fromRgba(qUnpremultiply(px));
                QVERIFY2(std::abs(seen.red() - textColour.red()) <= 4 && seen.green() == 0,
                         qPrintable(seen.name()));
            }
            // The symbol comes from the dark or light picture, which shows as a light colour on
            // the dark palette and a darker one on the light palette.
            const double lightness = QColor::fromRgba(qUnpremultiply(symbol)).lightnessF();
            QVERIFY2(dark ? lightness > 0.6 : lightness < 0.5,
                     qPrintable(QString::number(lightness)));
        }
    }

    // Open must come on the first show, when drops are already enabled. The handler's dOffset of
    // 66 survives, so nothing after Open resets the phase, and a second show emits nothing.
    void openComesOnceAfterDropsAreAccepted() {
        FileDropControl c;
        c.resize(100, 100);
        int opens = 0;
        connect(&c, &FileDropControl::Open, this, [&](FileDropControl* sender) {
            ++opens;
            QCOMPARE(sender, &c);
            QVERIFY(c.acceptDrops());
            sender->dOffset = 66.0;
        });
        QVERIFY(!c.acceptDrops());
        c.show();
        QCOMPARE(opens, 1);
        QCOMPARE(c.dOffset, 66.0);
        c.hide();
        c.show();
        QCOMPARE(opens, 1);
    }

    void marchingLowersTheOffsetEachTick() {
        // Each 30 ms repeating tick lowers dOffset by 1.3 while a drag is over the control. The
        // test's own timeout handler counts every tick, so three ticks give 66 - 3.9 = 62.1.
        OpenedControl c;
        c.dOffset = 66.0;
        QTimer* timer = marcher(c);
        QVERIFY(timer != nullptr);
        QCOMPARE(timer->interval(), 30);
        QVERIFY(!timer->isSingleShot());
        QVERIFY(!c.isMarching());
        int ticks = 0;
        connect(timer, &QTimer::timeout, this, [&] { ++ticks; });

        QVERIFY(sendDragEnter(c, *scripts()));
        QVERIFY(c.isMarching());
        QTRY_VERIFY(ticks >= 3);
        sendDragLeave(c);
        QVERIFY(!c.isMarching());
        QVERIFY(qFuzzyCompare(c.dOffset, 66.0 - 1.3 * ticks));

        // Stopped: the phase stays, and the next drag continues from it.
        const double reached = c.dOffset;
        // 100 ms is more than three intervals, so a tick would show if the timer still ran.
        QTest::qWait(100);
        QCOMPARE(c.dOffset, reached);
        QVERIFY(sendDragEnter(c, *scripts()));
        // ticks keeps counting across both drags, so the offset still equals 66 minus 1.3 per tick
        // in total.
        QTRY_VERIFY(ticks >= 5);
        sendDragLeave(c);
        QVERIFY(qFuzzyCompare(c.dOffset, 66.0 - 1.3 * ticks));
    }

    // A second drag enter while marching must reuse the one timer rather than add another child
    // timer.
    void twoEntersKeepOneRepeatingTimer() {
        OpenedControl c;
        int ticks = 0;
        connect(marcher(c), &QTimer::timeout, this, [&] { ++ticks; });
        QVERIFY(sendDragEnter(c, *scripts()));
        QVERIFY(sendDragEnter(c, *scripts()));
        QCOMPARE(c.findChildren<QTimer*>().size(), 1);
        QTRY_VERIFY(ticks >= 3);
        QVERIFY(c.isMarching());
        sendDragLeave(c);
        QVERIFY(!c.isMarching());
    }

    // Each of the three ending events is tried while marching and after StopMarching; only a drop
    // emits DropObject, and only a mouse exit emits MouseExit.
    void eventsStopTheMarching_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("marching");
        QTest::addColumn<int>("drops");
        QTest::addColumn<int>("exits");
        for (bool marching : {true, false}) {
            const char* state = marching ? "while marching" : "while idle";
            QTest::addRow("drag leave %s", state) << "leave" << marching << 0 << 0;
            QTest::addRow("drop %s", state) << "drop" << marching << 1 << 0;
            QTest::addRow("mouse exit %s", state) << "exit" << marching << 0 << 1;
        }
    }
    void eventsStopTheMarching() {
        QFETCH(QString, event);
        QFETCH(bool, marching);
        QFETCH(int, drops);
        QFETCH(int, exits);
        OpenedControl c;
        QSignalSpy dropSpy(&c, &FileDropControl::DropObject);
        QSignalSpy exitSpy(&c, &FileDropControl::MouseExit);
        // Qt hands a drop or a drag leave only to the widget that took the drag's entry.
        QVERIFY(sendDragEnter(c, *scripts()));
        // Idle rows stop the marching first, so each event must also be harmless when nothing is
        // marching.
        if (!marching)
            c.StopMarching();
        if (event == "leave")
            sendDragLeave(c);
        else if (event == "drop")
            QVERIFY(sendDrop(c, *scripts()));
        else
            sendMouseExit(c);
        QVERIFY(!c.isMarching());
        QCOMPARE(dropSpy.size(), drops);
        QCOMPARE(exitSpy.size(), exits);
        // MouseExit carries the control itself as its first argument.
        if (exits == 1)
            QCOMPARE(exitSpy[0][0].value<FileDropControl*>(), &c);
    }

    // DropObject must arrive after the marching has stopped. It carries only the local-file paths,
    // in their order, with the https address left out and the folder path kept with its space. Its
    // drop action is the one the event was answered with, which is not IgnoreAction.
    void hostSeesTheDropAfterTheMarchingStopped() {
        OpenedControl c;
        QVERIFY(sendDragEnter(c, *scripts()));
        QVERIFY(c.isMarching());
        int calls = 0;
        QStringList files;
        qint64 action = -1;
        connect(&c, &FileDropControl::DropObject, this,
                [&](FileDropControl* sender, const QStringList& dropped, qint64 dropAction) {
                    ++calls;
                    QCOMPARE(sender, &c);
                    QVERIFY(!sender->isMarching());
                    files = dropped;
                    action = dropAction;
                });
        const auto mime =
            mimeWithUrls({QUrl::fromLocalFile("/tmp/b.ass"), QUrl("https://example.org/x.ass"),
                          QUrl::fromLocalFile("/tmp/a folder")});
        Qt::DropAction eventAction = Qt::IgnoreAction;
        QVERIFY(sendDrop(c, *mime, &eventAction));
        QCOMPARE(calls, 1);
        QCOMPARE(files, QStringList({"/tmp/b.ass", "/tmp/a folder"}));
        QCOMPARE(action, qint64(eventAction));
        QVERIFY(action != qint64(Qt::IgnoreAction));
    }

    // A file manager moves the files when the drop answers "move"; the drop area only reads
    // them, so every stage of the drag answers "copy", whatever the source proposes.
    void everyDropIsTakenAsACopy_data() {
        // Qt derives the proposed action from the modifiers: Control gives copy, Shift move, both
        // link. The rows check that mapping before sending.
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Qt::DropAction>("proposed");
        QTest::newRow("copy proposed")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << Qt::CopyAction;
        QTest::newRow("move proposed (Shift held)")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::MoveAction;
        QTest::newRow("link proposed")
            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << Qt::LinkAction;
    }
    void everyDropIsTakenAsACopy() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Qt::DropAction, proposed);
        // All three actions are offered, so the source would allow any of them; enter, move and
        // drop must each still come back accepted as a copy.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        OpenedControl c;
        QSignalSpy dropSpy(&c, &FileDropControl::DropObject);
        // This mime data outlives all three events, which point at it.
        const auto mime = scripts();

        QDragEnterEvent enter(QPoint(5, 5), offered, mime.get(), Qt::LeftButton, modifiers);
        QCOMPARE(enter.proposedAction(), proposed);
        QApplication::sendEvent(&c, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);

        QDragMoveEvent move(QPoint(6, 6), offered, mime.get(), Qt::LeftButton, modifiers);
        QCOMPARE(move.proposedAction(), proposed);
        QApplication::sendEvent(&c, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);

        QDropEvent drop(QPointF(6, 6), offered, mime.get(), Qt::LeftButton, modifiers);
        QCOMPARE(drop.proposedAction(), proposed);
        QApplication::sendEvent(&c, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCOMPARE(dropSpy.size(), 1);
        // The action handed to DropObject is the copy, not the proposed action.
        QCOMPARE(dropSpy[0][2].value<qint64>(), qint64(Qt::CopyAction));
        QVERIFY(!c.isMarching());
    }

    void dragsWithoutFilesAreRefused_data() {
        QTest::addColumn<QString>("kind");
        // Plain text holding a path, a web address and an empty mime object carry no local file.
        QTest::newRow("text") << "text";
        QTest::newRow("web address") << "url";
        QTest::newRow("nothing") << "empty";
    }
    void dragsWithoutFilesAreRefused() {
        QFETCH(QString, kind);
        auto mime = std::make_unique<QMimeData>();
        if (kind == "text")
            mime->setText("/tmp/one.ass");
        else if (kind == "url")
            mime->setUrls({QUrl("https://example.org/one.ass")});
        OpenedControl c;
        QSignalSpy dropSpy(&c, &FileDropControl::DropObject);
        QVERIFY(!sendDragEnter(c, *mime));
        QVERIFY(!c.isMarching());

        // Where Qt delivers its drop anyway, it is refused and reaches no host, but the drag
        // is over all the same: the marching stops.
        QVERIFY(sendDragEnter(c, *scripts()));
        QVERIFY(c.isMarching());
        // The non-file drop is refused, yet it still ends the marching, with no DropObject.
        QVERIFY(!sendDrop(c, *mime));
        QVERIFY(!c.isMarching());
        QCOMPARE(dropSpy.size(), 0);
    }
};

// Runs the missing-picture suite on its own with the given command line; QTest::qExec returns 0
// when every test passes.
int runMissingPictureTests(int argc, char** argv) {
    TestMissingPicture tests;
    return QTest::qExec(&tests, argc, argv);
}

// Runs the main suite the same way, separately from the suite that unregisters the pictures.
int runFileDropControlTests(int argc, char** argv) {
    TestFileDropControl tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_file_drop_control.moc"
