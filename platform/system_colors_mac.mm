// The label colours and the contrast flag from Cocoa itself. Built only on macOS.
#include "platform/system_colors.h"

#import <AppKit/AppKit.h>

#include <algorithm>
#include <cmath>

namespace {

quint8 byteOf(CGFloat component) {
    return quint8(std::clamp(int(std::trunc(component * 255.0)), 0, 255));
}

// Dynamic system colours resolve against the drawing appearance: read them under the
// application's effective appearance (light or dark), in the calibrated RGB space.
ColorValue colorValue(NSColor* color) {
    __block ColorValue value;
    void (^read)(void) = ^{
      NSColor* rgb = [color colorUsingColorSpace:[NSColorSpace genericRGBColorSpace]];
      if (rgb == nil)
          return;
      value.red = byteOf(rgb.redComponent);
      value.green = byteOf(rgb.greenComponent);
      value.blue = byteOf(rgb.blueComponent);
      value.transparency = quint8(255 - byteOf(rgb.alphaComponent));
    };
    @autoreleasepool {
        if (@available(macOS 11.0, *)) {
            [NSApp.effectiveAppearance performAsCurrentDrawingAppearance:read];
        } else if (@available(macOS 10.14, *)) {
            NSAppearance* saved = NSAppearance.currentAppearance;
            NSAppearance.currentAppearance = NSApp.effectiveAppearance;
            read();
            NSAppearance.currentAppearance = saved;
        } else {
            read(); // before 10.14 there is only the light appearance
        }
    }
    return value;
}

} // namespace

namespace SystemColors {

ColorValue LabelColor() {
    return colorValue(NSColor.labelColor);
}

ColorValue SecondaryLabelColor() {
    return colorValue(NSColor.secondaryLabelColor);
}

ColorValue TertiaryLabelColor() {
    return colorValue(NSColor.tertiaryLabelColor);
}

bool AccessibilityDisplayShouldIncreaseContrast() {
    @autoreleasepool {
        return NSWorkspace.sharedWorkspace.accessibilityDisplayShouldIncreaseContrast;
    }
}

} // namespace SystemColors
