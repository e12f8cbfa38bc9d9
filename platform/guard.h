#pragma once
// Exceptions must never cross Qt's event loop. Every entry point that Qt calls and that can
// fail runs its body through Guarded, which hands any escaping error to the one
// unhandled-error report; the application keeps running.

#include <QString>

#include <concepts>
#include <functional>

// One failure as the user is told of it.
struct ErrorReport {
    QString context;     // the guarded step ("Starting Ombrel")
    QString heading;     // what failed, in the user's words
    QString file;        // the file concerned; may be empty
    QString consequence; // what happens next; may be empty
    QString message;     // the error's own message

    // The text under the heading: the file, what happens next and the message, in that order,
    // each a paragraph of its own, empty parts left out; the file also when the message names it.
    QString details() const;
};

using UnhandledErrorReport = std::function<void(const ErrorReport& report)>;

// Runs fn. A RuntimeException is reported with its Message (or "error N" when it has none) and
// the Heading, File and Consequence it carries; the heading defaults to "<context> failed.". Any
// other std::exception is reported with what(), anything else as "unknown error". Nothing
// escapes.
void Guarded(const QString& context, const std::function<void()>& fn);

// The same for a paint handler: the report waits until control is back in the event loop, so
// that no modal box opens while a QPainter is active on the widget. A paint repeats, and so does
// its failure: each distinct failure (step and message) is reported once.
void GuardedPaint(const QString& context, const std::function<void()>& fn);

// Replaces the report; an empty function restores the default one. The default writes one
// line to stderr and, when a QApplication with a real display runs, shows a modal critical
// message: the heading, then details().
void setUnhandledErrorReport(UnhandledErrorReport report);

// The same for a report that needs only the guarded step and the error's message.
template <typename Fn>
requires std::invocable<Fn&, const QString&, const QString&>
void setUnhandledErrorReport(Fn report) {
    setUnhandledErrorReport(UnhandledErrorReport(
        [report](const ErrorReport& r) mutable { report(r.context, r.message); }));
}

void reportUnhandledError(const ErrorReport& report);
// A report of the step and a message alone, under the heading "<context> failed.".
void reportUnhandledError(const QString& context, const QString& message);
