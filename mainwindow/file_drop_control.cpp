#include "mainwindow/file_drop_control.h"

#include "platform/appearance.h"
#include "platform/guard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

namespace {

constexpr int kMarchPeriodMs = 30;
constexpr double kMarchStep = 1.3;
constexpr double kMaxBox = 164.0;
constexpr double kCaptionPointSize = 13.0;

// Transparency per cent, as the drawing code is written; Qt wants opacity.
constexpr double opacityOf(int transparency) {
    return (100 - transparency) / 100.0;
}

// When a symbol is missing the frame should still look the same, so size it as if the
// picture had the artwork's size.
const QSizeF kArtworkSize(600.0, 600.0);

// Local file paths of a drag, in drag order; everything else it carries is ignored.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// The files are only ever read, so the source must never take a drop for a move (Shift held)
// and delete its originals: whatever it proposes, the answer is a copy.
void acceptAsCopy(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

QImage loadPicture(const QString& resource, std::optional<QImage>& cache) {
    if (!cache) {
        QImage picture(resource);
        if (picture.isNull())
            return picture;
        cache = std::move(picture);
    }
    return *cache;
}

} // namespace

FileDropControl::FileDropControl(QWidget* parent) : QWidget(parent), mtmrMarcher(new QTimer(this)) {
    mtmrMarcher->setObjectName(QStringLiteral("mtmrMarcher"));
    mtmrMarcher->setInterval(kMarchPeriodMs);
    mtmrMarcher->setSingleShot(false);
    connect(mtmrMarcher, &QTimer::timeout, this, &FileDropControl::MarchHandler);
}

FileDropControl::~FileDropControl() {
    // No tick may reach a half-destroyed control.
    mtmrMarcher->stop();
    disconnect(mtmrMarcher, nullptr, this, nullptr);
}

void FileDropControl::StartMarching() {
    if (!mtmrMarcher->isActive())
        mtmrMarcher->start();
}

void FileDropControl::StopMarching() {
    mtmrMarcher->stop();
}

bool FileDropControl::isMarching() const {
    return mtmrMarcher->isActive();
}

void FileDropControl::MarchHandler() {
    dOffset = dOffset - kMarchStep;
    update();
}

QImage FileDropControl::drop_dark() {
    static std::optional<QImage> cache;
    return loadPicture(QStringLiteral(":/drop_dark.png"), cache);
}

QImage FileDropControl::drop_light() {
    static std::optional<QImage> cache;
    return loadPicture(QStringLiteral(":/drop_light.png"), cache);
}

QImage FileDropControl::ResizeImageToFit(const QImage& p, int w, int h, qreal devicePixelRatio) {
    if (p.isNull())
        return {};
    const double s = std::min(double(h) / p.height(), double(w) / p.width());
    const int width = int(std::trunc(p.width() * s));
    const int height = int(std::trunc(p.height() * s));
    if (width < 1 || height < 1)
        return {};
    QImage q(int(std::round(width * devicePixelRatio)), int(std::round(height * devicePixelRatio)),
             QImage::Format_ARGB32_Premultiplied);
    q.fill(Qt::transparent);
    {
        QPainter painter(&q);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(q.rect()), p, QRectF(p.rect()));
    }
    q.setDevicePixelRatio(devicePixelRatio);
    return q;
}

FileDropControl::Geometry FileDropControl::computeGeometry(QSizeF control, QSizeF picture) {
    Geometry g;
    g.scale = std::min(control.height() / picture.height(), control.width() / picture.width());
    g.pen = std::min(30.0 * g.scale, 10.0);
    g.inset = 5.0 * g.pen;
    const double height = std::min(control.height() - g.inset, kMaxBox);
    const double width = std::min(control.width() - g.inset, kMaxBox);
    g.box =
        QRectF((control.width() - width) / 2.0, (control.height() - height) / 2.0, width, height);
    return g;
}

void FileDropControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mbOpened)
        return;
    mbOpened = true;
    Guarded(QStringLiteral("Opening the drop area"), [this] {
        setAcceptDrops(true);
        emit Open(this);
    });
}

void FileDropControl::dragEnterEvent(QDragEnterEvent* event) {
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    StartMarching();
    acceptAsCopy(event);
}

