// The data folder and the settings store, against real files in a temporary home folder.

#include "settings/data_folder.h"
#include "settings/qvsettings.h"
#include "tests/settings/settings_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/io_faults.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using namespace SettingsFixtures;
using namespace TestSupport;

namespace {

// Load raises this exact text when the data folder does not exist; it is compared whole, with
// nothing appended.
const QString kFileWasNil = u"Settings file was nil. Application Support folder must not exist."_s;
// Prefix only: the IOException's own text follows it, as in "file to open is a directory" when the
// settings path is a folder.
const QString kReadFailed = u"Could not read settings file. IOException: "_s;
// Prefix followed by the parser's error text and the byte offset it reports.
const QString kParseFailed = u"Could not parse settings file. JSONException: "_s;
// Prefix for failed saves; an empty error text leaves this prefix alone, with no separator added.
const QString kWriteFailed = u"Failed to write settings file. IOException: "_s;
// Raised when the text parses but its top level is not an object, such as an array; no parser text
// is appended.
const QString kNotAnObject = u"Settings file does not hold a JSON object."_s;

// Key used by most tests; while it is absent, Get answers whatever default the caller passes.
const QString kCheckKey = u"CheckForUpdatesAtLaunch"_s;

// Takes write permission from a path and gives it back on scope exit.
class ReadOnly {
public:
    // previous_ is initialised from path_, so path_ must stay declared first: with the members
    // swapped, the permissions would be read from a path that is still empty. Only the four write
    // bits are cleared; read and execute bits stay.
    explicit ReadOnly(QString path) : path_(std::move(path)), previous_(QFile::permissions(path_)) {
        QFile::setPermissions(path_,
                              previous_ & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther));
    }
    // Restores the exact earlier bits, so the test can write again afterwards and QTemporaryDir
    // can delete the folder.
    ~ReadOnly() { QFile::setPermissions(path_, previous_); }
    // Not copyable, so each instance restores the bits exactly once; std::optional::emplace builds
    // it in place without a copy.
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

private:
    QString path_;
    QFileDevice::Permissions previous_;
};

// True when this process may write to path anyway (root ignores permission bits).
bool canStillWrite(const QString& path) {
    // For a folder, being writable means being able to create an entry in it, so a file is created
    // inside and removed again.
    if (QFileInfo(path).isDir()) {
        QFile probe(path + u"/probe"_s);
        const bool opened = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return opened;
    }
    // A file is opened for Append, which checks write access without truncating, so the old
    // settings bytes stay intact for later comparison.
    QFile probe(path);
    return probe.open(QIODevice::Append);
}

// Three ways to make a save fail; only FileSizeLimit still fails when running as root.
enum class WriteFault { FileSizeLimit, ReadOnlyFolder, ReadOnlyFile };

} // namespace

// Registers the enum so QTest::addColumn<WriteFault> and QFETCH can carry it.
Q_DECLARE_METATYPE(WriteFault)

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before all tests, init before each test, cleanupTestCase once after
    // the last.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void dataFolderIsNamedNotCreated();
    void dataFolderFollowsSymlinks();

    void beforeLoadGetAnswersDefaultsAndSetRaises();
    void loadWithoutDataFolderRaises();
    void firstLaunch();
    void blankFileLoadsAsEmptyObject_data();
    void blankFileLoadsAsEmptyObject();
    void failedLoadLeavesFileAndDefaults_data();
    void failedLoadLeavesFileAndDefaults();
    void failedLoadKeepsPreviousDocument();
    void loadOnAFileSystemThatRefusesNonBlockingReads();
    void byteOrderMarkIsAccepted();
    void valuesAndUnknownMembersSurviveSet();
    void belaySaveDefersWriting();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void wrappedMessageAppendsErrorText_data();
    void wrappedMessageAppendsErrorText();

private:
    // Held by pointer so each init can replace the previous temporary home, deleting it together
    // with its contents.
    std::unique_ptr<QTemporaryDir> home_;
    QByteArray previousHome_;
};

