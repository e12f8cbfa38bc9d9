// The dialogue reader: SubStation Alpha bytes in, SubRip bytes out.

#include "conversion/cue_writer.h"
#include "conversion/srt.h"
#include "tests/conversion/bytes.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::string_view_literals;

namespace {

// The view carries the array's exact size, so embedded NULs are input and no terminator is relied
// on.
QByteArray convert(const QByteArray& script) {
    return QByteArray::fromStdString(
        SRT::FromAss(std::string_view(script.constData(), std::size_t(script.size()))));
}

// Traced: ".50" hundredths become ",500" milliseconds, the one-digit hour is padded to "00", and
// "\N" becomes a newline. The cue is numbered 1 and ends with a newline.
const QByteArray kHelloLine =
    bytes(R"(Dialogue: 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hello\Nworld)"sv);
const QByteArray kHelloCue = bytes("1\n00:00:01,500 --> 00:00:04,000\nHello\nworld\n"sv);

// A short SSA v4 script as older editors wrote it.
const QByteArray kSsaV4Script = bytes("[Script Info]\r\n"
                                      "ScriptType: v4.00\r\n"
                                      "\r\n"
                                      "[Events]\r\n"
                                      "Format: Marked, Start, End, Style, Name, MarginL, MarginR, "
                                      "MarginV, Effect, Text\r\n"
                                      "Dialogue: Marked=0,0:00:05.00,0:00:07.00,*Default,,0000,"
                                      "0000,0000,,Abertura\r\n"
                                      "Dialogue: Marked=1,0:00:08.00,0:00:10.00,*Default,,0000,"
                                      "0000,0000,!Effect,Pr\xf3logo\\Nfim\r\n"sv);

} // namespace

// Each slot compares SRT::FromAss output with literal SubRip bytes, except concurrentCallsAgree,
// which builds its expected text in code.
class TestFromAss : public QObject {
    Q_OBJECT

private slots:
    void convertsScripts_data();
    void convertsScripts();
    void lineEnds_data();
    void lineEnds();
    void bytesPassThrough_data();
    void bytesPassThrough();
    void ssaV4Script();
    void utf16Scripts_data();
    void utf16Scripts();
    void textAtEveryOffset_data();
    void textAtEveryOffset();
    void viewWithoutTerminator_data();
    void viewWithoutTerminator();
    void longLines_data();
    void longLines();
    void hostileLines_data();
    void hostileLines();
    void hugeLines_data();
    void hugeLines();
    void documentWithinBound_data();
    void documentWithinBound();
    void concurrentCallsAgree();
};