void FileDropControl::dragMoveEvent(QDragMoveEvent* event) {
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
}

void FileDropControl::dragLeaveEvent(QDragLeaveEvent* event) {
    StopMarching();
    event->accept();
}

void FileDropControl::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        event->ignore();
    else
        acceptAsCopy(event);
    const auto action = static_cast<qint64>(event->dropAction());
    Guarded(QStringLiteral("Dropping files"), [&] {
        StopMarching();
        if (!files.isEmpty())
            emit DropObject(this, files, action);
    });
}

void FileDropControl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    Guarded(QStringLiteral("Leaving the drop area"), [this] {
        StopMarching();
        emit MouseExit(this);
    });
}

// Not guarded: nothing here throws, and a modal report from inside a paint would re-enter it.
void FileDropControl::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);

    mbDark = Color::IsDarkMode();
    const QImage p = mbDark ? drop_dark() : drop_light();
    const Geometry geometry =
        computeGeometry(QSizeF(size()), p.isNull() ? kArtworkSize : QSizeF(p.size()));
    QRectF box = geometry.box; // the caption may lower it before the symbol reads it

    DrawBorder(g, geometry.pen);
    DrawCaption(g, box);
    if (!p.isNull())
        DrawSymbol(g, box, p);
}

void FileDropControl::DrawBorder(QPainter& g, double pen) {
    const double k = pen / 2.0;
    const double L = pen;
    const double T = pen;
    const double R = width() - pen;
    const double B = height() - pen;

    QPainterPath path;
    path.moveTo(L + k, T);
    path.lineTo(R - k, T);
    path.cubicTo(R - k, T, R, T, R, T + k);
    path.lineTo(R, B - k);
    path.cubicTo(R, B - k, R, B, R - k, B);
    path.lineTo(L + k, B);
    path.cubicTo(L + k, B, L, B, L, B - k);
    path.lineTo(L, T + k);
    path.cubicTo(L, T + k, L, T, L + k, T);

    // Flat caps: with Qt's default square caps every 2-unit dash would grow by a pen width
    // and the thick frame would turn solid. Bevel joins: the corner curves are tighter than half
    // the pen, so mitres between the pieces Qt flattens them into poke out of the round corner,
    // and round joins paint a whole disc where a dash runs from an edge into a curve.
    QPen stroke(Color::TextColor(), pen, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    if (pen > 0.0) {
        // Qt measures dash lengths and the phase in pen widths, not in drawing units.
        stroke.setDashPattern({2.0 / pen, 2.5 / pen});
        stroke.setDashOffset(dOffset / pen);
    }
    g.setOpacity(opacityOf(mbDark ? 80 : 85));
    g.strokePath(path, stroke);
}

void FileDropControl::DrawCaption(QPainter& g, QRectF& box) {
    if (Caption.isEmpty())
        return;
    QFont captionFont = font();
    captionFont.setPointSizeF(kCaptionPointSize);
    g.setFont(captionFont);
    const QFontMetricsF metrics(g.font(), g.device());
    const double x = (width() - metrics.horizontalAdvance(Caption)) / 2.0;

    g.setPen(Color::TextColor());
    g.setOpacity(opacityOf(70));
    g.drawText(QPointF(x, box.top() + box.height()), Caption);

    box.setHeight(box.height() - 1.4 * metrics.ascent());
}

void FileDropControl::DrawSymbol(QPainter& g, const QRectF& box, const QImage& p) {
    if (box.width() < 10.0 || box.height() < 10.0)
        return;
    QImage picture = p;
    if (p.width() > box.width() || p.height() > box.height()) {
        // Made at the device's pixel density so the symbol stays sharp on 2x displays.
        picture = ResizeImageToFit(p, int(std::trunc(box.width())), int(std::trunc(box.height())),
                                   g.device()->devicePixelRatioF());
    }
    const QSizeF size = picture.deviceIndependentSize();
    const double x = (width() - size.width()) / 2.0;
    const double y = box.top() + (box.height() - size.height()) / 2.0;

    g.setOpacity(opacityOf(mbDark ? 80 : 87));
    g.drawImage(QPointF(x, y), picture);
}
