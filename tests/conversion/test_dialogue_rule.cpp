// The dialogue reader against the rule it implements, run by PCRE2 as the
// reference: the same cues, byte for byte, for generated scripts, small
// hostile shapes and the real scripts of the corpus, with PCRE2's JIT and
// with its interpreter.

#include "conversion/srt.h"
#include "tests/conversion/bytes.h"

#include "tests/conversion/corpus.h"
#include "tests/conversion/dialogue_rule.h"

#include <QtTest>

#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

// Scripts made of the pieces that decide a match, mostly in the right order
// so that many lines give cues, with every kind of damage mixed in.
std::string randomScript(std::mt19937& random) {
    // Layer pieces: plain and multi-digit layers, the SSA "Marked=" form with and without a digit,
    // an empty layer, a letter, leading zeros and another word before the "=".
    static const std::vector<std::string_view> kLayers = {
        "0", "12", "Marked=0", "Marked=", "", "x", "007", "Layer=1"};
    // Time pieces: two well-formed times, then shapes the reader must weigh. These include a comma
    // or colon before the hundredths, a stray letter, two-digit hours, short minute or hundredth
    // groups, and a CR or LF inside the time.
    static const std::vector<std::string_view> kTimes = {
        "0:00:01.00",  "1:23:45.67", "0:00:01,50", "0:00:01:50",  "9:59:59x99",
        "10:00:00.00", "0:0:01.00",  "0:00:01.0",  "0:00:01\r00", "0:00:01\n00"};
    // Field pieces that may shift the slots: empty, a style, a name with a comma, lone digits,
    // stray commas, a letter, a blank, and a second "Dialogue: " inside the fields.
    static const std::vector<std::string_view> kFields = {
        "",   "Default", "Sign,Bob", "1", "0",    "00",        ",",
        ",,", "0,0,0",   "a",        " ", "12,a", "Dialogue: "};
    // Text pieces: the marker, a lone backslash, lower-case "\n", a comma, an override, the two
    // bytes of a UTF-8 letter, a blank, a digit, a head word and one NUL byte. The NUL is given an
    // explicit length so that it is not a zero-length view.
    static const std::vector<std::string_view> kText = {
        "Hello",  "\\N",      "\\", "N", "\\n",        ",",
        "{\\i1}", "\xc3\xa9", " ",  "0", "Dialogue: ", std::string_view("\0", 1)};
    // The empty end runs a line into the next one; the doubled CRLF leaves a blank line.
    static const std::vector<std::string_view> kEnds = {"\r\n", "\n", "\r", "", "\r\n\r\n"};
    // Fragments of heads for the soup lines, in any order: type words in several spellings,
    // digits, commas, a time, separators, markers and bare line-end bytes.
    static const std::vector<std::string_view> kSoup = {
        "Dialogue: ", "Dialogue:", "dialogue: ", "Comment: ", "0",  "1",  ",",       "0:00:01.00",
        ".",          ":",         "\\N",        "\\",        "\r", "\n", "Marked=", "x"};

    // Uniform index over the whole list; every list above is non-empty, so size() - 1 never wraps.
    const auto pick = [&](const std::vector<std::string_view>& items) {
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
    };
    // True with the given probability: a draw from 0 to 99 falls below `percent` in `percent`
    // cases out of 100.
    const auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };

    std::string script;
    // Zero lines is possible, so empty scripts are compared too.
    const int lines = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < lines; ++i) {
        // About 15% of lines are 1 to 30 random fragments with no structure.
        if (chance(15)) {
            for (int n = std::uniform_int_distribution<int>(1, 30)(random); n > 0; --n) {
                script += pick(kSoup);
            }
        } else {
            // 10% of the lines are "Comment: " and 9% are "xDialogue: " (10% of the remaining
            // 90%); the other 81% get the real head word.
            script += chance(10) ? "Comment: " : chance(10) ? "xDialogue: " : "Dialogue: ";
            script += chance(70) ? "0" : pick(kLayers);
            script += ',';
            script += chance(70) ? "0:00:01.00" : pick(kTimes);
            script += ',';
            script += chance(70) ? "0:00:02.50" : pick(kTimes);
            script += ',';
            // Style, name, margins and effect: nine comma-separated slots
            // that are mostly right.
            const int fields = chance(70) ? 6 : std::uniform_int_distribution<int>(0, 9)(random);
            // Slots 2 to 4 are the margins: 80% of the time they get a number from 0 to 20, else
            // any field piece.
            for (int f = 0; f < fields; ++f) {
                if (f >= 2 && f <= 4 && chance(80)) {
                    script += std::to_string(std::uniform_int_distribution<int>(0, 20)(random));
                } else {
                    // Otherwise slot 0 mostly gets "Default" and every other slot mostly stays
                    // empty.
                    script += chance(60) ? (f == 0 ? "Default" : "") : pick(kFields);
                }
                script += ',';
            }
            for (int n = std::uniform_int_distribution<int>(0, 8)(random); n > 0; --n) {
                script += pick(kText);
            }
        }
        // Each line, soup or head, gets an end; an empty end glues it to the next line.
        script += pick(kEnds);
    }
    return script;
}

} // namespace

// Holds SRT::FromAss to DialogueRule's output on three sources of scripts: seeded random scripts,
// fixed hostile rows and corpus files.
class TestDialogueRule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void generatedScripts_data();
    void generatedScripts();
    void hostileShapes_data();
    void hostileShapes();
    void corpus_data();
    void corpus();

private:
    void compareWithRule(const std::string& script);
};