void TestSettings::initTestCase() {
    // HOME is saved before anything changes it, so cleanupTestCase can put it back.
    previousHome_ = qgetenv("HOME");
    // Test mode gives QStandardPaths test-only locations; init then checks that they still lie
    // under the temporary HOME.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSettings::init() {
    // A fresh home per test: the data folder lies under it, and the real one is never touched.
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    // HOME is set in the local file-name encoding, the form getenv consumers expect.
    qputenv("HOME", QFile::encodeName(home_->path()));
    // Stops the test before any store call if the data location ignores HOME, which would reach
    // the real user's folder.
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                .startsWith(home_->path()));
    // Clears the store's state, so each test starts with nothing loaded and no file remembered.
    QVSettings::detail::resetForTests();
}

void TestSettings::cleanupTestCase() {
    // The last temporary home is deleted before HOME is restored.
    home_.reset();
    qputenv("HOME", previousHome_);
}

// DataFolder only names the folder: neither it nor the generic data location is created by asking.
void TestSettings::dataFolderIsNamedNotCreated() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = Globals::DataFolder();
    QCOMPARE(folder, QDir(base).filePath(u"app.ombrel.Ombrel"_s));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(base));
}

void TestSettings::dataFolderFollowsSymlinks() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString target = home_->filePath(u"elsewhere"_s);
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QDir().mkpath(base));
    QVERIFY(QFile::link(target, QDir(base).filePath(u"app.ombrel.Ombrel"_s)));

    // Both sides are canonical: the answer is the link's target with every link resolved, not the
    // path of the link itself.
    QCOMPARE(Globals::DataFolder(), QFileInfo(target).canonicalFilePath());

    // The store reads and writes in the folder the link points to.
    writeBytes(target + u"/settings.json"_s, R"({"Kept": 1})");
    QVSettings::Load();
    // With saving not belayed, Set writes at once, so the file holds the kept member plus the
    // added one.
    QVSettings::Set(u"Added"_s, 2);
    const QJsonObject written =
        QJsonDocument::fromJson(readBytes(target + u"/settings.json"_s)).object();
    QCOMPARE(written, QJsonObject({{u"Kept"_s, 1}, {u"Added"_s, 2}}));
}

void TestSettings::beforeLoadGetAnswersDefaultsAndSetRaises() {
    // The folder exists, so the failures below come only from nothing having been loaded.
    QVERIFY(QDir().mkpath(Globals::DataFolder()));

    // Before Load, Get returns the default as given, keeping its type: false stays a bool and
    // "other" stays a string.
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(false));
    QCOMPARE(QVSettings::Get(kCheckKey, u"other"_s), QJsonValue(u"other"_s));
    QCOMPARE(settingsError([] { QVSettings::Set(kCheckKey, true); }), kNotLoaded);
    QCOMPARE(settingsError([] { QVSettings::Save(); }), kNotLoaded);
    QVERIFY(!QFileInfo::exists(settingsPath()));
}

void TestSettings::loadWithoutDataFolderRaises() {
    // The failed Load does not create the folder either: it is still missing after the checks.
    QCOMPARE(settingsError([] { QVSettings::Load(); }), kFileWasNil);
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(false));
    QCOMPARE(settingsError([] { QVSettings::Set(kCheckKey, true); }), kNotLoaded);
    QVERIFY(!QFileInfo::exists(Globals::DataFolder()));

    // A later failed lookup forgets the file but keeps the document loaded before.
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    writeBytes(settingsPath(), R"({"CheckForUpdatesAtLaunch": true})");
    QVSettings::Load();
    QVERIFY(QDir(Globals::DataFolder()).removeRecursively());
    QCOMPARE(settingsError([] { QVSettings::Load(); }), kFileWasNil);
    // Answers true from the first load rather than the default false.
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(true));
    QCOMPARE(settingsError([] { QVSettings::Save(); }), kNotLoaded);
    QVERIFY(!QFileInfo::exists(Globals::DataFolder()));
}

void TestSettings::firstLaunch() {
    // The application's Open event: create the folder when missing, then load.
    const QString folder = Globals::DataFolder();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(QDir().mkpath(folder));
    // Loading with no settings file succeeds and writes nothing; the folder stays empty until the
    // first Set.
    QVSettings::Load();

    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot));
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(false));

    QVSettings::Set(kCheckKey, true);
    // Set writes immediately: four-space indented JSON ending in a newline.
    QCOMPARE(readBytes(settingsPath()), "{\n    \"CheckForUpdatesAtLaunch\": true\n}\n");
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(true));
}

