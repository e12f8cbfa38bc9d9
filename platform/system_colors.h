#pragma once
// The system's semantic label colours and its increased-contrast setting. On macOS they come
// from Cocoa; elsewhere they are derived from the application palette the way a native desktop
// derives them, so the About text and the update window's frame look the same everywhere.

#include <QColor>
#include <QtGlobal>

// A colour as the windows store and compare it: red, green and blue, and a transparency byte
// (0 opaque, 255 invisible).
struct ColorValue {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    quint8 transparency = 0;

    // Components times 255, truncated; transparency 255 minus 255 times alpha, truncated.
    static ColorValue fromColor(const QColor& color);
    QColor toColor() const;
    // Transparency in bits 24-31, then red, green and blue.
    quint32 value() const;

    friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

namespace SystemColors {

// Read for the appearance in force at the moment of asking.
ColorValue LabelColor();
ColorValue SecondaryLabelColor();
ColorValue TertiaryLabelColor();

// True exactly when the user has asked the desktop for increased contrast; read anew each call.
bool AccessibilityDisplayShouldIncreaseContrast();

} // namespace SystemColors
