// The settings store on odd settings files: FIFOs and devices in place of
// the file, and keys and values that start with U+FEFF.

#include "settings/data_folder.h"
#include "settings/qvsettings.h"
#include "tests/settings/settings_fixtures.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace SettingsFixtures;
using namespace TestSupport;

namespace {

const QString kMark = QString(QChar(0xFEFF));

enum class Odd { Fifo, LinkToFifo, LinkToZero, LinkToNull };

} // namespace

Q_DECLARE_METATYPE(Odd)

class TestSettingsFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void notRegularFileIsRefused_data();
    void notRegularFileIsRefused();
    void marksAtStringStartsAreKept_data();
    void marksAtStringStartsAreKept();
    void parseErrorOffsetCountsFileBytes_data();
    void parseErrorOffsetCountsFileBytes();

private:
    std::unique_ptr<QTemporaryDir> home_;
};

void TestSettingsFiles::init() {
    QStandardPaths::setTestModeEnabled(true);
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    qputenv("HOME", QFile::encodeName(home_->path()));
    QVSettings::detail::resetForTests();
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
}

void TestSettingsFiles::cleanupTestCase() {
    home_.reset();
}

void TestSettingsFiles::notRegularFileIsRefused_data() {
    QTest::addColumn<Odd>("odd");
    QTest::addColumn<QString>("named"); // the path the message names; empty: the FIFO

    // A FIFO without a writer would block the launch forever in open; /dev/zero
    // would be read until memory runs out.
    QTest::newRow("FIFO") << Odd::Fifo << QString();
    QTest::newRow("link to a FIFO") << Odd::LinkToFifo << QString();
    QTest::newRow("link to /dev/zero") << Odd::LinkToZero << u"/dev/zero"_s;
    QTest::newRow("link to /dev/null") << Odd::LinkToNull << u"/dev/null"_s;
}

void TestSettingsFiles::notRegularFileIsRefused() {
    QFETCH(Odd, odd);
    QFETCH(QString, named);
    const QString fifo = home_->filePath(u"fifo"_s);
    if (odd == Odd::Fifo || odd == Odd::LinkToFifo) {
        const QString path = odd == Odd::Fifo ? settingsPath() : fifo;
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (named.isEmpty()) {
            named = QFileInfo(path).canonicalFilePath();
        }
    }
    if (odd != Odd::Fifo) {
        const QString target = odd == Odd::LinkToFifo   ? fifo
                               : odd == Odd::LinkToZero ? u"/dev/zero"_s
                                                        : u"/dev/null"_s;
        QVERIFY(QFile::link(target, settingsPath()));
    }

    QCOMPARE(settingsError([] { QVSettings::Load(); }),
             u"Could not read "_s + named + u": not a regular file"_s);

    // Nothing loaded, nothing written: the odd file stays what it was.
    QCOMPARE(QVSettings::Get(u"CheckForUpdatesAtLaunch"_s, false), QJsonValue(false));
    QCOMPARE(settingsError([] { QVSettings::Set(u"CheckForUpdatesAtLaunch"_s, true); }),
             kNotLoaded);
    const QFileInfo info(settingsPath());
    QCOMPARE(info.isSymLink(), odd != Odd::Fifo);
    QVERIFY(!info.isFile());
    QCOMPARE(QDir(Globals::DataFolder())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{u"settings.json"_s});
}

void TestSettingsFiles::marksAtStringStartsAreKept_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");

    const QByteArray mark = "\xEF\xBB\xBF";
    QTest::newRow("key starting with a mark")
        << "{\"" + mark + "Key\": 1, \"Key\": 2}" << kMark + u"Key"_s << QJsonValue(1);
    QTest::newRow("the plain key beside it")
        << "{\"" + mark + "Key\": 1, \"Key\": 2}" << u"Key"_s << QJsonValue(2);
    QTest::newRow("value starting with a mark")
        << "{\"Key\": \"" + mark + "value\"}" << u"Key"_s << QJsonValue(kMark + u"value"_s);
    QTest::newRow("two marks") << "{\"" + mark + mark + "\": true}" << kMark + kMark
                               << QJsonValue(true);
    QTest::newRow("mark after an escape") << "{\"\\\"" + mark + "\": \"\\\\" + mark + "\"}"
                                          << u"\""_s + kMark << QJsonValue(u"\\"_s + kMark);
    QTest::newRow("mark as an escape")
        << QByteArray(R"({"\ufeffKey": 3})") << kMark + u"Key"_s << QJsonValue(3);
    // Found by the settings fuzzer: the file's own mark, then marks in a key
    // and a value.
    QTest::newRow("fuzzer find")
        << mark + "{\"" + mark + "Key\": \"" + mark +
               "value\", \"Nested\": [1, 2.5, null, {\"a\": \"caf\xC3\xA9\"}]}"
        << kMark + u"Key"_s << QJsonValue(kMark + u"value"_s);
}

void TestSettingsFiles::marksAtStringStartsAreKept() {
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    writeBytes(settingsPath(), file);

    QVSettings::Load();
    QCOMPARE(QVSettings::Get(key, u"absent"_s), value);

    // An unrelated Set writes every key and value back with its mark ...
    QVSettings::Set(u"Other"_s, 1);
    const QByteArray written = readBytes(settingsPath());
    // The key as the writer spells it, mark included, not a look-alike without it.
    const QByteArray member = QJsonDocument(QJsonObject{{key, 0}}).toJson(QJsonDocument::Compact);
    QVERIFY2(written.contains("\n    " + member.mid(1, member.size() - 4) + ": "),
             written.constData());

    // ... so that the next launch reads the same, and writes the same again.
    QVSettings::detail::resetForTests();
    QVSettings::Load();
    QCOMPARE(QVSettings::Get(key, u"absent"_s), value);
    QCOMPARE(QVSettings::Get(u"Other"_s, u"absent"_s), QJsonValue(1));
    QVSettings::Set(u"Other"_s, 1);
    QCOMPARE(readBytes(settingsPath()), written);
}

void TestSettingsFiles::parseErrorOffsetCountsFileBytes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("plain"); // three plain bytes in place of each mark
    QTest::addColumn<int>("offset");

    const QByteArray mark = "\xEF\xBB\xBF";
    QTest::newRow("marks in strings") << "{\"" + mark + "Key\": 1, \"" + mark + "\": }"
                                      << QByteArray("{\"abcKey\": 1, \"abc\": }") << 2;
    QTest::newRow("the file's own mark")
        << mark + "{\"Key\": }" << QByteArray("   {\"Key\": }") << 12;
}

void TestSettingsFiles::parseErrorOffsetCountsFileBytes() {
    // The same error at the same offset as in the file with plain bytes in place of the marks.
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, plain);
    QFETCH(int, offset);
    writeBytes(settingsPath(), plain);
    const QString expected = settingsError([] { QVSettings::Load(); });
    QVERIFY2(expected.contains(u" at offset %1"_s.arg(offset)), qPrintable(expected));
    writeBytes(settingsPath(), file);
    QCOMPARE(settingsError([] { QVSettings::Load(); }), expected);
}

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