// Four forms of a blank file; a byte-order mark with nothing after it counts as blank.
void TestSettings::blankFileLoadsAsEmptyObject_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("spaces and line breaks") << QByteArray("  \n\r\n\t \n");
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("byte-order mark and white space") << QByteArray("\xEF\xBB\xBF \n");
}

void TestSettings::blankFileLoadsAsEmptyObject() {
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    writeBytes(settingsPath(), content);

    QVSettings::Load();
    // Load leaves a blank file untouched; only the first Set replaces it with an object holding
    // just the new key.
    QCOMPARE(readBytes(settingsPath()), content);
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(false));

    QVSettings::Set(u"LastUpdateCheck"_s, u"2024-05-01 10:20:30"_s);
    QCOMPARE(readBytes(settingsPath()), "{\n    \"LastUpdateCheck\": \"2024-05-01 10:20:30\"\n}\n");
}

// Each row gives the file's bytes, whether a folder stands at the settings path instead, and the
// exact message Load must raise.
void TestSettings::failedLoadLeavesFileAndDefaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("fileIsFolder");
    QTest::addColumn<QString>("message");

    // The text is 28 bytes long, so offset 28 is its end, where the value is missing.
    QTest::newRow("unterminated object") << QByteArray(R"({"CheckForUpdatesAtLaunch": )") << false
                                         << kParseFailed + "unterminated object at offset 28";
    QTest::newRow("missing colon") << QByteArray(R"({"CheckForUpdatesAtLaunch" true})") << false
                                   << kParseFailed + "missing name separator at offset 28";
    // Offset 3 is the second closing brace, after "{}" and the line break.
    QTest::newRow("trailing garbage")
        << QByteArray("{}\n}") << false
        << kParseFailed + "garbage at the end of the document at offset 3";
    QTest::newRow("bare value") << QByteArray("true") << false
                                << kParseFailed + "illegal value at offset 1";
    // Valid JSON, so no parser text: only the not-an-object message.
    QTest::newRow("top-level array")
        << QByteArray(R"([{"CheckForUpdatesAtLaunch": true}])") << false << kNotAnObject;
    QTest::newRow("unreadable: a folder")
        << QByteArray() << true << kReadFailed + "file to open is a directory";
}

void TestSettings::failedLoadLeavesFileAndDefaults() {
    QFETCH(QByteArray, content);
    QFETCH(bool, fileIsFolder);
    QFETCH(QString, message);
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    if (fileIsFolder) {
        // mkpath creates settings.json itself as a folder, so the read fails before any parsing.
        QVERIFY(QDir().mkpath(settingsPath()));
    } else {
        writeBytes(settingsPath(), content);
    }

    QCOMPARE(settingsError([] { QVSettings::Load(); }), message);

    // After a failed first Load nothing is loaded: Get answers defaults, Set and Save raise
    // kNotLoaded, and the file or folder is left as it was.
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(false));
    QCOMPARE(settingsError([] { QVSettings::Set(kCheckKey, true); }), kNotLoaded);
    QCOMPARE(settingsError([] { QVSettings::Save(); }), kNotLoaded);
    if (fileIsFolder) {
        QVERIFY(QFileInfo(settingsPath()).isDir());
    } else {
        QCOMPARE(readBytes(settingsPath()), content);
    }
}

void TestSettings::failedLoadKeepsPreviousDocument() {
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    writeBytes(settingsPath(), R"({"CheckForUpdatesAtLaunch": true})");
    QVSettings::Load();

    // A single brace: offset 1 in the message is the end of this one-byte text.
    writeBytes(settingsPath(), "{");
    QCOMPARE(settingsError([] { QVSettings::Load(); }),
             kParseFailed + "unterminated object at offset 1");
    // The document from the earlier successful Load stays in memory, and the broken file is not
    // rewritten.
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(true));
    QCOMPARE(readBytes(settingsPath()), "{");
}

// Some network and FUSE file systems answer EAGAIN to a non-blocking read of a regular file.
void TestSettings::loadOnAFileSystemThatRefusesNonBlockingReads() {
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    writeBytes(settingsPath(), R"({"CheckForUpdatesAtLaunch": true})");
    QString message;
    {
        // The braces end StrictReads before the checks, so it is in force only for the Load.
        const StrictReads strict;
        message = settingsError([] { QVSettings::Load(); });
    }
    // The helper's own sentinel text: Load raised nothing at all.
    QCOMPARE(message, u"(nothing raised)"_s);
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(true));
}

