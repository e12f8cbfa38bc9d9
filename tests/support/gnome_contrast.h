#pragma once
// Sets GNOME's high-contrast switch (org.gnome.desktop.a11y.interface high-contrast) through
// GIO, as the desktop's settings panel does. Tests run it with GSETTINGS_BACKEND=memory, so the
// user's real setting is never touched.

// Sets the process-wide memory backend; call before anything in the process uses GSettings.
void useMemorySettingsBackend();
void setGnomeHighContrast(bool on);