void TestFromAss::convertsScripts_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("srt");

    QTest::newRow("single line") << kHelloLine << kHelloCue;
    // The Comment line gives no cue, so the next Dialogue is numbered 2 after a blank line.
    // "0:01:02.05" comes out as 00:01:02,050, and the commas inside the text and the override tags
    // stay as they are.
    QTest::newRow("comment skipped, commas and overrides kept")
        << kHelloLine + "\n" +
               bytes(
                   "Comment: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,note\n"
                   R"(Dialogue: 1,0:01:02.05,0:01:03.99,Sign,Bob,0000,0000,0000,,{\i1}Yes, no{\i0}\Nmaybe\Nlater)"
                   "\n"sv)
        << kHelloCue + "\n" +
               bytes("2\n00:01:02,050 --> 00:01:03,990\n{\\i1}Yes, no{\\i0}\nmaybe\nlater\n"sv);
    QTest::newRow("two markers")
        << bytes(R"(Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,one\Ntwo\Nthree)"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\none\ntwo\nthree\n"sv);
    // No input, no output: not even a newline.
    QTest::newRow("empty input") << QByteArray() << QByteArray();
    QTest::newRow("no dialogue")
        << bytes("[Script Info]\nTitle: x\n\n[Events]\nFormat: Layer, Start, End, Text\n"sv)
        << QByteArray();
    // An empty text still writes its line. That line's newline plus the separator before cue 2
    // leave two empty lines.
    QTest::newRow("empty text, two empty lines before the next cue")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,\n"sv) + kHelloLine
        << bytes("1\n00:00:01,000 --> 00:00:02,000\n\n\n"
                 "2\n00:00:01,500 --> 00:00:04,000\nHello\nworld\n"sv);
    // Hours take a single digit, so "10:" gives no head and no cue.
    QTest::newRow("two-digit hours")
        << bytes("Dialogue: 0,10:00:00.00,10:00:01.00,Default,,0,0,0,,late"sv) << QByteArray();
    // The head word must be followed by a blank; "Dialogue:0" matches nothing.
    QTest::newRow("no blank after the colon")
        << bytes("Dialogue:0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x"sv) << QByteArray();
    QTest::newRow("ssa marked layer")
        << bytes("Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0,0,0,,old"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\nold\n"sv);
    // The SSA form needs at least one digit after "Marked=", and no other word is accepted before
    // the layer.
    QTest::newRow("marked without digits")
        << bytes("Dialogue: Marked=,0:00:01.00,0:00:02.00,Default,,0,0,0,,old"sv) << QByteArray();
    QTest::newRow("other word before the layer")
        << bytes("Dialogue: Layer=0,0:00:01.00,0:00:02.00,Default,,0,0,0,,old"sv) << QByteArray();
    QTest::newRow("multi-digit layer")
        << bytes("Dialogue: 10,0:00:01.00,0:00:02.00,Default,,0,0,0,,x"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\nx\n"sv);
    // With a comma the two digits come out as ",050", unlike ".50", which gives ",500" in the row
    // above.
    QTest::newRow("comma before the hundredths")
        << bytes("Dialogue: 0,0:00:01,50,0:00:02.00,Default,,0,0,0,,comma"sv)
        << bytes("1\n00:00:01,050 --> 00:00:02,000\ncomma\n"sv);
    // "0:00:01:50" is written as 00:01:50,000, with no hundredths.
    QTest::newRow("colon before the hundredths")
        << bytes("Dialogue: 0,0:00:01:50,0:00:02.00,Default,,0,0,0,,colon"sv)
        << bytes("1\n00:01:50,000 --> 00:00:02,000\ncolon\n"sv);
    // The effect slot holds no comma; the commas after it belong to the text.
    QTest::newRow("effect without commas passed over")
        << bytes(
               "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,Scroll up;10;20;,text, with comma"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\ntext, with comma\n"sv);
    // A digit in the name slot is taken as the first margin, so the slots shift by one. Margins
    // 1,0,0, the effect takes "0", and the text begins with the comma that is left.
    QTest::newRow("numeric name taken for a margin")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,1,0,0,0,,numeric name"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\n,numeric name\n"sv);
    // Margins must be digits; a letter there gives no cue.
    QTest::newRow("margins not digits")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,a,0,0,,x"sv) << QByteArray();
    QTest::newRow("type word is case-sensitive")
        << bytes("dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x\n"
                 "DIALOGUE: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x"sv)
        << QByteArray();
    // Only backslash and capital N breaks. In "\\N" the second backslash and the N make the break,
    // leaving one backslash before it, and a backslash at the very end stays.
    QTest::newRow("only a capital N breaks")
        << bytes(R"(Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a\nb\hc\\Nd\)"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\na\\nb\\hc\\\nd\\\n"sv);
    // The head is sought anywhere in a line, so a byte before "Dialogue" does not stop it.
    QTest::newRow("found anywhere in a line")
        << bytes("pDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\nx\n"sv);
    // The first match's text runs to the line end and takes the inner head with it; the search
    // resumes after that text, so the inner head gives no cue of its own.
    QTest::newRow("search goes on after the match, not inside it")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,"
                 "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,inner"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\n"
                 "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,inner\n"sv);
    // Numbers count only the cues written, so the broken line leaves no gap. A start later than
    // the end is written as it stands, in script order.
    QTest::newRow("numbered without gaps, unsorted")
        << bytes("Dialogue: 0,0:00:09.00,0:00:01.00,Default,,0,0,0,,a\n"
                 "Dialogue: broken\n"
                 "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,b\n"sv)
        << bytes("1\n00:00:09,000 --> 00:00:01,000\na\n\n"
                 "2\n00:00:02,000 --> 00:00:03,000\nb\n"sv);
}

void TestFromAss::convertsScripts() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, srt);
    QCOMPARE(convert(script), srt);
}

