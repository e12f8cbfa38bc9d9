// GLib's headers clash with Qt's signals keyword: this file includes no Qt header.
#include "tests/support/gnome_contrast.h"

#include <gio/gio.h>

#include <cstdlib>

void useMemorySettingsBackend() {
    setenv("GSETTINGS_BACKEND", "memory", 1);
}

void setGnomeHighContrast(bool on) {
    GSettings* settings = g_settings_new("org.gnome.desktop.a11y.interface");
    g_settings_set_boolean(settings, "high-contrast", on ? TRUE : FALSE);
    g_settings_sync();
    g_object_unref(settings);
}
