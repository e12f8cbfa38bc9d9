#pragma once
// The title-bar buttons a window asks for: every one of an ordinary window but full screen. The
// flags are what macOS builds its buttons from, and it adds full screen whenever they are not
// customised, so they are checked on any platform.

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace TestSupport {

inline void addWindowButtonRows() {
    QTest::addColumn<Qt::WindowType>("hint");
    QTest::addColumn<bool>("wanted");
    QTest::newRow("close") << Qt::WindowCloseButtonHint << true;
    QTest::newRow("minimise") << Qt::WindowMinimizeButtonHint << true;
    QTest::newRow("maximise") << Qt::WindowMaximizeButtonHint << true;
    QTest::newRow("title") << Qt::WindowTitleHint << true;
    // Without it Qt sets the default buttons, full screen among them on macOS.
    QTest::newRow("customised") << Qt::CustomizeWindowHint << true;
    QTest::newRow("full screen") << Qt::WindowFullscreenButtonHint << false;
    QTest::newRow("stays on top") << Qt::WindowStaysOnTopHint << false;
    QTest::newRow("frameless") << Qt::FramelessWindowHint << false;
}

// window: shown. On the widget and on its native window alike.
inline void checkWindowButton(QWidget& window, Qt::WindowType hint, bool wanted) {
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowType(), Qt::Window);
    QCOMPARE(window.windowFlags().testFlag(hint), wanted);
    QVERIFY(window.windowHandle());
    QCOMPARE(window.windowHandle()->flags().testFlag(hint), wanted);
}

} // namespace TestSupport