void TestFromAss::lineEnds_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("srt");

    const QByteArray a = bytes(R"(Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a\Nb)"sv);
    const QByteArray b = bytes("Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,c"sv);
    const QByteArray cues = bytes("1\n00:00:01,000 --> 00:00:02,000\na\nb\n\n"
                                  "2\n00:00:03,000 --> 00:00:04,000\nc\n"sv);
    QTest::newRow("LF") << a + "\n" + b + "\n" << cues;
    QTest::newRow("CRLF") << a + "\r\n" + b + "\r\n" << cues;
    QTest::newRow("CR only") << a + "\r" + b + "\r" << cues;
    // "\r\n\r" is two line ends with an empty line between, which adds nothing.
    QTest::newRow("mixed, no final line end") << a + "\r\n\r" + b << cues;
    // The CR of the CRLF is not part of the empty text.
    QTest::newRow("empty text before CRLF")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,\r\n"sv)
        << bytes("1\n00:00:01,000 --> 00:00:02,000\n\n"sv);
    // A line end between the fields breaks the head; the rest of the line has no head of its own.
    QTest::newRow("line end inside the fields")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default\r\n,,0,0,0,,x\r\n"sv) << QByteArray();
    QTest::newRow("CR inside the fields")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default\r,,0,0,0,,x\r"sv) << QByteArray();
    // The effect slot may not span a CR either.
    QTest::newRow("CR inside the effect")
        << bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,Fx\r,x\r"sv) << QByteArray();
}

void TestFromAss::lineEnds() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, srt);
    QCOMPARE(convert(script), srt);
}

void TestFromAss::bytesPassThrough_data() {
    QTest::addColumn<QByteArray>("text");

    // Text bytes are copied without decoding: valid UTF-8, malformed UTF-8, cp1252 and NULs come
    // out unchanged.
    QTest::newRow("utf-8") << bytes("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"sv);
    QTest::newRow("invalid utf-8") << bytes("\xc3\x28 \xa0\xa1 \xed\xa0\x80 \xff\xfe\xc0\xaf"sv);
    QTest::newRow("cp1252") << bytes("Pr\xf3logo \x93quoted\x94 \x85 at\xe9"sv);
    QTest::newRow("NUL bytes") << bytes("a\0b\0\0c"sv);
    // Every byte value except CR and LF, in one text, built by a lambda that is called at once.
    QTest::newRow("every non-line-end byte") << [] {
        QByteArray all;
        for (int c = 0; c < 256; ++c) {
            if (c != '\r' && c != '\n') {
                all.append(char(c));
            }
        }
        return all;
    }();
}

void TestFromAss::bytesPassThrough() {
    QFETCH(QByteArray, text);
    // The bytes also stand in the fields that are skipped.
    const QByteArray script =
        "Dialogue: 0,0:00:01.00,0:00:02.00,St" + text + "yle," + text + ",0,0,0,," + text + "\r\n";
    // The CRLF ends the text and does not reach the cue; the text is written with a bare LF.
    QCOMPARE(convert(script), "1\n00:00:01,000 --> 00:00:02,000\n" + text + "\n");
}

// SSA v4 shapes: "Marked=" layers, a "*" on the style, four-digit margins, an effect word and a
// cp1252 byte, which passes through unchanged.
void TestFromAss::ssaV4Script() {
    QCOMPARE(convert(kSsaV4Script), bytes("1\n00:00:05,000 --> 00:00:07,000\nAbertura\n\n"
                                          "2\n00:00:08,000 --> 00:00:10,000\nPr\xf3logo\nfim\n"sv));
}

