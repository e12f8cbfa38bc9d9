/*
 * Checks the platform layer through its public functions: Guarded runs a body and turns anything
 * it throws into one call to the installed unhandled-error report, whose ErrorReport fields and
 * details() text are compared here. The colour helpers derive dark mode, ColorValue bytes and
 * label opacities from the application palette. The web-site base is read from the OMBREL_WEB_BASE
 * environment variable, and GotoURL hands addresses to QDesktopServices. init installs a report
 * handler that records context and message in mReports, and cleanup removes it and restores the
 * palette, the high-contrast switch and the variable, so each test starts from the same global
 * state.
 */
#include "platform/appearance.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/system_colors.h"
#include "platform/web_browser.h"
#include "platform/web_site.h"
#include "tests/support/gnome_contrast.h"
#include "tests/support/url_catcher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPalette>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

namespace {

// One record per call of the two-argument report handler installed in init; tests compare both
// fields.
struct Reported {
    QString context;
    QString message;
};

// Only the two roles these tests vary are set; every other role keeps the value of a
// default-constructed QPalette.
QPalette paletteWith(const QColor& window, const QColor& text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

    QList<Reported> mReports;

private slots:
    // Runs once before all tests; the contrast switch is turned off because the contrast test's
    // first check expects it off.
    void initTestCase() {
        useMemorySettingsBackend();
        setGnomeHighContrast(false);
    }
    void init() {
        mReports.clear();
        // Tests that need the heading, file or consequence install their own ErrorReport handler,
        // which replaces this one until cleanup.
        setUnhandledErrorReport([this](const QString& context, const QString& message) {
            mReports.append({context, message});
        });
    }
    void cleanup() {
        // Passing an empty function brings back the default report, so a capture of this object
        // does not outlive the test. The palette, contrast switch and variable are process-wide,
        // so they are reset here too.
        setUnhandledErrorReport({});
        QApplication::setPalette(QPalette());
        setGnomeHighContrast(false);
        qunsetenv("OMBREL_WEB_BASE");
    }

    // thrown selects the case in the switch of the test below; message is the text the report must
    // receive. The third row shows that an exception with an empty message is reported as "error"
    // followed by its code. The last row throws an int, which is reported as "unknown error".
    void guardedReportsWhatEscapes_data() {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("message");
        QTest::newRow("RuntimeException") << 0 << "disk full";
        QTest::newRow("subclass of RuntimeException") << 1 << "cannot read \xc3\xa9t\xc3\xa9.ass";
        QTest::newRow("RuntimeException without message") << 2 << "error 42";
        QTest::newRow("std::exception") << 3 << "bad thing";
        QTest::newRow("not an exception class") << 4 << "unknown error";
    }
    void guardedReportsWhatEscapes() {
        QFETCH(int, thrown);
        QFETCH(QString, message);
        bool after = false;
        Guarded("Saving the SubRip file", [&] {
            switch (thrown) {
            case 0:
                throw RuntimeException("disk full", 28);
            case 1:
                throw IOException("cannot read \xc3\xa9t\xc3\xa9.ass");
            case 2:
                throw NilObjectException("", 42);
            case 3:
                throw std::runtime_error("bad thing");
            default:
                throw 7;
            }
            // Never reached in any row. The check below proves that Guarded does not resume the
            // body after a throw.
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(mReports.size(), 1);
        QCOMPARE(mReports[0].context, QString("Saving the SubRip file"));
        QCOMPARE(mReports[0].message, message);
    }

    // What a RuntimeException carries for the user reaches the report; without it, the heading
    // names the guarded step.
    void guardedPassesHeadingFileAndConsequence_data() {
        // The first three columns are set on the thrown exception; the last two are what the
        // report must show.
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("consequence");
        QTest::addColumn<QString>("reportedHeading");
        QTest::addColumn<QString>("details");
        QTest::newRow("all parts")
            << "Ombrel could not read a script"
            << "/s/Ã©tÃ©.ass"
            << "The remaining 2 scripts of this drop were not converted."
            << "Ombrel could not read a script"
            << "/s/Ã©tÃ©.ass\n\nThe remaining 2 scripts of this drop were not "
               "converted.\n\nPermission denied";
        QTest::newRow("nothing remains") << "Ombrel could not save a converted script"
                                         << "/o/a.srt"
                                         << ""
                                         << "Ombrel could not save a converted script"
                                         << "/o/a.srt\n\nPermission denied";
        QTest::newRow("no file") << "Ombrel could not convert a script"
                                 << ""
                                 << ""
                                 << "Ombrel could not convert a script"
                                 << "Permission denied";
        // With no heading on the exception, the report's heading falls back to the context
        // followed by " failed.", so "Saving the SubRip file" becomes "Saving the SubRip file
        // failed.".
        QTest::newRow("nothing but the message") << ""
                                                 << ""
                                                 << ""
                                                 << "Saving the SubRip file failed."
                                                 << "Permission denied";
    }
    void guardedPassesHeadingFileAndConsequence() {
        QFETCH(QString, heading);
        QFETCH(QString, file);
        QFETCH(QString, consequence);
        QFETCH(QString, reportedHeading);
        QFETCH(QString, details);
        QList<ErrorReport> reports;
        // Replaces init's handler with one that takes the whole ErrorReport, so every field can be
        // compared.
        setUnhandledErrorReport([&](const ErrorReport& report) { reports << report; });
        Guarded("Saving the SubRip file", [&] {
            IOException error("Permission denied");
            // The exception's fields are std::string, so the QString row values are converted with
            // toStdString.
            error.Heading = heading.toStdString();
            error.File = file.toStdString();
            error.Consequence = consequence.toStdString();
            throw error;
        });
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].context, QStringLiteral("Saving the SubRip file"));
        QCOMPARE(reports[0].heading, reportedHeading);
        QCOMPARE(reports[0].file, file);
        QCOMPARE(reports[0].consequence, consequence);
        QCOMPARE(reports[0].message, QStringLiteral("Permission denied"));
        // The rows show that details() joins the non-empty parts among file, consequence and
        // message with a blank line; in the "no file" row only the message is left.
        QCOMPARE(reports[0].details(), details);
    }

    // The file line is left out only when the message names exactly that file. A different file
    // still gets it, and so does a longer path that merely begins with it: "/d/settings.json.tmp"
    // contains "/d/settings.json", yet the file is still listed.
    void detailsNameTheFileOnce_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("details");
        QTest::newRow("message names the file")
            << "Could not read /d/settings.json: not a regular file"
            << "Ombrel starts with its default settings.\n\n"
               "Could not read /d/settings.json: not a regular file";
        QTest::newRow("message names another file")
            << "Could not read /dev/zero: not a regular file"
            << "/d/settings.json\n\nOmbrel starts with its default settings.\n\n"
               "Could not read /dev/zero: not a regular file";
        QTest::newRow("message names a longer file")
            << "Could not rename /d/settings.json.tmp: busy"
            << "/d/settings.json\n\nOmbrel starts with its default settings.\n\n"
               "Could not rename /d/settings.json.tmp: busy";
        QTest::newRow("message names no file")
            << "Permission denied"
            << "/d/settings.json\n\nOmbrel starts with its default settings.\n\n"
               "Permission denied";
    }
    void detailsNameTheFileOnce() {
        QFETCH(QString, message);
        QFETCH(QString, details);
        const ErrorReport report{"Starting Ombrel", "Ombrel could not read its settings file",
                                 "/d/settings.json", "Ombrel starts with its default settings.",
                                 message};
        QCOMPARE(report.details(), details);
    }

