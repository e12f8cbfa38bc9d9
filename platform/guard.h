#pragma once
// Exceptions must never cross Qt's event loop. Every entry point that Qt calls and that can
// fail runs its body through Guarded, which hands any escaping error to the one
// unhandled-error report; the application keeps running.

#include <QString>

#include <functional>

using UnhandledErrorReport = std::function<void(const QString& context, const QString& message)>;

// Runs fn. A RuntimeException is reported with its Message (or "error N" when it has none), any
// other std::exception with what(), anything else as "unknown error". Nothing escapes.
void Guarded(const QString& context, const std::function<void()>& fn);

// Replaces the report; an empty function restores the default one. The default writes one
// line to stderr and, when a QApplication with a real display runs, shows a modal critical
// message naming what failed and why.
void setUnhandledErrorReport(UnhandledErrorReport report);

void reportUnhandledError(const QString& context, const QString& message);