void TestFromAss::utf16Scripts_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("srt");

    // "Dialogue: ...,日本\Nabc" with an astral character, CRLF line ends.
    const QString text = QStringLiteral("\uFEFF[Events]\r\nDialogue: 0,0:00:01.00,0:00:02.00,"
                                        "Default,,0,0,0,,\u65e5\u672c\\Nabc \U0001F600\r\n");
    const QByteArray srt = bytes("1\n00:00:01,000 --> 00:00:02,000\n\xe6\x97\xa5\xe6\x9c\xac\n"
                                 "abc \xf0\x9f\x98\x80\n"sv);
    // Each UTF-16 unit is split into its two bytes and written in both orders. The BOM is the
    // first unit, and the astral character is two surrogate units, each written alone.
    QByteArray little;
    QByteArray big;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        little.append(low).append(high);
        big.append(high).append(low);
    }
    QTest::newRow("UTF-16 LE") << little << srt;
    QTest::newRow("UTF-16 BE") << big << srt;
    // The same text as UTF-8 with its BOM must give the same cue.
    QTest::newRow("UTF-8 with BOM") << text.toUtf8() << srt;
}

void TestFromAss::utf16Scripts() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, srt);
    // What the app does with a file's bytes.
    const std::string script = SRT::DecodeScript(file.toStdString());
    // The decoded script is UTF-8, so the CJK and astral characters come out as their UTF-8 bytes.
    QCOMPARE(QByteArray::fromStdString(SRT::FromAss(script)), srt);
}

void TestFromAss::textAtEveryOffset_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("lineEnd");

    // The text is scanned in blocks: a marker, a lone backslash or the line
    // end may fall on any byte of a block, or straddle two.
    for (int offset = 0; offset < 40; ++offset) {
        // Pads of 0 to 39 bytes shift the text within a block; 40 offsets, four ends and three
        // shapes give 480 rows.
        const QByteArray pad(offset, 'a');
        for (const char* end : {"", "\r\n", "\r", "\n"}) {
            // Row names carry the offset and the line end in hex, such as "3 0d0a".
            const QByteArray name = QByteArray::number(offset) + " " + QByteArray(end).toHex();
            QTest::newRow(name + " marker") << pad + "\\N" + pad << QByteArray(end);
            QTest::newRow(name + " backslash") << pad + "\\" << QByteArray(end);
            QTest::newRow(name + " plain") << pad << QByteArray(end);
        }
    }
}

void TestFromAss::textAtEveryOffset() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, lineEnd);
    const QByteArray head = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,";
    QByteArray expected = text;
    // Every marker becomes a newline; a lone backslash stays.
    expected.replace("\\N", "\n");
    // Bytes after the line end are no part of the text.
    const QByteArray after = lineEnd.isEmpty() ? QByteArray() : "x\\N" + lineEnd;
    QCOMPARE(convert(head + text + lineEnd + after),
             "1\n00:00:01,000 --> 00:00:02,000\n" + expected + "\n");
}

void TestFromAss::viewWithoutTerminator_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("beyond");

    // The view ends where the script ends; the bytes after it belong to
    // someone else. Nothing after it: an exact-size buffer, so that a read
    // past the end is caught by the address sanitizer. "N" and a line end
    // after it: a read past the end shows in the cue text in any build.
    for (int offset = 0; offset < 40; ++offset) {
        const QByteArray pad(offset, 'a');
        for (const char* beyond : {"", "N\r\n", "\\N"}) {
            const QByteArray name =
                QByteArray::number(offset) + " then " + QByteArray(beyond).toHex();
            QTest::newRow(name + " backslash last") << pad + "\\" << QByteArray(beyond);
            QTest::newRow(name + " marker last") << pad + "\\N" << QByteArray(beyond);
            QTest::newRow(name + " plain") << pad << QByteArray(beyond);
        }
    }
}

void TestFromAss::viewWithoutTerminator() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, beyond);
    const QByteArray script = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,," + text;
    const std::size_t size = std::size_t(script.size());
    // The buffer holds the script and then `beyond`; with an empty `beyond` it is exactly the
    // script's size.
    const std::unique_ptr<char[]> buffer(new char[size + std::size_t(beyond.size())]);
    std::memcpy(buffer.get(), script.constData(), size);
    std::memcpy(buffer.get() + size, beyond.constData(), std::size_t(beyond.size()));

    QByteArray expected = text;
    expected.replace("\\N", "\n");
    // Only `size` bytes are in the view; the expected cue has no trace of `beyond`.
    QCOMPARE(bytes(SRT::FromAss(std::string_view(buffer.get(), size))),
             "1\n00:00:01,000 --> 00:00:02,000\n" + expected + "\n");
}

