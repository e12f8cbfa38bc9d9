// The dialogue reader as it stood before the hand matcher (PCRE2 JIT), kept
// unchanged but for its names so that benchmarks can run it beside the
// current one. It writes cues through the library's own cue writer, which the
// matcher did not change.

#include "baseline/from_ass.h"

#include "conversion/cue_format.h"
#include "conversion/cue_writer.h"
#include "conversion/srt.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace baseline {

using SRT::Timestamp;
namespace detail {
using namespace SRT::detail;
} // namespace detail

namespace {

std::string errorMessage(int code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    return reinterpret_cast<const char*>(message);
}

// A dialogue line up to its text. The full pattern ends in "(.*)", the text
// group: as "." matches anything but a line end, that group is always the
// rest of the line, so it can never make a match fail or change how the head
// matches. The reader takes the rest of the line itself, which is several
// times faster than letting the engine step through the text byte by byte.
// The first field takes an optional "Marked=" so that SSA v4 scripts, which
// write "Marked=0" where v4+ writes a layer, give cues too.
//
// The head has two halves. The prefix, up to the comma after the end time,
// can end in one place only. The rest (style and name, margins, effect) is
// monotone on a line: if it cannot match from one place, it cannot from any
// later place on the same line either. Searched as one piece, a line full of
// prefixes whose rest never matches would be retried from every prefix over
// the whole line. So the rest is one branch of an alternative whose other
// branch is empty: the engine still tries the rest first and returns its
// first match, exactly as before, and when the rest fails it still reports
// the prefix, ending at the comma after group 2. The reader then knows that nothing on that
// line can match and goes on at the line end, which keeps the work linear.
constexpr std::string_view kDialogueHead =
    R"(Dialogue: (?:Marked=)?\d+?,(\d:\d{2}:\d{2}.\d{2}),(\d:\d{2}:\d{2}.\d{2}),)"
    R"((?:.*?,\d+,\d+,\d+,.*?,|))";

// Compiled once per process and only read afterwards, so calls on several
// threads share it safely. Case-sensitive, bytes (no UTF), and CR, LF or CRLF
// end a line: "." never crosses a line end, so CRLF scripts give no stray CR.
class DialoguePattern {
public:
    DialoguePattern() {
        const std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
            pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
        if (!context) {
            throw std::bad_alloc();
        }
        pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kDialogueHead.data()),
                               kDialogueHead.size(), 0, &error, &offset, context.get());
        if (!m_code) {
            throw std::runtime_error("dialogue pattern: " + errorMessage(error));
        }
        // Without JIT support the interpreter gives the same matches, slower.
        m_jit = pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE) == 0;
    }
    ~DialoguePattern() { pcre2_code_free(m_code); }
    DialoguePattern(const DialoguePattern&) = delete;
    DialoguePattern& operator=(const DialoguePattern&) = delete;

    const pcre2_code* code() const { return m_code; }
    bool jit() const { return m_jit; }

private:
    pcre2_code* m_code = nullptr;
    bool m_jit = false;
};

const DialoguePattern& dialoguePattern() {
    static const DialoguePattern pattern;
    return pattern;
}

// The per-call half of a search: its own match data, so calls never share
// results. No match context: the pattern nests no repeats, so its JIT
// backtracking needs a constant, small stack and the default one serves.
class Matcher {
public:
    explicit Matcher(const DialoguePattern& pattern)
        : m_pattern(pattern),
          m_data(pcre2_match_data_create_from_pattern(pattern.code(), nullptr)) {
        if (!m_data) {
            throw std::bad_alloc();
        }
    }
    ~Matcher() { pcre2_match_data_free(m_data); }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Searches subject from start on; the result is PCRE2's return code.
    int search(std::string_view subject, std::size_t start) {
        const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
        if (m_pattern.jit()) {
            return pcre2_jit_match(m_pattern.code(), text, subject.size(), start, 0, m_data,
                                   nullptr);
        }
        return pcre2_match(m_pattern.code(), text, subject.size(), start, 0, m_data, nullptr);
    }

    const PCRE2_SIZE* ovector() const { return pcre2_get_ovector_pointer(m_data); }

private:
    const DialoguePattern& m_pattern;
    pcre2_match_data* m_data = nullptr;
};

// A large document is written into memory the process has never touched, and
// in 4 KiB pages every page costs a fault; huge pages cut that cost by 512.
// Only advice: where the kernel has none to give, nothing changes.
void adviseHugePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
}

} // namespace

std::string FromAss(std::string_view script) {
    std::string out;
    if (script.empty()) {
        return out;
    }
    Matcher matcher(dialoguePattern());
    // A cue block never outgrows the line it comes from (the shortest line
    // that matches is 42 bytes plus its text, its block at most 33 plus the
    // text and the number), so this one reservation holds the whole document.
    out.reserve(script.size() + 64);
    adviseHugePages(out.data(), out.capacity());

    // Room for the LF before a block, its number line and its time line.
    constexpr std::size_t kHeadRoom = 1 + detail::CueNumber::kRoom + detail::kCueTimesMax;
    detail::DocumentWriter writer(out);
    char* p = writer.begin();
    detail::CueNumber number;
    const char* const bytes = script.data();
    std::size_t start = 0;
    while (start < script.size()) {
        const int rc = matcher.search(script, start);
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc < 0) {
            // Only a resource failure of the engine (memory, JIT stack) gets
            // here; a truncated document must not pass for a whole one.
            throw std::runtime_error("dialogue search failed: " + errorMessage(rc));
        }
        const PCRE2_SIZE* ov = matcher.ovector();
        if (ov[1] == ov[5] + 1) {
            // A prefix whose rest cannot match: neither can any later head on
            // this line.
            start = detail::findLineEnd(script, ov[1]);
            continue;
        }
        p = writer.room(p, kHeadRoom);
        if (number.any()) {
            *p++ = '\n';
        }
        number.next();
        p = number.write(p);
        // The pattern makes both time groups 10 bytes of digits and colons
        // but for the byte before the hundredths, which regular scripts fill
        // with a full stop.
        const char* const startTime = bytes + ov[2];
        const char* const endTime = bytes + ov[4];
        if (startTime[7] == '.' && endTime[7] == '.') {
            p = detail::writePlainCueTimes(p, startTime, endTime);
        } else {
            const auto group = [&](int n) {
                return script.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
            };
            p = detail::writeCueTimes(p, Timestamp::FromString(group(1)),
                                      Timestamp::FromString(group(2)));
        }
        // The text group: from the end of the head to the line end.
        const char* const lineEnd =
            detail::copyCueText(writer, p, bytes + ov[1], bytes + script.size());
        p = writer.room(p, 1);
        *p++ = '\n';
        // The whole match ends at the line end: the next search starts there.
        start = static_cast<std::size_t>(lineEnd - bytes);
    }
    writer.flush(p);
    return out;
}

} // namespace baseline
