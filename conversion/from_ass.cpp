#include "conversion/srt.h"

#include "conversion/cue_format.h"
#include "conversion/cue_writer.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace SRT {

namespace {

// A dialogue line is read by a hand-written matcher of its fixed field layout:
//
//   Dialogue: (?:Marked=)?\d+?,(\d:\d{2}:\d{2}.\d{2}),(\d:\d{2}:\d{2}.\d{2}),
//   .*?,\d+,\d+,\d+,.*?,(.*)
//
// searched anywhere in the script, "." being any byte but CR and LF, so that
// no field crosses a line end. The tests hold this pattern and compare the
// reader with PCRE2 running it. The optional "Marked=" lets SSA v4 scripts,
// which write "Marked=0" where v4+ writes a layer, give cues too.
//
// A regular-expression engine needs a step budget to stay safe on hostile
// lines, and a single long line can exhaust any fixed budget; this matcher
// reads every byte a bounded number of times, so no input makes it fail and
// the time stays linear in the script's size.

constexpr char kType[] = "Dialogue: ";
constexpr std::size_t kTypeSize = sizeof kType - 1;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The next "Dialogue: " at or after p, or nullptr.
const char* findType(const char* p, const char* end) {
#if defined(__SSE2__)
    // Blocks of sixteen candidates: the first and the last byte of the word
    // are compared at once; only the few places where both agree are checked
    // in full.
    const __m128i first = _mm_set1_epi8(kType[0]);
    const __m128i last = _mm_set1_epi8(kType[kTypeSize - 1]);
    for (; end - p >= static_cast<std::ptrdiff_t>(16 + kTypeSize - 1); p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kTypeSize - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const int at = __builtin_ctz(mask);
            if (std::memcmp(p + at + 1, kType + 1, kTypeSize - 2) == 0) {
                return p + at;
            }
            mask &= mask - 1;
        }
    }
#endif
    for (; end - p >= static_cast<std::ptrdiff_t>(kTypeSize); ++p) {
        if (*p == kType[0] && std::memcmp(p, kType, kTypeSize) == 0) {
            return p;
        }
    }
    return nullptr;
}

// "\d:\d{2}:\d{2}.\d{2}," at p: true when it is there (p + 11 <= end).
bool isTime(const char* p, const char* end) {
    return end - p >= 11 && isDigit(p[0]) && p[1] == ':' && isDigit(p[2]) && isDigit(p[3]) &&
           p[4] == ':' && isDigit(p[5]) && isDigit(p[6]) && !isLineEnd(p[7]) && isDigit(p[8]) &&
           isDigit(p[9]) && p[10] == ',';
}

// The head after the type word, up to the comma after the end time:
// "(?:Marked=)?\d+?,time,time,". Every part has one way to match, so it is
// read without backtracking. Returns the start time (the end time is 11 bytes
// on, the rest of the head 22), or nullptr.
const char* matchPrefix(const char* p, const char* end) {
    constexpr std::string_view kMarked = "Marked=";
    if (static_cast<std::size_t>(end - p) >= kMarked.size() &&
        std::memcmp(p, kMarked.data(), kMarked.size()) == 0) {
        p += kMarked.size();
    }
    const char* const layer = p;
    while (p != end && isDigit(*p)) {
        ++p;
    }
    if (p == layer || p == end || *p != ',') {
        return nullptr;
    }
    ++p;
    if (!isTime(p, end) || !isTime(p + 11, end)) {
        return nullptr;
    }
    return p;
}

// "\d+," at p: the byte after the comma, or nullptr.
const char* matchMargin(const char* p, const char* end) {
    const char* const digits = p;
    while (p != end && isDigit(*p)) {
        ++p;
    }
    return p != digits && p != end && *p == ',' ? p + 1 : nullptr;
}