void TestFromAss::longLines_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("srt");

    const QByteArray head = "Dialogue: 0,0:00:01.00,0:00:02.00,";
    const QByteArray time = "1\n00:00:01,000 --> 00:00:02,000\n";
    // 1 << 20 is 1,048,576 bytes.
    const QByteArray megabyte(1 << 20, 'x');
    const QByteArray commas(50000, ',');
    QTest::newRow("1 MB text") << head + "Default,,0,0,0,," + megabyte + "\r\n"
                               << time + megabyte + "\n";
    // The megabyte stands in the fields before the margins; the three margins after it still give
    // the cue.
    QTest::newRow("1 MB name") << head + megabyte + ",0,0,0,,x" << time + "x\n";
    // Two commas after the megabyte but no margins: no cue.
    QTest::newRow("1 MB line without margins") << head + megabyte + ",," << QByteArray();
    // 50,000 commas in the text all come out.
    QTest::newRow("commas in the text")
        << head + "Default,,0,0,0,," + commas << time + commas + "\n";
    QTest::newRow("commas without margins") << head + commas + "x" << QByteArray();
    // Traced: five "1," pairs go to the style, the three margins and the effect, so the text is
    // the other 29,995 pairs and the "x".
    QTest::newRow("commas and digits") << head + QByteArray("1,").repeated(30000) + "x"
                                       << time + QByteArray("1,").repeated(29995) + "x\n";
}

void TestFromAss::longLines() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, srt);
    QCOMPARE(convert(script), srt);
}

void TestFromAss::hostileLines_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("srt");

    // Heads whose times are valid but whose margins never come: once the
    // first of them fails, the reader skips the rest of its line. These rows
    // check that the skip neither loses a cue nor finds one too many.
    const QByteArray one = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,one";
    const QByteArray two = "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,two";
    const QByteArray cueOne = "1\n00:00:01,000 --> 00:00:02,000\none\n";
    const QByteArray cueTwo = "00:00:03,000 --> 00:00:04,000\ntwo\n";
    // Two good cues, numbered 1 and 2 with a blank line between.
    const QByteArray both = cueOne + "\n2\n" + cueTwo;
    const QByteArray head = "Dialogue: 0,0:00:09.00,0:00:09.00,";

    // 200 heads, then 2000 ",x" that never make margins: only `one` and `two` give cues.
    QTest::newRow("many heads, then commas")
        << one + "\r\n" + head.repeated(200) + QByteArray(",x").repeated(2000) + "\r\n" + two
        << both;
    QTest::newRow("heads with fields between")
        << one + "\n" + (head + ",x").repeated(500) + "\n" + two << both;
    QTest::newRow("ssa heads")
        << one + "\r\n" + QByteArray("Dialogue: Marked=0,0:00:09.00,0:00:09.00,,").repeated(300) +
               "\r\n" + two
        << both;
    // The head is 34 bytes, so (1 << 20) / 36 gives 29,127 copies of the head and ",x", about one
    // megabyte.
    QTest::newRow("1 MB of heads")
        << one + "\r\n" + (head + ",x").repeated((1 << 20) / (head.size() + 2)) + "\r\n" + two
        << both;
    // After a failed head the next line's head is still found, whichever line end closes the
    // failed line.
    for (const char* end : {"\r\n", "\r", "\n"}) {
        QTest::newRow(QByteArray("next line after ").append(QByteArray(end).toHex()))
            << head + "Default,,0,0" + end + two << "1\n" + cueTwo;
    }
    // The CR ends the line of the failed head: the head after it is found.
    QTest::newRow("margins cut by a CR") << head + "Default,,0,0\r,0,,x " + two << "1\n" + cueTwo;
    // Heads running to the end of the script add nothing after `one`.
    QTest::newRow("no line end after the heads") << one + "\r\n" + head.repeated(50) << cueOne;
    // A head that fails before its end time says nothing about the rest of
    // its line.
    QTest::newRow("broken head, then a good one on the line") << "Dialogue: x " + two + "\r\n"
                                                              << "1\n" + cueTwo;
    // Hours of two digits fail before the end time, so the good head later on the same line is
    // found.
    QTest::newRow("two-digit hours, then a good head on the line")
        << "Dialogue: 0,10:00:00.00,10:00:01.00,Default,,0,0,0,,late " + two << "1\n" + cueTwo;
    // The first head takes the later one into its fields.
    QTest::newRow("a later head inside the first one's fields")
        << head + two << bytes("1\n00:00:09,000 --> 00:00:09,000\ntwo\n"sv);
}

