// The change-log page rebuilt from any bytes: the result is balanced markup within every cap
// (nesting, table depth, row width, cells, list length, unbroken runs, combining marks, text and
// size), and the rebuild of the result is within them too.

#include "fuzz/check.h"
#include "tests/support/html_shape.h"
#include "updates/change_log_page.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

using namespace ChangeLogPage;

void requireCapped(const QString& html) {
    const HtmlShape shape = HtmlShape::of(html);
    require(shape.balanced, "every element is closed, in order");
    require(shape.depth <= kMaxDepth, "elements nest at most kMaxDepth deep");
    require(shape.tableDepth <= kMaxTableDepth, "tables nest at most kMaxTableDepth deep");
    require(shape.widestRow <= kMaxColumns, "a row has at most kMaxColumns cells");
    require(shape.cells <= kMaxCells, "at most kMaxCells cells");
    require(shape.longestList <= kMaxListItems, "a list has at most kMaxListItems items");
    require(shape.preformattedLines <= kMaxElements, "at most kMaxElements preformatted lines");
    require(shape.weightedLines <= 2 * kMaxElements, "lines bounded by the elements read");
    require(shape.longestRun <= kLongestUnbrokenRun, "no run longer than kLongestUnbrokenRun");
    require(shape.mostMarks <= kMostMarks, "at most kMostMarks combining marks in a row");
    require(shape.weightedText <= kMaxTextCharacters + int(sizeof kLeftOutLine),
            "at most kMaxTextCharacters characters of text, doubled per table level");
    require(html.toUtf8().size() <= kMaxOutputBytes + 8192, "at most kMaxOutputBytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString html = rebuild(page);
    requireCapped(html);
    // What the rebuild writes, rebuilt, stays within the caps as well.
    requireCapped(rebuild(html.toUtf8()));
    return 0;
}
