#pragma once
// Pixel helpers for checking where a paint landed. Images are ARGB32 premultiplied.

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

namespace pixels {

// The widget's own paint only: no window background behind it.
inline QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

using Predicate = std::function<bool(QRgb)>;

inline bool ink(QRgb px) {
    return qAlpha(px) > 0;
}

// Tests paint frame and caption in a pure red text colour, so any green or blue comes from
// the symbol picture.
inline bool symbolInk(QRgb px) {
    return qGreen(px) > 0 || qBlue(px) > 0;
}

// Frame or caption. The symbols' colours never have less blue than red, so even their
// faintest edge pixels do not pass for red.
inline bool redInk(QRgb px) {
    return qRed(px) > 0 && qGreen(px) == 0 && qBlue(px) == 0;
}

// Bounding rectangle of the matching pixels inside area (empty when none).
inline QRect bounds(const QImage& image, const Predicate& match, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
    return found;
}

inline int count(const QImage& image, const Predicate& match, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The most opaque matching pixel inside area (0 when none).
inline QRgb mostOpaque(const QImage& image, const Predicate& match, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    QRgb best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (match(px) && qAlpha(px) > qAlpha(best))
                best = px;
        }
    return best;
}

} // namespace pixels
