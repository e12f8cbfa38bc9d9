#pragma once
// The change-log page as the viewer shows it: parsed with libxml2's HTML parser and rebuilt as a
// plain subset that Qt's rich-text layout handles in bounded time. Qt lays out nested tables in
// time exponential in their depth, deep nesting in quadratic time and long unbroken runs in time
// quadratic in their length, all on the GUI thread; so the rebuilt page keeps headings,
// paragraphs, lists, links, anchors, emphasis, code, line breaks and simple tables, with nesting,
// run length and size capped. No network, file or entity is ever read.

#include <QByteArray>
#include <QString>

namespace ChangeLogPage {

// Elements nest at most this deep in the rebuilt page; deeper content is kept as text.
inline constexpr int kMaxDepth = 16;
// Tables nest at most this deep; deeper tables are kept as paragraphs of text.
inline constexpr int kMaxTableDepth = 3;
// A table row holds at most this many cells; further cells continue on a new row.
inline constexpr int kMaxColumns = 32;
// Qt lays out table cells slowly: a page with more cells than this ends there.
inline constexpr int kMaxCells = 1'000;
// A list holds at most this many items; further items start a new list.
inline constexpr int kMaxListItems = 100;
// Text never runs longer than this without a break opportunity (U+200B is added), nor has more
// combining marks in a row than kMostMarks (Unicode's stream-safe limit; a space is added).
inline constexpr int kLongestUnbrokenRun = 200;
inline constexpr int kMostMarks = 30;
// What is shown of a page at most: characters of text, elements (tags the page opens, shown or
// not, and lines of preformatted text) and bytes of the rebuilt page; inside tables each
// character and element counts double per level, as Qt lays out a table's cells over and over.
// A page beyond any of these ends with kLeftOutLine.
inline constexpr int kMaxTextCharacters = 200'000;
inline constexpr int kMaxElements = 25'000;
inline constexpr int kMaxOutputBytes = 1024 * 1024;
inline constexpr char kLeftOutLine[] = "The rest of this page was left out.";

// page: the bytes the server sent. Its byte-order mark or charset declaration decides the
// encoding; UTF-8 otherwise. The answer is HTML for QTextDocument::setHtml.
QString rebuild(const QByteArray& page);

} // namespace ChangeLogPage
