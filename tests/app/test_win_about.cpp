// The About window: one at a time, its layout, the styled About text in both appearances, the
// rebuild on an appearance change, the text inset and File > Close.

#include "app/app.h"
#include "app/globals.h"
#include "app/win_about.h"
#include "mainwindow/menu_handlers.h"
#include "mainwindow/win_drop_files.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/system_colors.h"
#include "tests/support/paint_reports.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QtTest>

namespace {

// Fixed palettes keep the tests apart from the desktop's; in dark, base 0x2b and text 0xdd differ
// in lightness by about 0.7, in light black on white by 1.
QPalette paletteFor(bool dark) {
    QPalette palette;
    const QColor window = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xec, 0xec, 0xec);
    const QColor text = dark ? QColor(0xdd, 0xdd, 0xdd) : QColor(Qt::black);
    const QColor base = dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(Qt::white);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    return palette;
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Counts and passes the event on: the base filter returns false, so the widget still paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Hidden About windows count too, unlike in mainWindows; a closed one stays in the list until it
// is deleted.
QList<winAbout*> aboutWindows() {
    QList<winAbout*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* about = qobject_cast<winAbout*>(w))
            list << about;
    return list;
}

QList<winDropFiles*> mainWindows() {
    QList<winDropFiles*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<winDropFiles*>(w); d && d->isVisible())
            list << d;
    return list;
}

// Looked up by object name, the same name the layout table uses.
QTextEdit* credits(const winAbout* about) {
    return about->findChild<QTextEdit*>(QStringLiteral("txtCredits"));
}

// The About text's lines: text, point size, bold, secondary label colour. Empty lines carry no
// characters whose look could be checked.
struct Line {
    QString text;
    qreal pointSize = 0;
    bool bold = false;
    bool secondary = false;
};

// Built once, on first call. Empty rows leave size, bold and colour unset, because checkAboutText
// finds no fragments in an empty block to compare them with.
const QList<Line>& expectedLines() {
    static const QList<Line> lines = {
        {"A small utility for converting SubStationAlpha subtitles to SRT format.", 11, false,
         false},
        {""},
        {"Created by:", 11, true, false},
        {"    The Ombrel developers", 11, false, false},
        {""},
        {""},
        {"Third Party Acknowledgements", 9, true, true},
        {""},
        {"Qt - the cross-platform application framework", 8, false, true},
        {"<https://www.qt.io/>", 8, false, true},
        {""},
        {"All marks and names are the property of their respective owners.", 8, false, true},
    };
    return lines;
}

// Checks the area's text line by line against the table, in the label colours of now.
void checkAboutText(const QTextEdit* area) {
    QStringList expected;
    for (const Line& line : expectedLines())
        expected << line.text;
    // The joined lines get one more line feed, since the About text ends with one.
    QCOMPARE(area->toPlainText(), expected.join('\n') + '\n');

    // Read at each call, so after a palette change the expected colours follow the new appearance.
    const QColor primary = SystemColors::LabelColor().toColor();
    const QColor secondary = SystemColors::SecondaryLabelColor().toColor();
    // Two equal colours would let a fragment in the wrong one pass unnoticed.
    QVERIFY(primary != secondary);
    QTextBlock block = area->document()->firstBlock();
    for (const Line& line : expectedLines()) {
        QVERIFY(block.isValid());
        QCOMPARE(block.text(), line.text);
        // Every fragment of a block is checked, so a line made of several fragments must be styled
        // alike throughout.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QByteArray where = line.text.toUtf8();
            // where names the line in the failure message.
            QVERIFY2(format.fontPointSize() == line.pointSize, where);
            QVERIFY2((format.fontWeight() == QFont::Bold) == line.bold, where);
            QVERIFY2(format.foreground().color() == (line.secondary ? secondary : primary), where);
        }
        block = block.next();
    }
    // The final line feed leaves one empty block and nothing after it.
    QVERIFY(block.isValid() && block.text().isEmpty());
    QVERIFY(!block.next().isValid());
}

// An About window whose icon cannot be painted.
class FailingIconAbout : public winAbout {
public:
    // Throws at every paint, so a repeated paint meets the same failure and must not add a second
    // report.
    void cvsIcon_Paint(IconCanvas*, QPainter*, const QRegion&) override {
        throw NilObjectException("no label colour");
    }
};

} // namespace

class TestWinAbout : public QObject {
    Q_OBJECT
private:
    QStringList mReports;
    QFont mDefaultFont;

