// The change-log page as the update window shows it: ChangeLogPage::rebuild, then setHtml into a
// QTextBrowser as wide as the window's viewer and a full layout, on hostile pages and on
// ordinary ones up to the 4 MiB the viewer reads. "extra_MB" is the peak resident memory of
// one rebuild and layout above what the process held before it.
// Run with QT_QPA_PLATFORM=offscreen.

#include "updates/change_log_page.h"
#include "updates/url_connection.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// As much of piece, repeated, as fits in the viewer's cap.
QByteArray filled(const QByteArray& head, const QByteArray& piece) {
    // Integer division counts the whole pieces that fit after head and drops the rest. For
    // example, head "<p>" (3 bytes) and piece "a<x>" (4 bytes) give (kMaxBodyBytes − 3) / 4
    // copies, so the page ends within 3 bytes of the cap and never passes it.
    return head + piece.repeated((UrlConnection::kMaxBodyBytes - head.size()) / piece.size());
}

QByteArray ordinaryEntry(int n) {
    // Each n gives its own anchor id and version number, so no two entries are identical.
    return "<h2 id=\"v" + QByteArray::number(n) + "\">Version 1." + QByteArray::number(n) +
           "</h2>\n<p>Released in <i>spring</i>. <b>Fixed</b>:</p>\n<ul>\n"
           "<li>Dropping a script with <code>\\N</code> breaks kept the last line.</li>\n"
           "<li>The <a href=\"https://ombrel.app/help#save\">Save dialog</a> remembers the "
           "folder.</li>\n<li>Times past 10 hours are written with three digits.</li>\n</ul>\n";
}

QByteArray ordinaryPage(qsizetype size) {
    QByteArray page = "<html><head><title>Changes</title></head><body>\n";
    // Whole entries are appended until the page reaches size. The truncate below then cuts the
    // last entry, often mid-tag, so the page is exactly size bytes.
    for (int n = 0; page.size() < size; ++n)
        page += ordinaryEntry(n);
    page.truncate(size);
    return page;
}

// One tag with as many differently named attributes as fit.
QByteArray distinctAttributes() {
    QByteArray page = "<p";
    // The loop stops 16 bytes short of the cap, which leaves room for one more attribute and the
    // closing ">x". Attributes grow longer as n gains digits.
    for (int n = 0; page.size() < UrlConnection::kMaxBodyBytes - 16; ++n)
        page += " a" + QByteArray::number(n) + "=b";
    return page + ">x";
}

struct Page {
    const char* name;
    QByteArray bytes;
};

