#include "conversion/cue_writer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SRT::detail {

const char* copyCueText(DocumentWriter& writer, char*& pOut, const char* in, const char* end) {
    char* p = pOut;
#if defined(__SSE2__)
    // Sixteen bytes at a time are stored as they stand, then the cursors move
    // up to the first line end or backslash among them: plain text costs one
    // load, one store and one test per block.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i slash = _mm_set1_epi8('\\');
    while (end - in >= 16) {
        p = writer.room(p, 16);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                         _mm_cmpeq_epi8(bytes, slash));
        const int mask = _mm_movemask_epi8(hits);
        if (mask == 0) {
            in += 16;
            p += 16;
            continue;
        }
        const int stop = __builtin_ctz(static_cast<unsigned>(mask));
        in += stop;
        p += stop;
        if (*in != '\\') {
            pOut = p;
            return in;
        }
        // The backslash is stored already. It may be the view's last byte:
        // what lies past the end is not ours to read.
        if (end - in >= 2 && in[1] == 'N') {
            *p++ = '\n';
            in += 2;
        } else {
            ++p;
            ++in;
        }
    }
#endif
    // What is left is shorter than a block (or there is no SSE2).
    while (in != end && *in != '\r' && *in != '\n') {
        p = writer.room(p, 1);
        if (*in == '\\' && end - in >= 2 && in[1] == 'N') {
            *p++ = '\n';
            in += 2;
        } else {
            *p++ = *in++;
        }
    }
    pOut = p;
    return in;
}

std::size_t findLineEnd(std::string_view script, std::size_t from) {
    const char* const begin = script.data();
    const char* const end = begin + script.size();
    const char* p = begin + from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
        if (const int mask = _mm_movemask_epi8(hits)) {
            return static_cast<std::size_t>(p - begin) + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
#endif
    while (p != end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return static_cast<std::size_t>(p - begin);
}

std::size_t documentBound(std::size_t scriptSize) {
    // The shortest line that gives a cue is 42 bytes plus its text, and the
    // line of every cue but the last ends in a CR or LF: 43 besides the text.
    // The cue's block takes at most 39 besides the text and the digits of its
    // number: the LF before it, the LFs after the number and after the text,
    // and a time line of 36 when both times read "0:00:99999" (99999 seconds,
    // "00:00:99999,000"). So cue k outgrows its line by at most (the digits of
    // k) - 4, which only cues from 10000 on do, and a script holds at most
    // scriptSize / 43 + 1 cues.
    constexpr std::size_t kShortestLine = 43;
    constexpr std::size_t kDigitsWithin = 4;
    const std::size_t cues = scriptSize / kShortestLine + 1;
    std::size_t bound = scriptSize;
    std::size_t first = 1;
    for (std::size_t digits = 1; first <= cues; ++digits, first *= 10) {
        if (digits > kDigitsWithin) {
            const std::size_t last = first > cues / 10 ? cues : first * 10 - 1;
            bound += (last - first + 1) * (digits - kDigitsWithin);
        }
    }
    return bound;
}

} // namespace SRT::detail
