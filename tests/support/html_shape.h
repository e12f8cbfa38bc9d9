#pragma once
// The measures of a rebuilt change-log page (ChangeLogPage::rebuild) that its caps bound: how
// deep elements and tables nest, the longest list, the longest run of text without a break
// opportunity, the most combining marks in a row, the text and the table cells. It reads only the
// plain markup the rebuild writes: tags without ">" in attribute values, and entities.

#include <QChar>
#include <QSet>
#include <QString>

struct HtmlShape {
    bool balanced = true; // every end tag closes the element open last, and all are closed
    int depth = 0;
    int tableDepth = 0;
    int longestRun = 0;     // characters without a space, U+200B, line break or block boundary
    int mostMarks = 0;      // combining marks in a row
    int textCharacters = 0; // characters of text, not counting blanks and U+200B
    int weightedText = 0;   // the same, each doubled per table it is in
    int cells = 0;
    int widestRow = 0;
    int longestList = 0; // items directly in one list
    int preformattedLines = 0;
    int weightedLines = 0; // line breaks and preformatted lines, each doubled per table
    QString text;          // entities decoded, tags left out

    static HtmlShape of(const QString& html) {
        static const QSet<QString> inlineTags = {"a",   "b",    "i",     "em",  "strong", "u",
                                                 "s",   "code", "tt",    "kbd", "samp",   "var",
                                                 "sub", "sup",  "small", "big", "cite",   "dfn"};
        HtmlShape shape;
        QStringList open;
        int tables = 0;
        int run = 0;
        int marks = 0;
        QList<int> rowCells;
        QList<int> listItems;
        int pre = 0;
        const auto character = [&](char32_t c) {
            if (pre > 0 && (c == '\n' || c == '\r')) {
                ++shape.preformattedLines;
                shape.weightedLines += (1 << tables);
            }
            if (c == 0x200B || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                run = 0;
                marks = 0;
                return;
            }
            ++shape.textCharacters;
            shape.weightedText += (1 << tables);
            shape.longestRun = std::max(shape.longestRun, ++run);
            const QChar::Category category = QChar::category(c);
            const bool mark = category == QChar::Mark_NonSpacing ||
                              category == QChar::Mark_SpacingCombining ||
                              category == QChar::Mark_Enclosing;
            marks = mark ? marks + 1 : 0;
            shape.mostMarks = std::max(shape.mostMarks, marks);
        };
        for (qsizetype i = 0; i < html.size(); ++i) {
            const QChar c = html[i];
            if (c == QLatin1Char('<')) {
                const qsizetype end = html.indexOf(QLatin1Char('>'), i);
                if (end < 0) {
                    shape.balanced = false;
                    break;
                }
                const QString tag = html.mid(i + 1, end - i - 1);
                i = end;
                const bool closing = tag.startsWith(QLatin1Char('/'));
                const QString name =
                    tag.mid(closing ? 1 : 0).section(QLatin1Char(' '), 0, 0).toLower();
                if (!inlineTags.contains(name))
                    run = 0;
                if (name == QLatin1String("br"))
                    shape.weightedLines += (1 << tables);
                if (name == QLatin1String("br") || name == QLatin1String("hr"))
                    continue;
                if (closing) {
                    if (open.isEmpty() || open.last() != name) {
                        shape.balanced = false;
                        continue;
                    }
                    open.removeLast();
                    if (name == QLatin1String("table"))
                        --tables;
                    if (name == QLatin1String("pre"))
                        --pre;
                    if (name == QLatin1String("tr") && !rowCells.isEmpty())
                        rowCells.removeLast();
                    if ((name == QLatin1String("ul") || name == QLatin1String("ol")) &&
                        !listItems.isEmpty())
                        listItems.removeLast();
                    continue;
                }
                if (name == QLatin1String("li") && !open.isEmpty() &&
                    (open.last() == QLatin1String("ul") || open.last() == QLatin1String("ol")) &&
                    !listItems.isEmpty())
                    shape.longestList = std::max(shape.longestList, ++listItems.last());
                if (name == QLatin1String("ul") || name == QLatin1String("ol"))
                    listItems.append(0);
                open.append(name);
                shape.depth = std::max(shape.depth, int(open.size()));
                if (name == QLatin1String("table"))
                    shape.tableDepth = std::max(shape.tableDepth, ++tables);
                if (name == QLatin1String("pre"))
                    ++pre;
                if (name == QLatin1String("tr"))
                    rowCells.append(0);
                if (name == QLatin1String("td") || name == QLatin1String("th")) {
                    ++shape.cells;
                    if (!rowCells.isEmpty())
                        shape.widestRow = std::max(shape.widestRow, ++rowCells.last());
                }
            } else if (c == QLatin1Char('&')) {
                const qsizetype end = html.indexOf(QLatin1Char(';'), i);
                const QString entity = html.mid(i, end - i + 1);
                i = end;
                const QChar decoded = entity == QLatin1String("&amp;")  ? QLatin1Char('&')
                                      : entity == QLatin1String("&lt;") ? QLatin1Char('<')
                                      : entity == QLatin1String("&gt;") ? QLatin1Char('>')
                                                                        : QLatin1Char('"');
                shape.text += decoded;
                character(decoded.unicode());
            } else if (c.isHighSurrogate() && i + 1 < html.size()) {
                shape.text += html.mid(i, 2);
                character(QChar::surrogateToUcs4(c, html[i + 1]));
                ++i;
            } else {
                shape.text += c;
                character(c.unicode());
            }
        }
        if (!open.isEmpty())
            shape.balanced = false;
        return shape;
    }
};