// The first comma, CR or LF at or after p, or end.
const char* findCommaOrLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, comma),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (const int mask = _mm_movemask_epi8(hits)) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
#endif
    while (p != end && *p != ',' && !isLineEnd(*p)) {
        ++p;
    }
    return p;
}

// The rest of the head, ".*?,\d+,\d+,\d+,.*?,", from p: the start of the
// text, or nullptr when it cannot match on this line. The style and name run
// ends at the first comma after which three margins follow; the effect then
// ends at the next comma. Once three margins follow some comma, a later comma
// can only see fewer commas after its margins, so when that first effect comma
// is missing nothing on the line matches. Every byte is read at most four
// times: once in the search for commas, once in each of three margins.
const char* matchRest(const char* p, const char* end) {
    // The text after three margins that follow the comma at c, or nullptr
    // when no effect comma ends the line's fields; p when no margins follow.
    const auto afterComma = [end](const char* c) -> const char* {
        const char* margins = matchMargin(c + 1, end);
        margins = margins ? matchMargin(margins, end) : nullptr;
        margins = margins ? matchMargin(margins, end) : nullptr;
        if (!margins) {
            return c;
        }
        const char* const effectEnd = findCommaOrLineEnd(margins, end);
        return effectEnd != end && *effectEnd == ',' ? effectEnd + 1 : nullptr;
    };
#if defined(__SSE2__)
    // The commas of a block are tried in order from one load, up to the
    // block's first line end.
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto lineEnds = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
        if (lineEnds != 0) {
            commas &= (lineEnds & (0 - lineEnds)) - 1;
        }
        for (; commas != 0; commas &= commas - 1) {
            const char* const c = p + __builtin_ctz(commas);
            const char* const text = afterComma(c);
            if (text != c) {
                return text;
            }
        }
        if (lineEnds != 0) {
            return nullptr;
        }
    }
#endif
    for (;; ++p) {
        p = findCommaOrLineEnd(p, end);
        if (p == end || *p != ',') {
            return nullptr;
        }
        if (const char* const text = afterComma(p); text != p) {
            return text;
        }
    }
}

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
    // One reservation holds the whole document: no copy on the way.
    out.reserve(detail::documentBound(script.size()));
    adviseHugePages(out.data(), out.capacity());

    // Room for the LF before a block, its number line and its time line.
    constexpr std::size_t kHeadRoom = 1 + detail::CueNumber::kRoom + detail::kCueTimesMax;
    detail::DocumentWriter writer(out);
    char* p = writer.begin();
    detail::CueNumber number;
    const char* const end = script.data() + script.size();
    const char* at = script.data();
    while (const char* const type = findType(at, end)) {
        const char* const times = matchPrefix(type + kTypeSize, end);
        if (!times) {
            // A later "Dialogue: " on the same line may still match.
            at = type + 1;
            continue;
        }
        const char* const prefixEnd = times + 22;
        const char* const text = matchRest(prefixEnd, end);
        if (!text) {
            // No later head on this line can match either: its fields would
            // lie within these.
            at = script.data() +
                 detail::findLineEnd(script, static_cast<std::size_t>(prefixEnd - script.data()));
            continue;
        }
        p = writer.room(p, kHeadRoom);
        if (number.any()) {
            *p++ = '\n';
        }
        number.next();
        p = number.write(p);
        // Both times are 10 bytes of digits and colons but for the byte
        // before the hundredths, which regular scripts fill with a full stop.
        const char* const endTime = times + 11;
        if (times[7] == '.' && endTime[7] == '.') {
            p = detail::writePlainCueTimes(p, times, endTime);
        } else {
            p = detail::writeCueTimes(p, Timestamp::FromString({times, 10}),
                                      Timestamp::FromString({endTime, 10}));
        }
        // The text is the rest of the line; the next search starts at its end.
        at = detail::copyCueText(writer, p, text, end);
        p = writer.room(p, 1);
        *p++ = '\n';
    }
    writer.flush(p);
    return out;
}

} // namespace SRT
