#pragma once
// SubRip time and cue model, and the reader that turns the dialogue lines of a
// SubStation Alpha script into a SubRip document. Text is handled as bytes:
// whatever encoding the script uses reaches the output unchanged.

#include <cstdint>
#include <string>
#include <string_view>

namespace SRT {

// One time value. The fields are independent: nothing is range-checked and
// nothing carries over (75 minutes stay 75 minutes).
struct Timestamp {
    std::int64_t iHours = 0;
    std::int64_t iMinutes = 0;
    std::int64_t iSeconds = 0;
    std::int64_t iMilliseconds = 0;

    // Reads "h:mm:ss.cc" (hundredths) or "hh:mm:ss,mmm" (milliseconds). Never
    // fails: each field is the leading run of decimal digits of its part (0
    // when there is none), saturated at the largest 64-bit value.
    static Timestamp FromString(std::string_view text);

    // "HH:MM:SS,mmm"; a wider value is written in full, a negative one with
    // its sign ahead of the padded digits ("-05").
    std::string ToString() const;
};

// One SubRip cue.
struct Line {
    std::int64_t iOrder = 0;
    Timestamp oStart;
    Timestamp oEnd;
    std::string sText; // line breaks are single LFs

    // The cue block: number, times, text, each line ended by LF.
    std::string ToString() const;
};

// The SubRip document of every dialogue line of the script, numbered from 1;
// the empty text when no line matches.
std::string FromAss(std::string_view script);

// The bytes unchanged, unless they start with a UTF-16 byte-order mark (FF FE
// or FE FF): then the text as UTF-8 without the mark, unpaired surrogates as
// U+FFFD and an odd last byte dropped. Bytes moved in are never held twice:
// unchanged ones come back in their own buffer, and UTF-16 ones are released
// before it returns, so FromAss(DecodeScript(std::move(bytes))) converts with
// the raw script already gone.
std::string DecodeScript(std::string bytes);

} // namespace SRT