void TestFromAss::hostileLines() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, srt);
    QCOMPARE(convert(script), srt);
}

void TestFromAss::hugeLines_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("srt");

    // Single lines of 16 MB and more in the shapes that make a search engine
    // backtrack, between two good lines: every one converts, to the cues the
    // rule gives, however long the line.
    constexpr int kSize = 16 << 20;
    // Times 00:00:00 mark the cue of a huge line apart from the good lines' cues.
    const QByteArray good = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,ok\r\n";
    const QByteArray head = "Dialogue: 0,0:00:00.00,0:00:00.00,";
    const QByteArray time = "00:00:00,000 --> 00:00:00,000\n";
    const QByteArray first = "1\n00:00:01,000 --> 00:00:02,000\nok\n\n";
    const QByteArray last = "00:00:01,000 --> 00:00:02,000\nok\n";
    // A good line on each side: a huge line that swallowed the next line or gave a spare cue would
    // change the numbering.
    const auto around = [&](const QByteArray& line) { return good + line + "\r\n" + good; };
    // Only the two good lines' cues, numbered 1 and 2.
    const QByteArray none = first + "2\n" + last;
    // The huge line gives cue 2 with zero times and the given text, and the last good line becomes
    // 3.
    const auto one = [&](const QByteArray& text) {
        return first + "2\n" + time + text + "\n\n3\n" + last;
    };

    const QByteArray letters(kSize, 'x');
    QTest::newRow("16 MB after a head") << around(head + letters) << none;
    QTest::newRow("16 MB name") << around(head + letters + ",0,0,0,,t") << one("t");
    // 4,194,304 copies of the 4-byte "ab\N" make 16 MB of text.
    const QByteArray markers = QByteArray("ab\\N").repeated(kSize / 4);
    QTest::newRow("16 MB text with markers") << around(head + "Default,,0,0,0,," + markers)
                                             << one(QByteArray(markers).replace("\\N", "\n"));
    QTest::newRow("16 MB of fields, then margins")
        << around(head + QByteArray("a,").repeated(kSize / 2) + "0,0,0,,text") << one("text");
    const QByteArray pairs = QByteArray("1,").repeated(kSize / 2);
    // As in longLines, five pairs (10 bytes) go to the style, the margins and the effect; the text
    // is the rest and the final "1".
    QTest::newRow("16 MB of digit pairs, no final comma")
        << around(head + pairs + "1") << one(pairs.mid(10) + "1");
    const QByteArray margins = QByteArray(",1,1,1").repeated(kSize / 6);
    // The first 9 bytes, ",1,1,1,1,", are an empty style, three margins and a "1" effect; the text
    // starts with the next "1".
    QTest::newRow("16 MB of margins") << around(head + margins) << one(margins.mid(9));
    QTest::newRow("16 MB of commas") << around(head + QByteArray(kSize, ',') + "x") << none;
    QTest::newRow("16 MB of digits after a comma")
        << around(head + "," + QByteArray(kSize, '7') + ",7,7") << none;
    // The layer of 16 MB of digits has no comma, so its head fails. The good line after the blank
    // is found on the same line and gives cue 2, with the last good line as 3.
    QTest::newRow("16 MB layer") << around("Dialogue: " + QByteArray(kSize, '1') + " " + good)
                                 << none.left(first.size()) + "2\n" + last + "\n3\n" + last;
    QTest::newRow("16 MB of failing heads")
        << around((head + ",x").repeated(kSize / (head.size() + 2))) << none;
    // Each 23-byte copy ends right after the start time, so no copy has an end time.
    QTest::newRow("16 MB of broken heads")
        << around(QByteArray("Dialogue: 0,0:00:00.00,").repeated(kSize / 23)) << none;
}