    void guardedRunsTheBodyAndReportsNothingOnSuccess() {
        int runs = 0;
        Guarded("Counting", [&] { ++runs; });
        QCOMPARE(runs, 1);
        QVERIFY(mReports.isEmpty());
    }

    // The real case: a slot that Qt calls from its event loop throws; the loop survives and
    // the report sees the error exactly once.
    void guardedSlotReportsOnceAndLoopKeepsRunning() {
        int ranAfter = 0;
        // The throw happens inside a callback run by the event loop. The second timer firing
        // afterwards shows the loop went on past the report.
        QTimer::singleShot(0, [] { Guarded("Timer tick", [] { throw IOException("gone"); }); });
        QTimer::singleShot(5, [&] { ++ranAfter; });
        QTRY_COMPARE(ranAfter, 1);
        QCOMPARE(mReports.size(), 1);
        QCOMPARE(mReports[0].context, QString("Timer tick"));
        QCOMPARE(mReports[0].message, QString("gone"));
    }

    // Headless, the default report only writes its line; a modal box would hang the run.
    void defaultReportWritesOneLineWithoutDialog() {
        setUnhandledErrorReport({});
        // ignoreMessage both expects this exact critical line and keeps it from failing the test;
        // its form is "Unhandled error in <context>: <message>".
        QTest::ignoreMessage(QtCriticalMsg, "Unhandled error in Opening the window: no memory");
        Guarded("Opening the window", [] { throw RuntimeException("no memory"); });
        // No top-level widget exists, so no message box was made by the default report.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void defaultReportLineNamesHeadingAndFile() {
        setUnhandledErrorReport({});
        // With a heading and a file set, the line joins context, heading, file and message with ":
        // ". The consequence does not appear in the line.
        QTest::ignoreMessage(QtCriticalMsg,
                             "Unhandled error in Converting the dropped files: Ombrel could not "
                             "read a script: /s/a.ass: Permission denied");
        Guarded("Converting the dropped files", [] {
            IOException error("Permission denied");
            error.Heading = "Ombrel could not read a script";
            error.File = "/s/a.ass";
            error.Consequence = "The remaining script of this drop was not converted.";
            throw error;
        });
    }

