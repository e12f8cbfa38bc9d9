// The name the Save dialog suggests for a converted script.

#include "conversion/replace_extension.h"

#include <QtTest>

#include <optional>
#include <string>

class TestReplaceExtension : public QObject {
    Q_OBJECT

private slots:
    void replaceExtension_data();
    void replaceExtension();
};

// Columns: hasFile chooses between a path and no file at all, path is the input, extension
// replaces the last one, and name is the expected result. Rows show that only the final name part
// counts, that one leading dot of the extension is dropped, and that a name without a dot yields
// the extension alone.
void TestReplaceExtension::replaceExtension_data() {
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("extension");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("ass") << true << QByteArray("movie.ass") << QByteArray("srt")
                         << QByteArray("movie.srt");
    QTest::newRow("last extension only")
        << true << QByteArray("a.b.ssa") << QByteArray("srt") << QByteArray("a.b.srt");
    QTest::newRow("dot name") << true << QByteArray(".ass") << QByteArray("srt")
                              << QByteArray(".srt");
    QTest::newRow("trailing dot") << true << QByteArray("movie.") << QByteArray("srt")
                                  << QByteArray("movie.srt");
    QTest::newRow("double dot") << true << QByteArray("a..ass") << QByteArray("srt")
                                << QByteArray("a..srt");
    // With no dot in the name the whole name is replaced, so "noext" gives "srt" alone rather than
    // "noext.srt".
    QTest::newRow("no extension") << true << QByteArray("noext") << QByteArray("srt")
                                  << QByteArray("srt");
    QTest::newRow("no file") << false << QByteArray() << QByteArray("srt") << QByteArray();
    QTest::newRow("extension with a dot")
        << true << QByteArray("movie.ass") << QByteArray(".srt") << QByteArray("movie.srt");
    // Only the first dot of the extension is dropped, so "..srt" leaves ".srt" after "movie.",
    // giving "movie..srt".
    QTest::newRow("only one dot dropped")
        << true << QByteArray("movie.ass") << QByteArray("..srt") << QByteArray("movie..srt");
    // An empty extension keeps the dot, so "movie.ass" becomes "movie.".
    QTest::newRow("empty extension")
        << true << QByteArray("movie.ass") << QByteArray() << QByteArray("movie.");
    // Only the name counts: folders, and dots in them, are not part of it.
    QTest::newRow("absolute path") << true << QByteArray("/home/me/Videos/ep 01.ass")
                                   << QByteArray("srt") << QByteArray("ep 01.srt");
    // The dot in "subs.d" belongs to a folder, so the name "noext" has none and the result is
    // "srt".
    QTest::newRow("dot in a folder")
        << true << QByteArray("subs.d/noext") << QByteArray("srt") << QByteArray("srt");
    QTest::newRow("bytes of the name kept")
        << true << QByteArray("caf\xc3\xa9 \xe6\x97\xa5.ass") << QByteArray("srt")
        << QByteArray("caf\xc3\xa9 \xe6\x97\xa5.srt");
}

void TestReplaceExtension::replaceExtension() {
    QFETCH(bool, hasFile);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, extension);
    QFETCH(QByteArray, name);

    // file only views these characters, so pathText must outlive it; a view into a temporary would
    // dangle before the call.
    const std::string pathText = path.toStdString();
    const std::optional<std::string_view> file =
        hasFile ? std::optional<std::string_view>(pathText) : std::nullopt;
    // An empty std::string converts to an empty QByteArray, which compares equal to the default
    // QByteArray expected by the "no file" row.
    QCOMPARE(QByteArray::fromStdString(Globals::ReplaceExtension(file, extension.toStdString())),
             name);
}

QTEST_APPLESS_MAIN(TestReplaceExtension)
#include "test_replace_extension.moc"