    // Null unless the action succeeds and exactly one About window exists, so a duplicate window
    // fails the caller's QVERIFY.
    static winAbout* showAbout() {
        if (!App::instance()->HelpAbout_Action())
            return nullptr;
        const QList<winAbout*> open = aboutWindows();
        return open.size() == 1 ? open.first() : nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(App::instance());
        // Kept so that cleanup can undo the fonts that fitsEveryFont sets.
        mDefaultFont = QApplication::font();
        QApplication::setQuitOnLastWindowClosed(false);
        // Reports are collected, not shown; cleanup fails any test that leaves one.
        setUnhandledErrorReport(
            [this](const QString&, const QString& message) { mReports << message; });
    }
    void init() {
        mReports.clear();
        // Each test starts in the light palette, whatever the previous one set.
        QApplication::setPalette(paletteFor(false));
    }
    void cleanup() {
        // Closing may delete only later; the waits let every window go before the next test counts
        // them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<winAbout*>(w) || qobject_cast<winDropFiles*>(w))
                w->close();
        QTRY_VERIFY(aboutWindows().isEmpty());
        QTRY_VERIFY(mainWindows().isEmpty());
        QApplication::setFont(mDefaultFont);
        QVERIFY2(mReports.isEmpty(), qPrintable(mReports.join('\n')));
    }

    void helpAboutIsBoundAndEnabled() {
        QVERIFY(MenuHandlers::application().names().contains("HelpAbout"));
        QVERIFY(wouldHandleMenuItem("HelpAbout"));
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        winDropFiles* main = mainWindows().first();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // Found by object name on the main window's own action, which has to be enabled before it
        // is triggered.
        auto* about = main->findChild<QAction*>(QStringLiteral("HelpAbout"));
        QVERIFY(about);
        QVERIFY(about->isEnabled());
        about->trigger();
        // The window exists and shows as soon as trigger() returns, with no wait.
        QCOMPARE(aboutWindows().size(), 1);
        QVERIFY(aboutWindows().first()->isVisible());
    }

    void oneWindowAtATime() {
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        winDropFiles* main = mainWindows().first();

        QPointer<winAbout> first = showAbout();
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowActive(first));

        // Asked again while open: the same window comes back to the front.
        main->activateWindow();
        // The main window is put in front first, so that the About window's coming back to the
        // front can be seen.
        QTRY_COMPARE(QApplication::activeWindow(), main);
        QVERIFY(dispatchMenuItem("HelpAbout"));
        QCOMPARE(aboutWindows(), QList<winAbout*>{first});
        QTRY_COMPARE(QApplication::activeWindow(), first.data());