    void reportThatThrowsDoesNotEscape() {
        // The report handler itself throws; the test passes just by returning, which shows that
        // Guarded absorbs a throw from the report as well.
        setUnhandledErrorReport([](const QString&, const QString&) { throw 1; });
        Guarded("Anything", [] { throw std::runtime_error("first"); });
    }

    void darkModeFollowsThePalette_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("dark");
        // Across these rows, a window colour darker than the text counts as dark, lighter counts
        // as light, and equal colours count as light. A coloured text does not change that.
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black) << false;
        QTest::newRow("dark") << QColor(30, 30, 30) << QColor(230, 230, 230) << true;
        QTest::newRow("dark with coloured text") << QColor(Qt::black) << QColor(Qt::red) << true;
        QTest::newRow("light with coloured text") << QColor(Qt::white) << QColor(Qt::red) << false;
        QTest::newRow("equal is light") << QColor(Qt::gray) << QColor(Qt::gray) << false;
    }
    void darkModeFollowsThePalette() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(bool, dark);
        QApplication::setPalette(paletteWith(window, text));
        QCOMPARE(Color::IsDarkMode(), dark);
        // In every row TextColor returns the palette's WindowText unchanged.
        QCOMPARE(Color::TextColor(), text);
    }

    // Components times 255 and truncated; the transparency byte is 255 minus 255 times alpha.
    void colorValueFromColor_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<int>("transparency");
        QTest::newRow("opaque black") << QColor(0, 0, 0) << 0 << 0 << 0 << 0;
        QTest::newRow("opaque white") << QColor(255, 255, 255) << 255 << 255 << 255 << 0;
        QTest::newRow("fully transparent") << QColor(10, 20, 30, 0) << 10 << 20 << 30 << 255;
        // Traced: red 0.5 × 255 = 127.5, truncated to 127; green 63.75 becomes 63; blue 254.7
        // becomes 254. The transparency byte is 255 minus the truncated 255 × alpha: alpha 0.26
        // gives 66.3, so 66 and 255 − 66 = 189.
        QTest::newRow("half") << QColor::fromRgbF(0.5f, 0.25f, 0.999f, 0.5f) << 127 << 63 << 254
                              << 128;
        QTest::newRow("26 % alpha") << QColor::fromRgbF(0, 0, 0, 0.26f) << 0 << 0 << 0 << 189;
        QTest::newRow("85 % alpha") << QColor::fromRgbF(1, 1, 1, 0.85f) << 255 << 255 << 255 << 39;
    }
    void colorValueFromColor() {
        QFETCH(QColor, color);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(int, transparency);
        const ColorValue value = ColorValue::fromColor(color);
        QCOMPARE(int(value.red), red);
        QCOMPARE(int(value.green), green);
        QCOMPARE(int(value.blue), blue);
        QCOMPARE(int(value.transparency), transparency);
    }

    void colorValueBitsAndBackToQColor() {
        // value() puts the transparency in the top byte, then red, green and blue, giving
        // 0xD8123456. toColor's alpha is 255 − 216 = 39. Converting back gives the same four
        // bytes.
        const ColorValue value{0x12, 0x34, 0x56, 0xD8};
        QCOMPARE(value.value(), quint32(0xD8123456));
        QCOMPARE(value.toColor(), QColor(0x12, 0x34, 0x56, 255 - 0xD8));
        QCOMPARE(ColorValue::fromColor(value.toColor()), value);
    }

    // The three label roles are the palette's text colour at falling opacities, which differ
    // slightly between the light and the dark appearance.
    void labelColoursFollowTheAppearance_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("secondary");
        QTest::addColumn<int>("tertiary");
        // The red, green and blue bytes copy the text colour. The label transparency is 39 in both
        // appearances, secondary is 128 in light and 115 in dark, and tertiary is 189 in light and
        // 192 in dark. The blue-text row matches plain light, so the text colour does not pick the
        // appearance.
        QTest::newRow("light") << QColor(236, 236, 236) << QColor(Qt::black) << 39 << 128 << 189;
        QTest::newRow("dark") << QColor(30, 30, 30) << QColor(230, 230, 230) << 39 << 115 << 192;
        QTest::newRow("light, blue text")
            << QColor(Qt::white) << QColor(0, 0, 200) << 39 << 128 << 189;
    }
    void labelColoursFollowTheAppearance() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(int, label);
        QFETCH(int, secondary);
        QFETCH(int, tertiary);
        QApplication::setPalette(paletteWith(window, text));
        const QList<QPair<ColorValue, int>> roles{{SystemColors::LabelColor(), label},
                                                  {SystemColors::SecondaryLabelColor(), secondary},
                                                  {SystemColors::TertiaryLabelColor(), tertiary}};
        for (const auto& [value, transparency] : roles) {
            QCOMPARE(int(value.red), text.red());
            QCOMPARE(int(value.green), text.green());
            QCOMPARE(int(value.blue), text.blue());
            QCOMPARE(int(value.transparency), transparency);
        }
    }

    // GNOME's high-contrast switch, set through GSettings as the settings panel does, and read
    // anew at every call.
    void increasedContrastFollowsTheDesktopSetting() {
        // The switch is read anew on each call, so toggling it between checks is seen without any
        // restart.
        QVERIFY(!SystemColors::AccessibilityDisplayShouldIncreaseContrast());
        setGnomeHighContrast(true);
        QVERIFY(SystemColors::AccessibilityDisplayShouldIncreaseContrast());
        setGnomeHighContrast(false);
        QVERIFY(!SystemColors::AccessibilityDisplayShouldIncreaseContrast());
    }

    // Only a loopback http or https address may stand in for the web site.
    void webSiteBaseOverride_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("warns");
        const QString real = "https://ombrel.app";
        QTest::newRow("unset") << QByteArray() << real << false;
        QTest::newRow("loopback http")
            << QByteArray("http://127.0.0.1:8080") << "http://127.0.0.1:8080" << false;
        // A trailing slash on the override is dropped from the base, while a path after the host,
        // as in the localhost row, is kept.
        QTest::newRow("loopback https")
            << QByteArray("https://127.0.0.1:8443/") << "https://127.0.0.1:8443" << false;
        QTest::newRow("other loopback address")
            << QByteArray("http://127.1.2.3:81") << "http://127.1.2.3:81" << false;
        QTest::newRow("IPv6 loopback")
            << QByteArray("http://[::1]:9000") << "http://[::1]:9000" << false;
        QTest::newRow("localhost")
            << QByteArray("http://localhost:9000/site") << "http://localhost:9000/site" << false;
        QTest::newRow("foreign host") << QByteArray("https://example.com") << real << true;
        QTest::newRow("LAN address") << QByteArray("http://192.168.1.2") << real << true;
        QTest::newRow("host that only starts like localhost")
            << QByteArray("http://localhost.example.com") << real << true;
        QTest::newRow("file scheme") << QByteArray("file:///tmp/site") << real << true;
        QTest::newRow("ftp scheme") << QByteArray("ftp://127.0.0.1") << real << true;
        // User info is refused even though the host is a loopback address.
        QTest::newRow("user info") << QByteArray("http://evil@127.0.0.1") << real << true;
        QTest::newRow("garbage") << QByteArray("::not a url::") << real << true;
    }
    void webSiteBaseOverride() {
        QFETCH(QByteArray, value);
        QFETCH(QString, base);
        QFETCH(bool, warns);
        // An empty row value stands for an unset variable, so the built-in base applies.
        if (value.isEmpty())
            qunsetenv("OMBREL_WEB_BASE");
        else
            qputenv("OMBREL_WEB_BASE", value);
        // One warning per process, at the first value refused; never a second one.
        static bool warned = false;
        // warned is static so it survives across rows; only the first refusing row expects the
        // warning. ignoreMessage is registered before failOnWarning, so that expected line is
        // consumed while any other matching warning fails the row.
        if (warns && !warned) {
            warned = true;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OMBREL_WEB_BASE ignored"));
        }
        QTest::failOnWarning(QRegularExpression("^OMBREL_WEB_BASE"));
        QCOMPARE(webSiteBase().toString(), base);
        // Each path is joined to the base with one slash, which is why the base never ends in a
        // slash.
        QCOMPARE(webSiteUrl(kChangeLogPath).toString(), base + "/Ombrel/changelog.html");
        QCOMPARE(webSiteUrl(kProductPath).toString(), base + "/Ombrel/");
        QCOMPARE(webSiteUrl(kDonatePath).toString(), base + "/donate");
    }

    void gotoUrlHandsTheAddressToTheDesktop() {
        UrlCatcher catcher;
        // Registering the catcher for https sends addresses opened through QDesktopServices to its
        // open slot instead of a browser. The handler is removed before the compare, so a failing
        // compare cannot leave it installed.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        GotoURL(QUrl("https://ombrel.app/Ombrel/"));
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://ombrel.app/Ombrel/")});
    }

    // The offscreen platform has no browser, as a desktop without one configured.
    void gotoUrlThatNobodyOpensThrowsNamingTheAddress() {
        // Any warning emitted by the failed open is accepted; QFAIL is reached only if GotoURL
        // returns instead of throwing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
        try {
            GotoURL(QUrl("https://ombrel.app/donate"));
            QFAIL("no exception");
        } catch (const IOException& e) {
            // Message is a std::string; the thrown error must name the address it could not open.
            QVERIFY2(QString::fromStdString(e.Message).contains("https://ombrel.app/donate"),
                     e.what());
        }
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
