#pragma once
// What a failing paint reports: the widget is painted twice, as a window repaints, with the
// report replaced meanwhile. Each report comes with whether a painter was active when it ran.
// The caller puts its own report back afterwards.

#include "platform/guard.h"

#include <QImage>
#include <QList>
#include <QTest>
#include <QWidget>

namespace TestSupport {

struct PaintReport {
    ErrorReport report;
    bool duringPaint;
};

inline QList<PaintReport> reportsOfTwoPaints(QWidget& widget) {
    bool painting = false;
    QList<PaintReport> reports;
    setUnhandledErrorReport([&](const ErrorReport& report) { reports.append({report, painting}); });
    QImage image(widget.size(), QImage::Format_ARGB32);
    for (int i = 0; i < 2; ++i) {
        painting = true;
        widget.render(&image);
        painting = false;
    }
    // None at all shows in the caller's checks.
    (void)QTest::qWaitFor([&] { return !reports.isEmpty(); });
    // Room for a second report, which must not come.
    QTest::qWait(50);
    setUnhandledErrorReport(UnhandledErrorReport());
    return reports;
}

} // namespace TestSupport
