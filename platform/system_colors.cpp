#include "platform/system_colors.h"

#include "platform/appearance.h"

#include <algorithm>
#include <cmath>

#ifndef Q_OS_MACOS
#include <dlfcn.h>
#endif

ColorValue ColorValue::fromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    const auto byte = [](float component) {
        return quint8(std::clamp(int(std::trunc(component * 255.0f)), 0, 255));
    };
    return {byte(rgb.redF()), byte(rgb.greenF()), byte(rgb.blueF()),
            quint8(255 - byte(rgb.alphaF()))};
}

QColor ColorValue::toColor() const {
    return QColor(red, green, blue, 255 - transparency);
}

quint32 ColorValue::value() const {
    return (quint32(transparency) << 24) | (quint32(red) << 16) | (quint32(green) << 8) | blue;
}

#ifndef Q_OS_MACOS
namespace {

// The label roles are the text colour at falling opacities, as macOS and the big Linux desktops
// draw them.
ColorValue labelColor(float lightAlpha, float darkAlpha) {
    QColor color = Color::TextColor();
    color.setAlphaF(Color::IsDarkMode() ? darkAlpha : lightAlpha);
    return ColorValue::fromColor(color);
}

constexpr char kSchema[] = "org.gnome.desktop.a11y.interface";
constexpr char kKey[] = "high-contrast";

} // namespace

namespace SystemColors {

ColorValue LabelColor() {
    return labelColor(0.85f, 0.85f);
}
ColorValue SecondaryLabelColor() {
    return labelColor(0.50f, 0.55f);
}
ColorValue TertiaryLabelColor() {
    return labelColor(0.26f, 0.25f);
}

// GNOME keeps the switch in GSettings. GIO is loaded when present rather than linked, so the
// program needs no GLib development files and runs where GIO is missing (the answer is then false).
bool AccessibilityDisplayShouldIncreaseContrast() {
    struct Gio {
        using SourceDefault = void* (*)();
        using SourceLookup = void* (*)(void*, const char*, int);
        using SchemaHasKey = int (*)(void*, const char*);
        using SchemaUnref = void (*)(void*);
        using SettingsNew = void* (*)(const char*);
        using GetBoolean = int (*)(void*, const char*);

        void* settings = nullptr;
        GetBoolean getBoolean = nullptr;

        Gio() {
            void* lib = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
            if (lib == nullptr)
                return;
            const auto sourceDefault =
                reinterpret_cast<SourceDefault>(dlsym(lib, "g_settings_schema_source_get_default"));
            const auto lookup =
                reinterpret_cast<SourceLookup>(dlsym(lib, "g_settings_schema_source_lookup"));
            const auto hasKey =
                reinterpret_cast<SchemaHasKey>(dlsym(lib, "g_settings_schema_has_key"));
            const auto unref = reinterpret_cast<SchemaUnref>(dlsym(lib, "g_settings_schema_unref"));
            const auto settingsNew = reinterpret_cast<SettingsNew>(dlsym(lib, "g_settings_new"));
            getBoolean = reinterpret_cast<GetBoolean>(dlsym(lib, "g_settings_get_boolean"));
            if (!sourceDefault || !lookup || !hasKey || !unref || !settingsNew || !getBoolean)
                return;
            // g_settings_new aborts the process for a schema that is not installed: ask first.
            void* source = sourceDefault();
            void* schema = source ? lookup(source, kSchema, 1) : nullptr;
            if (schema == nullptr)
                return;
            const bool usable = hasKey(schema, kKey) != 0;
            unref(schema);
            if (usable)
                settings = settingsNew(kSchema);
        }
    };
    static const Gio gio;
    return gio.settings != nullptr && gio.getBoolean(gio.settings, kKey) != 0;
}

} // namespace SystemColors
#endif