void TestFromAss::hugeLines() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, srt);
    // Checks that each row built above really exceeds 16 MiB.
    QVERIFY(script.size() > 16 << 20);
    QCOMPARE(convert(script), srt);
}

void TestFromAss::documentWithinBound_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("srt");

    // The shortest lines that give cues, many of them: blocks with long
    // numbers, and times that the output writes longer than the script.
    constexpr int kCues = 120000;
    // Two rows per time shape, with and without a final line end, expecting the same output.
    const auto rows = [&](const char* name, const QByteArray& time, const QByteArray& srtTime) {
        // An empty style, zero margins, an empty effect and an empty text.
        const QByteArray line = "Dialogue: 0," + time + "," + time + ",,0,0,0,,";
        QByteArray srt;
        for (int n = 1; n <= kCues; ++n) {
            if (n > 1)
                srt += '\n';
            // Each cue is its number, its time line and an empty text line, with a newline between
            // cues.
            srt += QByteArray::number(n) + "\n" + srtTime + " --> " + srtTime + "\n\n";
        }
        QTest::newRow(name) << (line + "\n").repeated(kCues) << srt;
        QTest::newRow(QByteArray(name).append(", no line end at the end").constData())
            << (line + "\n").repeated(kCues - 1) + line << srt;
    };
    rows("hundredths", "0:00:01.50", "00:00:01,500");
    // A 10-byte time such as "0:00:99999" is written as the 15-byte "00:00:99999,000", so here the
    // output outgrows the input.
    rows("seconds run long", "0:00:99999", "00:00:99999,000");
    // As in the earlier colon row, "0:00:00:99" is written as 00:00:99,000.
    rows("colon before the hundredths", "0:00:00:99", "00:00:99,000");
}

void TestFromAss::documentWithinBound() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, srt);
    const std::string document =
        SRT::FromAss(std::string_view(script.constData(), std::size_t(script.size())));
    QCOMPARE(bytes(document), srt);
    // Within the bound the document never leaves the buffer reserved for it.
    QVERIFY2(document.size() <= SRT::detail::documentBound(std::size_t(script.size())),
             "the document outgrew its reservation");
}

void TestFromAss::concurrentCallsAgree() {
    // Calls share no state; each thread must get its own cues.
    std::vector<std::string> scripts;
    std::vector<std::string> expected;
    // Eight scripts of 2000 lines each. The start second is the thread's index, so each thread's
    // output differs from every other's.
    for (int i = 0; i < 8; ++i) {
        std::string script;
        std::string srt;
        for (int n = 1; n <= 2000; ++n) {
            const std::string text = "t" + std::to_string(i) + "-" + std::to_string(n);
            script += "Dialogue: 0,0:00:0" + std::to_string(i) + ".00,0:00:01.00,D,,0,0,0,," +
                      text + "\r\n";
            srt += (n > 1 ? "\n" : "") + std::to_string(n) + "\n00:00:0" + std::to_string(i) +
                   ",000 --> 00:00:01,000\n" + text + "\n";
        }
        scripts.push_back(script);
        expected.push_back(srt);
    }
    std::vector<std::string> results(scripts.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // Each thread writes only its own slot of `results`, which is sized before any thread
        // starts and never resized; `i` is captured by value.
        threads.emplace_back([&, i] { results[i] = SRT::FromAss(scripts[i]); });
    }
    // Every thread is joined before any result is read.
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        QCOMPARE(QByteArray::fromStdString(results[i]), QByteArray::fromStdString(expected[i]));
    }
}

QTEST_APPLESS_MAIN(TestFromAss)
#include "test_from_ass.moc"