        // Closed: the next request makes a new window, even before the old one is deleted.
        first->close();
        // close() leaves the object alive until its deferred deletion, so the pointer is still set
        // here.
        QVERIFY(first);
        // instance() already makes a fresh, hidden window instead of handing back the closed one.
        QPointer<winAbout> second = winAbout::instance();
        QVERIFY(second != first);
        QVERIFY(!second->isVisible());
        QVERIFY(App::instance()->HelpAbout_Action());
        QVERIFY(second->isVisible());
        // The old window goes at a later turn of the event loop.
        QTRY_VERIFY(!first);
        QCOMPARE(aboutWindows(), QList<winAbout*>{second});
        QCOMPARE(winAbout::instance(), second.data());
    }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<qreal>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        // The design's frames: a 284 by 296 window; the labels are 244 wide at x 20, leaving 20 on
        // each side (20 + 244 + 20 = 284), and the icon is centred, 110 + 64 + 110 = 284.
        QTest::newRow("icon") << "cvsIcon" << QRect(110, 16, 64, 64)
                              << QApplication::font().pointSizeF() << false << "";
        QTest::newRow("name") << "lblAppName" << QRect(20, 88, 244, 20) << 13.0 << true << "Ombrel";
        QTest::newRow("version") << "lblVersion" << QRect(20, 112, 244, 20) << 11.0 << false
                                 << "1.0 (1)";
        // Only the text area spans the full width; the notice ends at 256 + 20 = 276, 20 above the
        // bottom at 296.
        QTest::newRow("credits") << "txtCredits" << QRect(0, 144, 284, 100) << 13.0 << false << "";
        QTest::newRow("notice") << "lblCopyright" << QRect(20, 256, 244, 20) << 11.0 << false
                                << QString::fromUtf8("\u00A9 2026 The Ombrel developers");
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, frame);
        QFETCH(qreal, pointSize);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        // Checked before it is shown: the design text "Version" is already replaced then.
        winAbout* about = winAbout::instance();
        QVERIFY(!about->isVisible());
        auto* control = about->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), about);
        QCOMPARE(control->geometry(), frame);
        QCOMPARE(control->font().pointSizeF(), pointSize);
        QCOMPARE(control->font().bold(), bold);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), text);
            // Only the horizontal part of the alignment is compared.
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            QVERIFY(!label->wordWrap());
            // Nothing is cut off.
            const QFontMetrics metrics(label->font());
            // On failure the message gives the width the text needed.
            QVERIFY2(metrics.horizontalAdvance(text) <= frame.width(),
                     qPrintable(QString::number(metrics.horizontalAdvance(text))));
            QVERIFY(metrics.height() <= frame.height());
        }
        about->close();
    }

    // The sizes are the design's wherever the lines fit; at a font that needs more room no
    // line is cut: every label is as large as its text, nothing overlaps, and the window grows
    // (still fixed) with everything centred.
    void fitsEveryFont_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("designFits");
        // Eight sizes, 9 to 16 pt, at which the design's frames must hold unchanged.
        for (int points = 9; points <= 16; ++points)
            QTest::addRow("DejaVu Sans %d pt", points) << QFont("DejaVu Sans", points) << true;
        // Taller lines, as a desktop in a CJK language has them.
        QTest::newRow("Droid Sans Fallback 13 pt") << QFont("Droid Sans Fallback", 13) << false;
        // Wider letters.
        QTest::newRow("DejaVu Sans Mono 11 pt") << QFont("DejaVu Sans Mono", 11) << false;
    }
    void fitsEveryFont() {
        QFETCH(QFont, font);
        QFETCH(bool, designFits);
        QApplication::setFont(font);
        QPointer<winAbout> about = showAbout();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        const QSize size = about->size();
        // Minimum and maximum equal the size: the window stays fixed even after it grows.
        QCOMPARE(about->minimumSize(), size);
        QCOMPARE(about->maximumSize(), size);
        if (designFits)
            QCOMPARE(size, QSize(284, 296));
        else
            QVERIFY(size.width() >= 284 && size.height() >= 296);

        QList<QWidget*> controls;
        for (const char* name :
             {"cvsIcon", "lblAppName", "lblVersion", "txtCredits", "lblCopyright"}) {
            auto* control = about->findChild<QWidget*>(name);
            QVERIFY(control);
            controls << control;
            const QRect r = control->geometry();
            const QByteArray where = QByteArray(name) + " " + QByteArray::number(r.width()) + "x" +
                                     QByteArray::number(r.height());
            // Every control lies wholly inside the window.
            QVERIFY2(about->rect().contains(r), where);
            // The text area scrolls; the labels and the icon must show whole.
            if (control == credits(about))
                continue;
            QVERIFY2(control->sizeHint().width() <= r.width(), where);
            QVERIFY2(control->sizeHint().height() <= r.height(), where);
            // Labels must sit centred exactly: right() is left + width - 1, so at the design size
            // the name's margins are 20 and 284 - 1 - 263 = 20.
            if (qobject_cast<QLabel*>(control))
                QCOMPARE(r.left(), size.width() - 1 - r.right());
        }
        const QRect icon = controls[0]->geometry();
        // controls[0] is the icon, by the order of the names above; its margins may differ by one
        // point, the labels' may not.
        QVERIFY(std::abs(icon.left() - (size.width() - icon.right() - 1)) <= 1);
        // controls[3] is txtCredits, which must span the window's full width at any font.
        QCOMPARE(controls[3]->geometry().width(), size.width());
        // Each pair of controls is compared once.
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(controls[i]->objectName() + " " + controls[j]->objectName()));
        // The About text wraps at the area's width: no line of it runs past the right edge.
        QTextEdit* area = credits(about);
        // A document no wider than the viewport means every line wrapped instead of running on.
        QVERIFY(area->document()->size().width() <= area->viewport()->width());
        about->close();
    }

    // An icon that cannot be painted is reported once the paint is over, never while a painter
    // is active on it; a failure that every paint repeats is reported once.
    void iconPaintFailureIsReportedAfterThePaint() {
        // Made on the stack and never shown through the App; its icon is painted by the helper.
        FailingIconAbout about;
        auto* icon = about.findChild<QWidget*>(QStringLiteral("cvsIcon"));
        QVERIFY(icon);
        const QList<TestSupport::PaintReport> reports = TestSupport::reportsOfTwoPaints(*icon);
        // Set again after the helper, so that reports from here on reach mReports and cleanup's
        // check still means something.
        setUnhandledErrorReport(
            [this](const QString&, const QString& message) { mReports << message; });
        QCOMPARE(reports.size(), 1);
        // false means the report came after the painter had ended, not during the paint.
        QCOMPARE(reports[0].duringPaint, false);
        QCOMPARE(reports[0].report.message, QString("no label colour"));
        QCOMPARE(reports[0].report.heading, QString("Drawing the About window failed."));
    }

    void noticeIsTheApplicationsOwnershipNotice() {
        // Read before the window is shown; the label already holds the notice then.
        winAbout* about = winAbout::instance();
        auto* notice = about->findChild<QLabel*>(QStringLiteral("lblCopyright"));
        QVERIFY(notice);
        QCOMPARE(notice->text(), App::instance()->Copyright());
        about->close();
    }

    void windowFrame() {
        winAbout* about = showAbout();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QCOMPARE(about->size(), QSize(284, 296));
        QCOMPARE(about->minimumSize(), QSize(284, 296));
        QCOMPARE(about->maximumSize(), QSize(284, 296));
        QVERIFY(about->windowTitle().isEmpty());
        const Qt::WindowFlags flags = about->windowFlags();
        // A plain top-level window, not a dialog or a tool window, with a close button only.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowFullscreenButtonHint));
        // No menu bar of its own.
        QVERIFY(!about->findChild<QMenuBar*>());
    }

    void creditsArea() {
        winAbout* about = showAbout();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowActive(about));
        QTextEdit* area = credits(about);
        QVERIFY(area);
        QVERIFY(area->isReadOnly());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Vertical scrolling may be on as needed or always; only off is refused.
        QVERIFY(area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->lineWrapMode(), QTextEdit::WidgetWidth);
        // The text is longer than the area: it scrolls, vertically only.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        // Shown from its first line.
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        // Typing changes nothing, and nothing can be undone.
        const QString before = area->toPlainText();
        area->setFocus();
        QTest::keyClicks(area, "typed");
        QTest::keyClick(area, Qt::Key_Backspace);
        QCOMPARE(area->toPlainText(), before);
        // Undo, Cut and Paste have no handler while the About window is in front, so read-only
        // text offers none of them.
        QVERIFY(!area->document()->isUndoAvailable());
        QVERIFY(!wouldHandleMenuItem("EditUndo"));
        QVERIFY(!wouldHandleMenuItem("EditCut"));
        QVERIFY(!wouldHandleMenuItem("EditPaste"));
    }

    void aboutText_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aboutText() {
        QFETCH(bool, dark);
        // Set before the window is made, so that it is built in this appearance.
        QApplication::setPalette(paletteFor(dark));
        winAbout* about = showAbout();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTextEdit* area = credits(about);
        checkAboutText(area);
        // Legible on the area's own background.
        const QColor background = area->palette().color(QPalette::Base);
        const QColor text = SystemColors::LabelColor().toColor();
        // Lightness, on its 0 to 1 scale, must differ by more than half between text and
        // background.
        QVERIFY(std::abs(text.lightnessF() - background.lightnessF()) > 0.5);
    }

    void rebuiltWhenTheAppearanceChanges_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("rebuildsAtFirstPaint");
        // Built once while opening; the icon's first paint builds it again only in dark,
        // because the window starts out assuming light.
        QTest::newRow("light") << false << 0;
        QTest::newRow("dark") << true << 1;
    }
    void rebuiltWhenTheAppearanceChanges() {
        QFETCH(bool, dark);
        QFETCH(int, rebuildsAtFirstPaint);
        QApplication::setPalette(paletteFor(dark));
        winAbout* about = winAbout::instance();
        QTextEdit* area = credits(about);
        QVERIFY(area);
        // Built while the window was made, before it is shown.
        checkAboutText(area);

        auto* icon = about->findChild<QWidget*>(QStringLiteral("cvsIcon"));
        QVERIFY(icon);
        PaintCounter counter;
        icon->installEventFilter(&counter);
        // Each rebuild replaces the area's text, so textChanged counts rebuilds.
        QSignalSpy builds(area, &QTextEdit::textChanged);
        QVERIFY(App::instance()->HelpAbout_Action());
        // The icon's first paint is where the appearance is compared with the assumed one.
        QTRY_VERIFY(counter.paints > 0);
        QCOMPARE(builds.count(), rebuildsAtFirstPaint);

        // Further paints in the same appearance build nothing.
        icon->repaint();
        // repaint() paints at once, so the count is checked without a wait.
        icon->repaint();
        QCOMPARE(builds.count(), rebuildsAtFirstPaint);

        // The other appearance: built again at the icon's next paint, in the new colours.
        const QColor before =
            area->document()->firstBlock().begin().fragment().charFormat().foreground().color();
        // Both the first fragment's colour and the paint count are taken before the switch, to
        // compare against after it.
        const int paints = counter.paints;
        QApplication::setPalette(paletteFor(!dark));
        // The palette change makes the icon paint again, which triggers the rebuild.
        QTRY_VERIFY(counter.paints > paints);
        QCOMPARE(builds.count(), rebuildsAtFirstPaint + 1);
        checkAboutText(area);
        QVERIFY(
            area->document()->firstBlock().begin().fragment().charFormat().foreground().color() !=
            before);
        // The inset stays with the new text.
        const QTextFrameFormat frame = area->document()->rootFrame()->frameFormat();
        QCOMPARE(frame.leftMargin(), 2.0);
        QCOMPARE(frame.topMargin(), 3.0);
    }

    void creditsInset() {
        winAbout* about = showAbout();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTextEdit* area = credits(about);
        const QTextFrameFormat frame = area->document()->rootFrame()->frameFormat();
        QCOMPARE(frame.leftMargin(), 2.0);
        QCOMPARE(frame.rightMargin(), 2.0);
        QCOMPARE(frame.topMargin(), 3.0);
        QCOMPARE(frame.bottomMargin(), 3.0);
        // Where the first character lands in the area's view.
        const QRect first = area->cursorRect(QTextCursor(area->document()));
        // The cursor at the document's start marks the first character: top exactly 3, left within
        // one point of 2.
        QCOMPARE(first.top(), 3);
        QVERIFY2(std::abs(first.left() - 2) <= 1, qPrintable(QString::number(first.left())));
    }

    void textContainerInset_data() {
        QTest::addColumn<QPointF>("inset");
        // The About window's own inset, none at all, and a wide one.
        QTest::newRow("about") << QPointF(2.0, 3.0);
        QTest::newRow("none") << QPointF(0.0, 0.0);
        QTest::newRow("wide") << QPointF(12.0, 20.0);
    }
    void textContainerInset() {
        QFETCH(QPointF, inset);
        // A plain text area of its own, not part of any window of the app.
        QTextEdit area;
        area.resize(200, 100);
        // The text is set before the inset, so the inset must move text already laid out.
        area.setPlainText("Text that is already there\nand a second line");
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        Globals::TextContainerInset(&area, inset);
        // At once, for the text already there.
        const QRect first = area.cursorRect(QTextCursor(area.document()));
        // The top inset is exact; the left may be off by one point.
        QCOMPARE(first.top(), int(inset.y()));
        QVERIFY(std::abs(first.left() - int(inset.x())) <= 1);
        // The last line ends the inset above the document's bottom.
        const qreal height = area.document()->size().height();
        QTextCursor end(area.document());
        end.movePosition(QTextCursor::End);
        // Document height minus the last line's bottom, less one because bottom() is top + height
        // - 1, is the bottom inset; with inset (2, 3) the last line ends 3 above the document's
        // height.
        QCOMPARE(qRound(height - area.cursorRect(end).bottom() - 1), qRound(inset.y()));
    }

    void textContainerInsetNeedsAnArea() {
        // A null area is refused with NilObjectException, not ignored.
        QVERIFY_THROWS_EXCEPTION(NilObjectException,
                                 Globals::TextContainerInset(nullptr, QPointF(2, 3)));
    }

    void fileCloseClosesOnlyTheAboutWindow() {
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        QPointer<winAbout> about = showAbout();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowActive(about));
        // With the About window active, File > Close has a handler, and it must close that window
        // only.
        QVERIFY(wouldHandleMenuItem("FileClose"));
        QVERIFY(dispatchMenuItem("FileClose"));
        QTRY_VERIFY(!about);
        // The main window behind it stays open.
        QCOMPARE(mainWindows().size(), 1);
    }

    void closeShortcutWorksInTheAboutWindow() {
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        QPointer<winAbout> about = showAbout();
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowActive(about));
        auto* close = about->findChild<QAction*>(QStringLiteral("FileClose"));
        QVERIFY(close);
        // The action's enabling is waited for; then the shortcut itself is sent as keys, so the
        // key binding is tested and not only the action.
        QTRY_VERIFY(close->isEnabled());
        QTest::keySequence(about.data(), close->shortcut());
        QTRY_VERIFY(!about);
        QCOMPARE(mainWindows().size(), 1);
    }
};

int main(int argc, char** argv) {
    // The App must exist before qExec, because initTestCase checks App::instance().
    App app(argc, argv);
    TestWinAbout test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_win_about.moc"
