// The change-log page as the viewer shows it: hostile pages come out capped with their text
// kept; ordinary change logs come out looking as Qt shows the page itself.

#include "tests/support/html_shape.h"
#include "updates/change_log_page.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

namespace {

using namespace ChangeLogPage;

// This is the break the rebuild inserts into long runs; shownText strips it and longRunsGetBreaks
// expects it at each cut.
const QString kZeroWidthSpace(QChar(0x200B));

// One entry with a heading, an emphasised paragraph and a list holding a link, numbered by n so
// repeated entries differ; the 4 MiB row repeats it until the page reaches that size.
QByteArray changeLogEntry(int n) {
    return "<h2>Version 1." + QByteArray::number(n) +
           "</h2>\n<p>Released in <i>spring</i>.</p>\n<ul>\n<li>Fixed <b>two</b> bugs.</li>\n"
           "<li>See <a href=\"https://ombrel.app/help#save\">the help</a>.</li>\n</ul>\n";
}

// The text of the laid-out document, no-break spaces kept, a new line between blocks.
QString rawText(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    // Qt's raw text separates paragraphs with U+2029 and marks line breaks with U+2028; both
    // become a new line, so expected strings can use plain newlines.
    return document.toRawText().replace(QChar(0x2029), '\n').replace(QChar(0x2028), '\n');
}

// What a reader sees of html: its text without the break opportunities the rebuild adds.
QString shownText(const QString& html) {
    return rawText(html).remove(kZeroWidthSpace);
}

// The visible look of a document, block by block: heading level, list level and style,
// table cell, and per run of text its weight, slant, underline, fixed pitch, link and anchors.
QStringList look(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    // Each block becomes one line, so two documents compare equal only with the same blocks in the
    // same order; heading level 0 is an ordinary block.
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = QStringLiteral("h%1").arg(block.blockFormat().headingLevel());
        // The indent and the numeric style describe a list, so lists compare without depending on
        // list object identity.
        if (const QTextList* list = block.textList())
            line += QStringLiteral(" list%1/%2")
                        .arg(list->format().indent())
                        .arg(int(list->format().style()));
        QTextCursor cursor(block);
        // The cell's row and column stand for the table, so a rebuilt table matches when its cells
        // sit in the same places.
        if (const QTextTable* table = cursor.currentTable()) {
            const QTextTableCell cell = table->cellAt(cursor);
            line += QStringLiteral(" cell%1,%2").arg(cell.row()).arg(cell.column());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // One bracketed group per fragment holds the text, the weight, then i, u, s and f for
            // italic, underline, strike-out and fixed pitch, followed by the link target and
            // anchor names. Fragments split at every format change, so differing run boundaries
            // show up as well.
            line += QStringLiteral(" [%1|w%2%3%4%5%6|%7|%8]")
                        .arg(fragment.text())
                        .arg(format.fontWeight())
                        .arg(format.fontItalic() ? "i" : "")
                        .arg(format.fontUnderline() ? "u" : "")
                        .arg(format.fontStrikeOut() ? "s" : "")
                        .arg(format.fontFixedPitch() ? "f" : "")
                        .arg(format.anchorHref())
                        .arg(format.anchorNames().join(','));
        }
        lines << line;
    }
    return lines;
}

} // namespace

// Each slot with a _data twin runs once per row added there; the column names must match the names
// used in QFETCH.
class TestChangeLogPage : public QObject {
    Q_OBJECT

private slots:
    // Pages that froze the window. Each comes out within every cap, keeps its text up to the
    // cap, and ends with the closing line exactly when something was left out.
    void hostilePagesAreCapped_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("tableDepth"); // how deep tables nest in the page shown