void TestSettings::byteOrderMarkIsAccepted() {
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    // The byte-order mark is skipped, the name is decoded as UTF-8, and the trailing CRLF counts
    // as white space.
    writeBytes(settingsPath(), "\xEF\xBB\xBF{\"Name\": \"Zo\xC3\xAB\"}\r\n");
    QVSettings::Load();
    QCOMPARE(QVSettings::Get(u"Name"_s, QJsonValue()), QJsonValue(u"Zo\u00EB"_s));
}

void TestSettings::valuesAndUnknownMembersSurviveSet() {
    // Members of every JSON type the store must keep, including a nested array holding a null and
    // non-ASCII text.
    const QJsonObject unknown{
        {u"Nested"_s, QJsonObject{{u"List"_s, QJsonArray{1, u"two"_s, QJsonValue()}}}},
        {u"Number"_s, 2.5},
        {u"Nothing"_s, QJsonValue()},
        {u"Text"_s, u"caf\u00E9 \u2014 \u65E5\u672C"_s},
    };
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    // Written compact, unlike the store's indented form, so later checks compare parsed objects
    // rather than bytes.
    writeBytes(settingsPath(), QJsonDocument(unknown).toJson(QJsonDocument::Compact));
    QVSettings::Load();

    // Values come back with their JSON types; a key set to null is present, not missing.
    QCOMPARE(QVSettings::Get(u"Number"_s, 0), QJsonValue(2.5));
    QCOMPARE(QVSettings::Get(u"Nothing"_s, u"default"_s), QJsonValue());
    QCOMPARE(QVSettings::Get(u"Missing"_s, u"default"_s), QJsonValue(u"default"_s));
    QCOMPARE(QVSettings::Get(u"Nested"_s, QJsonValue()), unknown.value(u"Nested"_s));

    QVSettings::Set(kCheckKey, true);
    QVSettings::Set(u"Number"_s, 3);

    QJsonObject expected = unknown;
    expected.insert(kCheckKey, true);
    expected.insert(u"Number"_s, 3);
    // The file is the unknown object plus the two changes; Number now holds 3 in place of 2.5.
    QCOMPARE(QJsonDocument::fromJson(readBytes(settingsPath())).object(), expected);

    // And a fresh process reads them all back.
    QVSettings::detail::resetForTests();
    QVSettings::Load();
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        // The "absent" default would show any member dropped on the way through the file.
        QCOMPARE(QVSettings::Get(it.key(), u"absent"_s), it.value());
    }
}

void TestSettings::belaySaveDefersWriting() {
    QVERIFY(QDir().mkpath(Globals::DataFolder()));
    const QByteArray content = R"({"Kept": "yes"})";
    writeBytes(settingsPath(), content);
    QVSettings::Load();

    // While the flag is set, Set changes only the document in memory; the file stays byte for byte
    // as loaded.
    QVSettings::mbBelaySave = true;
    QVSettings::Set(kCheckKey, true);
    QVSettings::Set(u"LastUpdateCheck"_s, u"2024-05-01 10:20:30"_s);
    QCOMPARE(readBytes(settingsPath()), content);
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(true));
    QVERIFY(QVSettings::mbBelaySave);

    // Save writes every pending change at once and clears the flag; members come out in key order,
    // as QJsonObject keeps them.
    QVSettings::Save();
    QVERIFY(!QVSettings::mbBelaySave);
    QCOMPARE(readBytes(settingsPath()), "{\n"
                                        "    \"CheckForUpdatesAtLaunch\": true,\n"
                                        "    \"Kept\": \"yes\",\n"
                                        "    \"LastUpdateCheck\": \"2024-05-01 10:20:30\"\n"
                                        "}\n");

    // Back to writing at once.
    QVSettings::Set(kCheckKey, false);
    QCOMPARE(QJsonDocument::fromJson(readBytes(settingsPath())).object().value(kCheckKey),
             QJsonValue(false));
}

void TestSettings::failedWriteKeepsOldFile_data() {
    QTest::addColumn<WriteFault>("fault");
    QTest::addColumn<QString>("errorText"); // %1 is the settings file's path
    // The only fault that holds for root too: writes past the file-size cap fail.
    QTest::newRow("file too large")
        << WriteFault::FileSizeLimit << QString::fromLocal8Bit(std::strerror(EFBIG));
    QTest::newRow("read-only folder") << WriteFault::ReadOnlyFolder << u"Permission denied"_s;
    QTest::newRow("read-only file")
        << WriteFault::ReadOnlyFile << u"Existing file %1 is not writable"_s;
}

