#pragma once
// Pictures of the application's resources, loaded by name on first use and kept for the process.
// A load that gives no picture caches nothing, so the next use tries again.

#include <QImage>

// The application icon, 64 by 64 points (drawn from 128 pixels on high-density screens).
QImage imgIcon64();