// Fails the whole run if the interpreter reference cannot be built. A missing JIT only warns, and
// the JIT comparisons are then skipped.
void TestDialogueRule::initTestCase() {
    QVERIFY(DialogueRule(false).ready());
    if (!DialogueRule(true).jit()) {
        qWarning("PCRE2 has no JIT here: the reference runs in the interpreter only");
    }
}

// The interpreter's output is the expected value. SRT::FromAss and, where it exists, the JIT must
// both give it byte for byte. Converting with bytes() lets QCOMPARE show the differing bytes.
void TestDialogueRule::compareWithRule(const std::string& script) {
    DialogueRule interpreter(false);
    DialogueRule jit(true);
    const QByteArray expected = bytes(interpreter.fromAss(script));
    QCOMPARE(bytes(SRT::FromAss(script)), expected);
    if (jit.jit()) {
        QCOMPARE(bytes(jit.fromAss(script)), expected);
    }
}

void TestDialogueRule::generatedScripts_data() {
    QTest::addColumn<unsigned>("variant");
    // Sixteen rows whose number is the seed, so a failing row can be replayed alone.
    for (unsigned variant = 1; variant <= 16; ++variant) {
        QTest::newRow(qPrintable(QStringLiteral("variant %1").arg(variant))) << variant;
    }
}

void TestDialogueRule::generatedScripts() {
    QFETCH(unsigned, variant);
    std::mt19937 random(variant);
    DialogueRule interpreter(false);
    DialogueRule jit(true);
    int cues = 0;
    // 500 scripts per seed, 8000 in all across the rows.
    for (int i = 0; i < 500; ++i) {
        const std::string script = randomScript(random);
        const std::string expected = interpreter.fromAss(script);
        const std::string actual = SRT::FromAss(script);
        // Plain string comparison first; the QCOMPAREs below run only for a failing script, to
        // print it and its first difference.
        if (actual != expected || (jit.jit() && jit.fromAss(script) != expected)) {
            // The failing script, in full, then the first difference.
            qWarning("script %d: %s", i, bytes(script).toPercentEncoding(" ,:.").constData());
            // If the reader agrees with the rule, this passes and the next line reports the JIT's
            // difference instead.
            QCOMPARE(bytes(actual), bytes(expected));
            QCOMPARE(bytes(jit.fromAss(script)), bytes(expected));
        }
        // Counts every " --> ", one per cue's time line. Stepping `at` past each hit's start keeps
        // find from returning the same position again.
        for (std::size_t at = 0; (at = expected.find(" --> ", at)) != std::string::npos; ++at) {
            ++cues;
        }
    }
    // Generated scripts that gave almost no cues would prove little.
    QVERIFY2(cues > 500, qPrintable(QStringLiteral("only %1 cues").arg(cues)));
}

void TestDialogueRule::hostileShapes_data() {
    QTest::addColumn<QByteArray>("script");

    // A head with good times but nothing after the end time's comma; the rows below pile such
    // heads up in shapes that make a search engine backtrack.
    const QByteArray head = "Dialogue: 0,0:00:09.00,0:00:09.00,";
    const QByteArray good = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,ok";
    QTest::newRow("heads, then commas")
        << good + "\r\n" + head.repeated(50) + QByteArray(",x").repeated(200) + "\r\n" + good;
    QTest::newRow("heads with fields between") << (head + ",x").repeated(100) + "\n" + good;
    QTest::newRow("margins, no effect comma") << head + QByteArray(",1,1,1").repeated(100);
    // 300 "1," pairs give margins everywhere, then a letter; the next row ends in a digit instead
    // of the final comma.
    QTest::newRow("digit pairs") << head + QByteArray("1,").repeated(300) + "x";
    QTest::newRow("digit pairs, no final comma") << head + QByteArray("1,").repeated(300) + "1";
    QTest::newRow("long digit runs")
        << head + QByteArray(",") + QByteArray(500, '7') + "," + QByteArray(500, '7') + ",7,,t";
    QTest::newRow("layer digits without comma")
        << "Dialogue: " + QByteArray(1000, '1') + " " + good;
    // "Marked=" must be followed by digits, so a second "Marked=" is the layer's damage.
    QTest::newRow("marked twice") << QByteArray(
        "Dialogue: Marked=Marked=0,0:00:01.00,0:00:02.00,,0,0,0,,x");
    QTest::newRow("heads inside heads") << head + head + head + "a,0,0,0,,b" + head;
    QTest::newRow("fields cut by line ends")
        << head + "a\r,0,0,0,,x\n" + head + "a,0\n,0,0,,x\r\n" + head + "a,0,0,0\r,,x";
    // bytes() of a string_view literal keeps the embedded NULs that a C string would cut off.
    QTest::newRow("NUL bytes in fields")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,A\0B,,0,0,0,\0,\0t\0"sv);
    QTest::newRow("script ends in the head") << good + "\n" + head.left(30);
    QTest::newRow("script ends after the margins") << good + "\n" + head + "a,0,0,0";
}

void TestDialogueRule::hostileShapes() {
    QFETCH(QByteArray, script);
    // toStdString keeps every byte, NULs included.
    compareWithRule(script.toStdString());
}

void TestDialogueRule::corpus_data() {
    // Paths of the corpus scripts; the empty path in corpus() below stands for a corpus that is
    // not available.
    addCorpusRows();
}

void TestDialogueRule::corpus() {
    QFETCH(QString, path);
    // No corpus skips the row rather than failing it.
    if (path.isEmpty()) {
        QSKIP("OMBREL_CORPUS_DIR is not set or holds no scripts");
    }
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    // Decoded as the app decodes a file, so both readers get the same bytes the app would pass
    // them.
    compareWithRule(SRT::DecodeScript(file.readAll().toStdString()));
}

QTEST_APPLESS_MAIN(TestDialogueRule)
#include "test_dialogue_rule.moc"