void TestSettings::failedWriteKeepsOldFile() {
    QFETCH(WriteFault, fault);
    QFETCH(QString, errorText);
    const QString folder = Globals::DataFolder();
    QVERIFY(QDir().mkpath(folder));
    // 41 bytes, so the cap set below is 20 bytes, and any full rewrite of the settings goes past
    // it.
    const QByteArray old = "{\n    \"CheckForUpdatesAtLaunch\": false\n}\n";
    writeBytes(settingsPath(), old);
    QVSettings::Load();
    // For the read-only file row, %1 becomes the settings path; the other rows contain no %1.
    const QString expected = kWriteFailed + QString(errorText).replace(u"%1"_s, settingsPath());

    // Empty for the file-size row, so no permission is changed there.
    std::optional<ReadOnly> readOnly;
    if (fault == WriteFault::ReadOnlyFolder) {
        readOnly.emplace(folder);
    } else if (fault == WriteFault::ReadOnlyFile) {
        readOnly.emplace(settingsPath());
    }
    // Probes the same path whose write bits were cleared; if writing still works, the fault cannot
    // happen and the row is skipped.
    if (readOnly && canStillWrite(fault == WriteFault::ReadOnlyFolder ? folder : settingsPath())) {
        QSKIP("Permission bits are not enforced for this user (root)");
    }

    QString fromSet;
    QString fromSave;
    {
        // The cap lives only inside this block, so it is lifted before the checks and the final
        // Save.
        std::optional<FileSizeLimit> limit;
        if (fault == WriteFault::FileSizeLimit) {
            limit.emplace(old.size() / 2);
        }
        // The immediate Set fails, yet its value stays in memory; the belayed Set writes nothing,
        // and Save then fails with the same message.
        fromSet = settingsError([] { QVSettings::Set(kCheckKey, true); });
        QVSettings::mbBelaySave = true;
        QVSettings::Set(u"LastUpdateCheck"_s, u"2024-05-01 10:20:30"_s);
        fromSave = settingsError([] { QVSettings::Save(); });
    }

    QCOMPARE(fromSet, expected);
    QCOMPARE(fromSave, expected);
    // A failed Save leaves the flag set, so the changes are still pending.
    QVERIFY(QVSettings::mbBelaySave);
    QCOMPARE(QVSettings::Get(kCheckKey, false), QJsonValue(true));
    QCOMPARE(readBytes(settingsPath()), old);
    // Only the settings file is in the folder: no temporary file is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"settings.json"_s});

    // Once writing works again, nothing was lost.
    readOnly.reset();
    // Save now writes both pending changes and clears the flag.
    QVSettings::Save();
    QVERIFY(!QVSettings::mbBelaySave);
    const QJsonObject written = QJsonDocument::fromJson(readBytes(settingsPath())).object();
    QCOMPARE(written.value(kCheckKey), QJsonValue(true));
    QCOMPARE(written.value(u"LastUpdateCheck"_s), QJsonValue(u"2024-05-01 10:20:30"_s));
}

// The wrapped message is the prefix followed by the error text byte for byte: an empty text adds
// nothing, and UTF-8 bytes pass through unchanged.
void TestSettings::wrappedMessageAppendsErrorText_data() {
    QTest::addColumn<std::string>("errorMessage");
    QTest::addColumn<std::string>("expected");
    const std::string fixed = kWriteFailed.toStdString();
    QTest::newRow("empty message") << std::string() << fixed;
    QTest::newRow("non-ASCII message")
        << std::string("Acc\xC3\xA8s refus\xC3\xA9") << fixed + "Acc\xC3\xA8s refus\xC3\xA9";
}

void TestSettings::wrappedMessageAppendsErrorText() {
    QFETCH(std::string, errorMessage);
    QFETCH(std::string, expected);
    const std::string message =
        QVSettings::detail::wrappedMessage(kWriteFailed.toStdString(), IOException(errorMessage));
    // Compared as raw bytes, so no conversion of the text can hide a difference.
    QCOMPARE(QByteArray::fromStdString(message), QByteArray::fromStdString(expected));
}

// Runs the tests under a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
