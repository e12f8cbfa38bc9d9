/*
 * Builds repeatable synthetic SubStation Alpha scripts. generateScript seeds a Random with the
 * variant and writes a fixed header whose ScriptType and Format lines follow ssaV4. It then
 * appends lines until the size is reached. Those lines are either corpus lines drawn at random or
 * made-up Dialogue and Comment lines built from the constant tables. corpusLines collects the
 * corpus lines from a folder in a stable order, so one variant yields one script.
 */
#include "script_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace bench {

namespace {

// SplitMix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t start) : m_state(start) {}
    std::uint64_t next() {
        // Each call advances the state by a fixed odd step, then mixes it with two
        // xor-shift-multiply rounds.
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Takes the result modulo n, so n must not be zero.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // chance(30) is true when below(100) falls in 0..29, about 30 draws in 100.
    bool chance(unsigned percent) { return below(100) < percent; }
    template <std::size_t N> std::string_view pick(const std::array<std::string_view, N>& items) {
        return items[below(N)];
    }

private:
    std::uint64_t m_state;
};

constexpr std::array<std::string_view, 6> kStyles = {"Default", "Default", "Italics",
                                                     "Sign",    "Top",     "OP-Romaji"};
constexpr std::array<std::string_view, 6> kNames = {"", "", "Alice", "Bob", "Narrator, old", "Mob"};
constexpr std::array<std::string_view, 24> kWords = {
    "I",    "you",     "never", "said",  "that",  "the",     "door",   "is",
    "open", "wait",    "what",  "here",  "again", "maybe",   "later",  "come",
    "back", "tonight", "we",    "can't", "stay",  "forever", "listen", "please"};
constexpr std::array<std::string_view, 6> kOpeners = {
    "{\\i1}", "{\\b1}", "{\\an8}", "{\\pos(320,50)}", "{\\fad(200,200)}", "{\\c&H00FFFF&}"};

// Formats as H:MM:SS.CC with the hours taken modulo 10. For example 366050 centiseconds gives
// "1:01:00.50".
void appendTime(std::string& out, std::uint64_t centiseconds) {
    char buffer[32];
    const int n =
        std::snprintf(buffer, sizeof buffer, "%u:%02u:%02u.%02u",
                      unsigned(centiseconds / 360000 % 10), unsigned(centiseconds / 6000 % 60),
                      unsigned(centiseconds / 100 % 60), unsigned(centiseconds % 100));
    out.append(buffer, static_cast<std::size_t>(n));
}

// About 30% of lines start with an override block. Between words, 8% of separators are "\N"
// breaks, and 12% of the rest are ", ", which puts commas into the text field.
void appendText(std::string& out, Random& random) {
    if (random.chance(30)) {
        out += random.pick(kOpeners);
    }
    // below(12) is 0..11, so each line has 3 to 14 words.
    const std::size_t words = 3 + random.below(12);
    for (std::size_t i = 0; i < words; ++i) {
        if (i > 0) {
            if (random.chance(8)) {
                out += "\\N";
            } else {
                out += random.chance(12) ? ", " : " ";
            }
        }
        out += random.pick(kWords);
    }
    out += random.chance(20) ? "?" : ".";
    if (random.chance(10)) {
        out += "{\\i0}";
    }
}

} // namespace

std::string generateScript(const ScriptOptions& options) {
    Random random(options.variant);
    const std::string_view eol = options.crlf ? "\r\n" : "\n";
    std::string out;
    // The extra room covers the last line, which may run past size.
    out.reserve(options.size + 512);
    for (const std::string_view line :
         {"[Script Info]", "; synthetic script for benchmarks",
          options.ssaV4 ? "ScriptType: v4.00" : "ScriptType: v4.00+", "PlayResX: 640",
          "PlayResY: 480", "", "[Events]",
          options.ssaV4 ? "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                          "Effect, Text"
                        : "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                          "Effect, Text"}) {
        out += line;
        out += eol;
    }

    // Corpus lines are drawn with replacement, so lines repeat. The synthetic part is skipped, but
    // the header and eol still apply.
    if (!options.lines.empty()) {
        // Stops at the first line that reaches size. A size below the header's length gives the
        // header alone.
        while (out.size() < options.size) {
            out += options.lines[random.below(options.lines.size())];
            out += eol;
        }
        return out;
    }

    // Each cue starts 50 to 449 centiseconds after the previous start and lasts 100 to 499, so
    // neighbouring cues can overlap.
    std::uint64_t clock = 100; // centiseconds
    while (out.size() < options.size) {
        // 0..1 gives the no-cue lines (2%), 2..9 gives Comment lines (8%), and the rest give
        // Dialogue lines.
        const std::size_t kind = random.below(100);
        if (kind < 2) {
            // Lines that look like dialogue but give no cue.
            out += random.chance(50) ? "Dialogue: 0,10:00:00.00,10:00:01.00,Default,,0,0,0,,late"
                                     : "Dialogue: broken line without fields";
            out += eol;
            continue;
        }
        out += kind < 10 ? "Comment: " : "Dialogue: ";
        if (options.ssaV4) {
            out += "Marked=0,";
        } else {
            out += random.chance(90) ? "0," : "1,";
        }
        clock += 50 + random.below(400);
        appendTime(out, clock);
        out += ',';
        appendTime(out, clock + 100 + random.below(400));
        out += ',';
        out += random.pick(kStyles);
        out += ',';
        out += random.pick(kNames);
        // 30% of lines use zero-padded margins.
        out += random.chance(70) ? ",0,0,0," : ",0000,0000,0010,";
        // 3% of lines carry an Effect whose semicolons sit inside that field.
        if (random.chance(3)) {
            out += "Scroll up;10;20;";
        }
        out += ',';
        appendText(out, random);
        out += eol;
    }
    return out;
}

// directory_iterator reports errors through error rather than throwing, so a missing or unreadable
// folder yields no lines.
std::vector<std::string> corpusLines(const std::string& folder) {
    std::vector<std::string> lines;
    std::error_code error;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".ass" || extension == ".ssa")) {
            paths.push_back(entry.path());
        }
    }
    // In name order, so that a variant gives the same script everywhere.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        // Files opening with either UTF-16 byte-order mark are skipped.
        if (text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff")) {
            continue;
        }
        std::size_t start = 0;
        while (start < text.size()) {
            // CR and LF each end a span. The empty span between the two bytes of a CRLF, like any
            // blank line, is dropped by the check below, and no line keeps its line end.
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) {
                end = text.size();
            }
            if (end > start) {
                lines.emplace_back(text, start, end - start);
            }
            start = end + 1;
        }
    }
    return lines;
}

} // namespace bench
