/*
 * A function-local static holds the icon once it has loaded.
 */
#include "platform/pictures.h"

#include <optional>

QImage imgIcon64() {
    static std::optional<QImage> cache;
    if (!cache) {
        QImage picture(QStringLiteral(":/imgIcon64@2x.png"));
        if (picture.isNull())
            return picture;
        // A ratio of 2 makes the 128-pixel image lay out as 64 points.
        picture.setDevicePixelRatio(2.0);
        cache = std::move(picture);
    }
    return *cache;
}