        // Opening tags without closes: each copy nests a table one level deeper.
        const QByteArray cell = "<table><tr><td>";
        // Rows of 18, 20 and 250 levels alike expect a shown table depth of kMaxTableDepth, so
        // deeper nesting is held at the cap while the innermost text stays.
        QTest::newRow("tables 18 deep") << cell.repeated(18) + "deep inside"
                                        << QStringList{"deep inside"} << false << kMaxTableDepth;
        // An x opens each level, and kept requires kMaxTableDepth lines of x, so the text of the
        // levels within the cap survives.
        QTest::newRow("tables 20 deep with text in each")
            << QByteArray("<table><tr><td>x").repeated(20) + "deep inside"
            << QStringList{"deep inside", QString("x\n").repeated(kMaxTableDepth)} << false
            << kMaxTableDepth;
        QTest::newRow("tables 250 deep") << cell.repeated(250) + "deep inside"
                                         << QStringList{"deep inside"} << false << kMaxTableDepth;
        // A table holding stray text and no cells, under twelve divs: one table remains, and both
        // words stay shown.
        QTest::newRow("stray text in a table deep in the page")
            << QByteArray("<div>").repeated(12) + "<table>stray" + QByteArray("<b>").repeated(10) +
                   "text"
            << QStringList{"stray", "text"} << false << 1;
        // Ids on a div and on items of five nested lists inside a stray row two tables deep; the
        // shown page keeps two table levels.
        QTest::newRow("ids and stray rows deep in the page")
            << QByteArray("<div>").repeated(8) + cell.repeated(2) + "<tr><div id=\"a\">" +
                   QByteArray("<ul><li id=\"b\">").repeated(5) + "deep"
            << QStringList{"deep"} << false << 2;
        // Nesting alone cuts no text: cut is false even though the output depth must stay within
        // kMaxDepth.
        QTest::newRow("10k nested divs") << QByteArray("<div>").repeated(10'000) + "deep inside"
                                         << QStringList{"deep inside"} << false << 0;
        // Since cut is false, no level's text is left out; kept spells out only the first hundred
        // levels.
        QTest::newRow("10k nested divs with text at every level")
            << QByteArray("<div>level ").repeated(10'000)
            << QStringList{QString("level \n").repeated(100)} << false << 0;
        QTest::newRow("5k nested lists") << QByteArray("<ul><li>").repeated(5'000) + "deep inside"
                                         << QStringList{"deep inside"} << false << 0;
        // At 100k nested lists, unlike 5k, something is left out and the closing line appears; the
        // first hundred items must still show.
        QTest::newRow("100k nested lists")
            << QByteArray("<ul><li>item ").repeated(100'000)
            << QStringList{QString("item \n").repeated(100)} << true << 0;
        // Neither flood of 20k items is cut, whether or not a list encloses the items; kept
        // requires the first thousand.
        QTest::newRow("20k list items")
            << "<ul>" + QByteArray("<li>item ").repeated(20'000)
            << QStringList{QString("item \n").repeated(1000)} << false << 0;
        QTest::newRow("20k list items outside any list")
            << QByteArray("<li>item ").repeated(20'000)
            << QStringList{QString("item \n").repeated(1000)} << false << 0;
        // A million cells in one row are cut, and only the word cell is required to remain.
        QTest::newRow("1M cells") << "<table><tr>" + QByteArray("<td>cell").repeated(1'000'000)
                                  << QStringList{"cell"} << true << 1;
        // The page is made only of ordinary entries, yet the row expects a cut, so size alone ends
        // a page; the start of the first entry must survive.
        QByteArray ordinary = "<html><head><title>Changes</title></head><body>";
        for (int n = 0; ordinary.size() < 4 * 1024 * 1024; ++n)
            ordinary += changeLogEntry(n);
        QTest::newRow("4 MiB change log")
            << ordinary << QStringList{"Version 1.0\nReleased"} << true << 0;
        // Unknown tags, comments and alternating inline elements do not end a run; every letter
        // must still be shown once the inserted breaks are stripped.
        QTest::newRow("run split by tags") << "<p>" + QByteArray("a<x>").repeated(20'000) + "</p>"
                                           << QStringList{QString(20'000, 'a')} << false << 0;
        QTest::newRow("run split by comments")
            << "<p>" + QByteArray("a<!-- -->").repeated(20'000) + "</p>"
            << QStringList{QString(20'000, 'a')} << false << 0;
        QTest::newRow("run split by inline elements")
            << "<p>" + QByteArray("<b>a</b><i>b</i>").repeated(5'000) + "</p>"
            << QStringList{QString("ab").repeated(5'000)} << false << 0;
        // No-break spaces join a run instead of breaking it, whether written as the entity or as
        // the raw character the next row uses.
        QTest::newRow("run joined by no-break spaces")
            << "<p>" + QByteArray("a&nbsp;").repeated(20'000) + "</p>"
            << QStringList{QString("a\u00A0").repeated(20'000)} << false << 0;
        QTest::newRow("run joined by no-break space characters")
            << "<p>" + QByteArray("a\xC2\xA0").repeated(20'000) + "</p>"
            << QStringList{QString("a\u00A0").repeated(20'000)} << false << 0;
        // Marks beyond kMostMarks on one letter are left out and the page is marked cut; exactly
        // kMostMarks marks remain after the letter.
        QTest::newRow("a letter with 400k combining marks")
            << "<p>a" + QByteArray("\xCC\x81").repeated(400'000) + "</p>"
            << QStringList{"a" + QString(kMostMarks, QChar(0x301))} << true << 0;
        // Each preformatted line counts as a line: 90k of them get cut, and the first thousand are
        // kept.
        QTest::newRow("90k lines of preformatted text")
            << "<pre>" + QByteArray("x\n").repeated(90'000) + "</pre>"
            << QStringList{QString("x\n").repeated(1000)} << true << 0;
        // Both rows inside three nested tables are cut by the line and text caps, and each keeps
        // its first two lines or words.
        QTest::newRow("lines three tables deep")
            << cell.repeated(3) + QByteArray("<div>").repeated(kMaxDepth) +
                   QByteArray("<div>x</div>").repeated(100'000)
            << QStringList{"x\nx"} << true << kMaxTableDepth;
        QTest::newRow("words three tables deep")
            << cell.repeated(3) + QByteArray("word ").repeated(100'000) << QStringList{"word word"}
            << true << kMaxTableDepth;
        // A megabyte with no break is cut to kMaxTextCharacters letters, not counting the inserted
        // breaks.
        QTest::newRow("a word of a megabyte")
            << "<p>" + QByteArray(1024 * 1024, 'w') + "</p>"
            << QStringList{QString(kMaxTextCharacters, 'w')} << true << 0;
        // The parser checks each attribute against all before it, and each stray end tag
        // against every open element.
        QByteArray attributes = "<p";
        // Distinct names a0, a1 and so on make every attribute new to the parser; the text after
        // the tag must still appear.
        for (int n = 0; n < 300'000; ++n)
            attributes += " a" + QByteArray::number(n) + "=b";
        QTest::newRow("300k attributes")
            << attributes + ">after</p>" << QStringList{"after"} << false << 0;
        // libxml2 takes about half a microsecond to report each markup error.
        QTest::newRow("a page of markup errors")
            << "<p>text " + QByteArray("&#;<?").repeated(500'000) << QStringList{"text"} << true
            << 0;
        // 40k stray end tags under 5k open divs, the case the comment above names; the text after
        // them must survive, uncut.
        QTest::newRow("stray end tags under deep nesting")
            << QByteArray("<div>").repeated(5'000) + QByteArray("</x>").repeated(40'000) + "after"
            << QStringList{"after"} << false << 0;
    }
    void hostilePagesAreCapped() {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, kept);
        QFETCH(bool, cut);
        QFETCH(int, tableDepth);
        // rebuild is the code under test; HtmlShape measures its output against each cap in turn.
        const QString html = rebuild(page);
        const HtmlShape shape = HtmlShape::of(html);
        QVERIFY(shape.balanced);
        QVERIFY2(shape.depth <= kMaxDepth, qPrintable(QString::number(shape.depth)));
        QCOMPARE(shape.tableDepth, tableDepth);
        QVERIFY2(shape.longestRun <= kLongestUnbrokenRun,
                 qPrintable(QString::number(shape.longestRun)));
        QVERIFY(shape.mostMarks <= kMostMarks);
        // Counted text may pass the cap only by the size of kLeftOutLine, leaving room for the
        // closing line on a cut page.
        QVERIFY(shape.weightedText <= kMaxTextCharacters + int(sizeof kLeftOutLine));
        QVERIFY(shape.cells <= kMaxCells);
        QVERIFY(shape.widestRow <= kMaxColumns);
        QVERIFY(shape.longestList <= kMaxListItems);
        QVERIFY(shape.preformattedLines <= kMaxElements);
        // A hidden element's start and end may each break a line.
        QVERIFY(shape.weightedLines <= 2 * kMaxElements);
        QVERIFY(html.toUtf8().size() <= kMaxOutputBytes + 4096);

        // Each kept piece is sought in the text without the inserted breaks; a failure prints only
        // the first 80 characters of the piece.
        const QString text = shownText(html);
        for (const QString& piece : kept)
            QVERIFY2(text.contains(piece), qPrintable(piece.left(80)));
        // Both ways are checked: an uncut page must not end with the closing line, and a cut one
        // must.
        QCOMPARE(text.endsWith(QLatin1String(kLeftOutLine)), cut);
    }

    // libxml2 checks each attribute of a tag against all before it: a tag keeps its first 64,
    // wherever the parser finds it, so a link named after a flood of attributes is lost.
    void attributeFloodsAreCut_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<bool>("linked");
        // Ten attributes stay under the 64 a tag keeps, so the href counts; with 100, it falls
        // beyond them and is lost.
        QTest::newRow("a few") << QByteArray() << 10 << true;
        QTest::newRow("a flood") << QByteArray() << 100 << false;
        // These prefixes put a quote or a tag inside a comment, an end tag, a declaration or a
        // quoted value; the tag after them must still be treated as a flood.
        QTest::newRow("a flood after a comment holding a quote")
            << QByteArray("<!-- <p title=\" -->") << 100 << false;
        QTest::newRow("a flood after an end tag holding a quote")
            << QByteArray("</p title=\">") << 100 << false;
        QTest::newRow("a flood after a declaration holding a quote")
            << QByteArray("<!DOCTYPE html \"x>") << 100 << false;
        QTest::newRow("a flood after a quoted value holding a tag")
            << QByteArray("<p title=\"<p a='\">") << 100 << false;
    }
    void attributeFloodsAreCut() {
        QFETCH(QByteArray, before);
        QFETCH(int, attributes);
        QFETCH(bool, linked);
        QByteArray page = before + "<a";
        // For n = 0 this appends a0 with a double-quoted value holding a single quote, so every
        // attribute carries a quote character.
        for (int n = 0; n < attributes; ++n)
            page += " a" + QByteArray::number(n) + "=\"'\"";
        page += " href=\"https://ombrel.app/\">link</a>";
        QTextDocument document;
        document.setHtml(rebuild(page));
        // The link text must survive in every row; only its target depends on the row.
        const QTextCursor link = document.find("link");
        QVERIFY(!link.isNull());
        QCOMPARE(link.charFormat().anchorHref(),
                 linked ? QString("https://ombrel.app/") : QString());
    }

    // Runs are broken after kLongestUnbrokenRun characters wherever they fall; shorter runs,
    // surrogate pairs and links stay whole.
    void longRunsGetBreaks_data() {
        constexpr int n = kLongestUnbrokenRun;
        const QString x = QString(n, 'x');
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shown");
        // A run of exactly n gets no break, and n + 1 gets one after the nth character; three
        // times n gets two breaks.
        QTest::newRow("a run of exactly the limit") << "<p>" + x.toLatin1() + " y</p>" << x + " y";
        QTest::newRow("one more") << "<p>" + x.toLatin1() + "y</p>" << x + kZeroWidthSpace + "y";
        QTest::newRow("three times the limit") << "<p>" + (x + x + x).toLatin1() + "</p>"
                                               << x + kZeroWidthSpace + x + kZeroWidthSpace + x;
        QTest::newRow("tags do not end a run")
            << "<p>" + x.toLatin1() + "<b>yy</b></p>" << x + kZeroWidthSpace + "yy";
        // The entity counts as one character: n - 1 x's plus the ampersand reach n, so the break
        // falls before y.
        QTest::newRow("an entity is one character")
            << "<p>" + QByteArray(n - 1, 'x') + "&amp;y</p>"
            << QString(n - 1, 'x') + "&" + kZeroWidthSpace + "y";
        // The run reaches the limit at the emoji, and the break lands after the whole surrogate
        // pair, before z, never between its halves.
        QTest::newRow("surrogate pair across the limit")
            << "<p>" + QByteArray(n - 1, 'x') + "\xF0\x9F\x98\x80z</p>"
            << QString(n - 1, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + kZeroWidthSpace + "z";
        // The line break resets the count, so two runs of exactly n need no inserted break.
        QTest::newRow("a line break ends a run")
            << "<p>" + x.toLatin1() + "<br>" + x.toLatin1() + "</p>" << x + "\n" + x;
        // Only shown text counts: a target three times the limit leaves the shown word unbroken.
        const QByteArray href = "https://ombrel.app/" + QByteArray(3 * n, 'p');
        QTest::newRow("long link target")
            << "<p><a href=\"" + href + "\">log</a></p>" << QString("log");
    }
    void longRunsGetBreaks() {
        QFETCH(QByteArray, page);
        QFETCH(QString, shown);
        QCOMPARE(rawText(rebuild(page)), shown);
    }

    // Ordinary change logs look as Qt shows the page itself: the same blocks, headings, lists,
    // cells, emphasis, links and anchors.
    void ordinaryPagesKeepTheirLook_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("the test server's change log")
            << QByteArray("<html><head><title>Changes</title></head><body><h1>Ombrel 1.0.1</h1>"
                          "<p>Fixes.</p><p><a href=\"other.html\">older changes</a></p>"
                          "</body></html>");
        // Two entries give headings, lists and links in sequence, checking that nothing carries
        // over from one entry to the next.
        QTest::newRow("entries") << changeLogEntry(1) + changeLogEntry(2);
        QTest::newRow("headings") << QByteArray("<h1>One</h1><h2>Two</h2><h3>Three</h3>"
                                                "<h4>Four</h4><h5>Five</h5><h6>Six</h6>");
        QTest::newRow("nested lists")
            << QByteArray("<ul><li>a<ul><li>b</li><li>c<ol><li>d</li></ol></li></ul></li>"
                          "<li>e</li></ul><ol><li>one</li><li>two</li></ol>");
        QTest::newRow("emphasis") << QByteArray(
            "<p><b>b</b> <strong>strong</strong> <i>i</i> <em>em</em> <u>u</u> <s>s</s> "
            "<code>code</code> <tt>tt</tt> <kbd>kbd</kbd> <b><i>both</i></b></p>");
        QTest::newRow("links and anchors")
            << QByteArray("<p><a name=\"top\"></a>Top</p><p><a href=\"#v2\">to 2</a> and "
                          "<a href=\"https://ombrel.app/x?a=1&amp;b=2\">away</a></p>"
                          "<h2><a name=\"v2\">Version 2</a></h2>");
        QTest::newRow("preformatted") << QByteArray("<pre>int main() {\n    return 0;\n}</pre>");
        QTest::newRow("line breaks and rules") << QByteArray("<p>one<br>two<br/>three</p><hr>"
                                                             "<p>four</p>");
        QTest::newRow("simple table")
            << QByteArray("<table border=\"1\"><tr><th>Version</th><th>Date</th></tr>"
                          "<tr><td>1.0</td><td>May</td></tr><tr><td>1.1</td><td>June</td></tr>"
                          "</table><p>after</p>");
        QTest::newRow("blockquote and definitions")
            << QByteArray("<blockquote>quoted</blockquote><dl><dt>term</dt><dd>meaning</dd></dl>");
        // Named, decimal and hexadecimal entities and a no-break space must decode as Qt decodes
        // them in the original.
        QTest::newRow("entities") << QByteArray("<p>a &lt;b&gt; &amp; &quot;c&quot; &eacute; "
                                                "&#233; &#x263A; &nbsp;x</p>");
    }
    void ordinaryPagesKeepTheirLook() {
        QFETCH(QByteArray, page);
        // The original bytes, decoded as UTF-8, are what Qt shows unaided; both sides go through
        // look() so they compare block by block.
        QCOMPARE(look(rebuild(page)), look(QString::fromUtf8(page)));
    }

    // What a change log needs no more than Qt does: scripts, styles, the head, pictures and
    // forms show nothing, not even their text, and no style reaches the page.
    void pageExtrasAreDropped_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("script") << QByteArray("<p>a<script>document.write('x')</script>b</p>")
                                << "ab";
        QTest::newRow("style") << QByteArray("<style>p { color: red }</style><p>ab</p>") << "ab";
        QTest::newRow("head") << QByteArray("<html><head><title>T</title><meta charset=utf-8>"
                                            "</head><body><p>ab</p></body></html>")
                              << "ab";
        QTest::newRow("picture") << QByteArray("<p>a<img src=\"x.png\" alt=\"pic\">b</p>") << "ab";
        QTest::newRow("form") << QByteArray("<form><p>a<input value=\"v\"><select><option>o"
                                            "</option></select><textarea>t</textarea>b</p></form>")
                              << "ab";
        // An unknown element keeps its text, and the span keeps its text while its nowrap style
        // must not reach the output.
        QTest::newRow("unknown elements keep their text")
            << QByteArray("<p><x-widget>a</x-widget><span style=\"white-space:nowrap\">b</span>"
                          "</p>")
            << "ab";
    }
    void pageExtrasAreDropped() {
        QFETCH(QByteArray, page);
        QFETCH(QString, shown);
        const QString html = rebuild(page);
        QCOMPARE(shownText(html), shown);
        // The style attribute and images are checked on the markup itself, since shown text alone
        // would not reveal them.
        QVERIFY(!html.contains(QLatin1String("style=\"white-space:nowrap")));
        QVERIFY(!html.contains(QLatin1String("<img")));
    }

    // The page's byte-order mark or charset declaration decides its encoding; UTF-8 otherwise.
    void charsets_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("UTF-8") << QByteArray("<p>caf\xC3\xA9</p>");
        QTest::newRow("Latin-1 declared")
            << QByteArray("<html><head><meta charset=\"iso-8859-1\"></head><p>caf\xE9</p>");
        QTest::newRow("Latin-1 declared the old way")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=iso-8859-1\"><p>caf\xE9</p>");
        // The explicit length of 24 keeps the embedded NUL bytes, which would otherwise end the
        // literal early.
        QTest::newRow("UTF-16 with a byte-order mark")
            << QByteArray("\xFF\xFE<\0p\0>\0c\0a\0f\0\xE9\0<\0/\0p\0>\0", 24);
    }
    void charsets() {
        QFETCH(QByteArray, page);
        // Every row must show the same word, however the page encodes it.
        QCOMPARE(shownText(rebuild(page)), QString::fromUtf8("caf\xC3\xA9"));
    }

    // Any element's id is a target of in-page links, as a named anchor is.
    void idsBecomeAnchors() {
        QTextDocument document;
        document.setHtml(rebuild("<h2 id=\"v2\">Version 2</h2><p>text <span id=\"s\">here</span>"
                                 "</p><p><a id=\"a\" href=\"#v2\">back</a></p>"));
        QStringList names;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                names += it.fragment().charFormat().anchorNames();
        // Anchor names come out in document order: heading, span, then link.
        QCOMPARE(names, (QStringList{"v2", "s", "a"}));
    }

    // A NUL would end the page for the parser.
    void nulCharactersDoNotEndThePage() {
        // The length of 21 keeps the NUL and everything after it in the page; the second paragraph
        // must still be shown.
        const QString text = shownText(rebuild(QByteArray("<p>a\0b</p><p>after</p>", 21)));
        QVERIFY(text.contains("after"));
    }
};

// Creates the application object and runs every private slot, each _data slot feeding its test.
QTEST_MAIN(TestChangeLogPage)
#include "test_change_log_page.moc"