const std::vector<Page>& pages() {
    // Built once, on the first call from main's registration loop, so making the pages is never
    // timed. A benchmark's argument is an index into this vector.
    static const std::vector<Page> all = [] {
        const QByteArray cell = "<table><tr><td>";
        std::vector<Page> p;
        p.push_back({"ordinary_20KiB", ordinaryPage(20 * 1024)});
        p.push_back({"ordinary_4MiB", ordinaryPage(UrlConnection::kMaxBodyBytes)});
        p.push_back({"tables_18", cell.repeated(18) + "x"});
        p.push_back({"tables_20", cell.repeated(20) + "x"});
        p.push_back({"tables_250", cell.repeated(250) + "x"});
        p.push_back({"tables_4MiB", filled("", cell)});
        p.push_back({"divs_10k", QByteArray("<div>").repeated(10'000) + "x"});
        p.push_back({"divs_4MiB", filled("", "<div>x")});
        p.push_back({"lists_5k", QByteArray("<ul><li>").repeated(5'000) + "x"});
        p.push_back({"lists_100k", QByteArray("<ul><li>").repeated(100'000) + "x"});
        p.push_back({"cells_1M", "<table><tr>" + QByteArray("<td>x").repeated(1'000'000)});
        p.push_back({"cells_4MiB_rows", filled("<table>", "<tr><td>x<td>y")});
        p.push_back({"tables_3_deep_full", filled("<table><tr><td>x<td><table><tr><td>x<td><table>",
                                                  "<tr>" + QByteArray("<td>x").repeated(40))});
        p.push_back({"tables_side_by_side", filled("", "<table><tr><td>x<td>y</table>")});
        p.push_back({"stray_ends", QByteArray("<div>").repeated(100'000) +
                                       QByteArray("</x>").repeated(
                                           (UrlConnection::kMaxBodyBytes - 500'000) / 4)});
        p.push_back({"stray_ends_in_svg", "<svg>" + QByteArray("<div>").repeated(20'000) +
                                              QByteArray("</x>").repeated(900'000)});
        p.push_back({"attributes_4MiB", distinctAttributes()});
        p.push_back({"control_characters_4MiB", filled("<p>", "\x01")});
        p.push_back({"instructions_4MiB", filled("<p>", "<?")});
        p.push_back({"empty_references_4MiB", filled("<p>", "&#")});
        p.push_back({"split_by_tags", filled("<p>", "a<x>")});
        p.push_back({"split_by_comments", filled("<p>", "a<!---->")});
        p.push_back({"nbsp_4MiB", filled("<p>", "a&nbsp;")});
        p.push_back({"nbsp_chars_4MiB", filled("<p>", "a\xC2\xA0")});
        p.push_back({"combining_400k", "<p>a" + QByteArray("\xCC\x81").repeated(400'000)});
        p.push_back({"combining_4MiB", filled("<p>a", "\xCC\x81")});
        p.push_back({"one_word_4MiB", filled("<p>", "w")});
        p.push_back({"pre_4MiB", filled("<pre>", "x")});
        p.push_back({"links_4MiB", filled("", "<a href=\"#a\" name=\"a\">x</a>")});
        p.push_back({"list_items_4MiB", filled("<ul>", "<li>x")});
        p.push_back({"ordered_items_4MiB", filled("<ol>", "<li>x")});
        p.push_back({"loose_items_4MiB", filled("", "<li>x")});
        p.push_back({"items_in_divs_4MiB", filled("<ul>", "<div><li>x</div>")});
        p.push_back({"line_breaks_4MiB", filled("<p>", "x<br>")});
        p.push_back({"paragraphs_4MiB", filled("", "<p>x")});
        p.push_back({"headings_4MiB", filled("", "<h1>x</h1>")});
        p.push_back({"nested_lists_4MiB", filled("", "<ul><li>x<ul><li>y</ul></ul>")});
        p.push_back({"emphasis_4MiB", filled("<p>", "<b>x</b> <i>y</i> ")});
        p.push_back({"rules_4MiB", filled("", "<hr>")});
        p.push_back({"words_in_nested_tables", filled(cell.repeated(3), "word ")});
        p.push_back({"words_in_nested_cells", filled(QByteArray("<table><tr><td>x<td>").repeated(3),
                                                     "<td>word word word ")});
        p.push_back({"word_in_nested_tables", filled(cell.repeated(3), "w")});
        p.push_back({"words_in_a_table", filled(cell, "word ")});
        p.push_back({"lines_in_nested_tables", filled(cell.repeated(3), "<div>x</div>")});
        p.push_back({"words_in_2_tables", filled(cell.repeated(2), "word ")});
        p.push_back({"pre_lines_4MiB", filled("<pre>", "x\n")});
        p.push_back({"definitions_4MiB", filled("<dl>", "<dt>x<dd>y")});
        p.push_back({"blockquotes_4MiB", filled("", "<blockquote>x</blockquote>")});
        p.push_back({"scripts_4MiB", filled("<p>x", "<script>y</script>")});
        // mid(2) drops the leading "<p". Dropping the last 40 bytes removes ">x" and a few
        // attributes, so no ">" ever closes the run. Both pages place that run after markup that
        // holds a lone quote, one inside a comment and one inside an end tag.
        const QByteArray bomb = distinctAttributes().mid(2);
        p.push_back({"attributes_after_comment", "<!-- <p a=\" -->" + bomb.left(bomb.size() - 40)});
        p.push_back({"attributes_after_end_tag", "</p <b a=\"> <p" + bomb.left(bomb.size() - 40)});
        return p;
    }();
    return all;
}

long kibFromStatus(const char* key) {
    std::ifstream status("/proc/self/status");
    // Reads a line such as "VmRSS: 1234 kB". rfind(key, 0) tests for a prefix, and stol skips the
    // spaces and stops before " kB". This returns 0 where the file or field is missing, and
    // extra_MB then reads 0.
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

void resetPeak() {
    // On Linux, writing 5 to clear_refs resets the peak resident size (VmHWM) to the current one.
    // As a result, each iteration's reading covers only its own peak.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void showPage(benchmark::State& state) {
    const Page& page = pages()[std::size_t(state.range(0))];
    state.SetLabel(page.name);
    double extraMB = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        // Resetting and reading memory stay outside the timed region.
        state.PauseTiming();
        resetPeak();
        const long before = kibFromStatus("VmRSS:");
        state.ResumeTiming();
        {
            QTextBrowser viewer;
            viewer.resize(544, 268);
            viewer.setHtml(ChangeLogPage::rebuild(page.bytes));
            // Fixing the text width and then asking for the document size forces a full layout at
            // the viewer's width. DoNotOptimize keeps the compiler from discarding that work.
            viewer.document()->setTextWidth(viewer.viewport()->width());
            const QSizeF size = viewer.document()->documentLayout()->documentSize();
            benchmark::DoNotOptimize(size);
            // The character count after rebuild shows how much of the page survived to be laid
            // out.
            shown = viewer.document()->characterCount();
        }
        state.PauseTiming();
        // The peak is measured against the resident size read before this rebuild. The largest
        // value over the three fixed iterations is kept.
        extraMB = std::max(extraMB, double(kibFromStatus("VmHWM:") - before) / 1024.0);
        state.ResumeTiming();
    }
    state.counters["extra_MB"] = extraMB;
    state.counters["page_KiB"] = double(page.bytes.size()) / 1024.0;
    state.counters["shown_chars"] = double(shown);
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built so that Qt picks the offscreen platform even when the
    // caller did not set it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One benchmark is registered per page, each with its index as the argument. This first call
    // to pages() also builds every page before any timing starts.
    for (std::size_t k = 0; k < pages().size(); ++k)
        benchmark::RegisterBenchmark("showPage", showPage)
            ->Arg(int(k))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
