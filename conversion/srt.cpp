#include "conversion/srt.h"

#include "conversion/cue_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace SRT {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The leading run of decimal digits; none gives 0, too many saturate.
std::int64_t leadingNumber(std::string_view part) {
    std::int64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') {
            break;
        }
        const int digit = c - '0';
        if (value > (kMax - digit) / 10) {
            return kMax;
        }
        value = value * 10 + digit;
    }
    return value;
}

// The part after the last ':' of text (the whole text when there is none).
std::string_view lastPart(std::string_view text, std::size_t& colon) {
    colon = text.rfind(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// Writes value in decimal, zero-padded to width digits, ending at end; returns
// the first character written. The buffer must hold 21 characters.
char* formatPadded(char* end, std::int64_t value, int width) {
    // Unsigned arithmetic so that the most negative value has a magnitude.
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* p = end;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        --width;
    } while (magnitude != 0);
    while (width-- > 0) {
        *--p = '0';
    }
    if (negative) {
        *--p = '-';
    }
    return p;
}

// Writes value zero-padded to width digits at out; returns the new end.
char* writeField(char* out, std::int64_t value, int width) {
    char digits[21];
    char* const end = digits + sizeof digits;
    const char* p = formatPadded(end, value, width);
    return std::copy(p, static_cast<const char*>(end), out);
}

constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                          "34353637383940414243444546474849505152535455565758596061626364656667"
                          "6869707172737475767778798081828384858687888990919293949596979899";

inline char* writePair(char* out, std::int64_t value) {
    std::memcpy(out, kPairs + 2 * value, 2);
    return out + 2;
}

// Writes the time text to a buffer with room for it; returns the new end.
char* writeTimestamp(char* out, const Timestamp& time) {
    const auto small = [](std::int64_t value, std::int64_t limit) {
        return value >= 0 && value < limit;
    };
    // Times read from scripts always take this road.
    if (small(time.iHours, 100) && small(time.iMinutes, 100) && small(time.iSeconds, 100) &&
        small(time.iMilliseconds, 1000)) {
        out = writePair(out, time.iHours);
        *out++ = ':';
        out = writePair(out, time.iMinutes);
        *out++ = ':';
        out = writePair(out, time.iSeconds);
        *out++ = ',';
        *out++ = static_cast<char>('0' + time.iMilliseconds / 100);
        return writePair(out, time.iMilliseconds % 100);
    }
    out = writeField(out, time.iHours, 2);
    *out++ = ':';
    out = writeField(out, time.iMinutes, 2);
    *out++ = ':';
    out = writeField(out, time.iSeconds, 2);
    *out++ = ',';
    return writeField(out, time.iMilliseconds, 3);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int digit(char c) {
    return c - '0';
}

} // namespace

Timestamp Timestamp::FromString(std::string_view text) {
    Timestamp time;
    // The form every dialogue line holds, "h:mm:ss.cc", read in one step; it
    // gives what the general reading below gives.
    if (text.size() == 10 && isDigit(text[0]) && text[1] == ':' && isDigit(text[2]) &&
        isDigit(text[3]) && text[4] == ':' && isDigit(text[5]) && isDigit(text[6]) &&
        text[7] == '.' && isDigit(text[8]) && isDigit(text[9])) {
        time.iHours = digit(text[0]);
        time.iMinutes = digit(text[2]) * 10 + digit(text[3]);
        time.iSeconds = digit(text[5]) * 10 + digit(text[6]);
        time.iMilliseconds = (digit(text[8]) * 10 + digit(text[9])) * 10;
        return time;
    }
    std::size_t colon = 0;
    const std::string_view seconds = lastPart(text, colon);
    if (const auto comma = seconds.find(','); comma != std::string_view::npos) {
        time.iSeconds = leadingNumber(seconds);
        time.iMilliseconds = leadingNumber(seconds.substr(comma + 1));
    } else if (const auto stop = seconds.find('.'); stop != std::string_view::npos) {
        time.iSeconds = leadingNumber(seconds);
        // Hundredths, whatever the count of digits.
        const std::int64_t hundredths = leadingNumber(seconds.substr(stop + 1));
        time.iMilliseconds = hundredths > kMax / 10 ? kMax : hundredths * 10;
    } else {
        time.iSeconds = leadingNumber(seconds);
    }
    if (colon == std::string_view::npos) {
        return time;
    }
    text = text.substr(0, colon);
    time.iMinutes = leadingNumber(lastPart(text, colon));
    if (colon == std::string_view::npos) {
        return time;
    }
    text = text.substr(0, colon);
    // Parts further left are ignored.
    time.iHours = leadingNumber(lastPart(text, colon));
    return time;
}

std::string Timestamp::ToString() const {
    std::string out;
    detail::appendTimestamp(out, *this);
    return out;
}

std::string Line::ToString() const {
    std::string out;
    out.reserve(21 + 1 + detail::kCueTimesMax + sText.size() + 1);
    detail::appendCueHead(out, iOrder, oStart, oEnd);
    out.append(sText);
    out.push_back('\n');
    return out;
}

namespace detail {

void appendTimestamp(std::string& out, const Timestamp& time) {
    char buffer[kTimestampMax];
    out.append(buffer, writeTimestamp(buffer, time));
}

char* writeCueTimes(char* out, const Timestamp& start, const Timestamp& end) {
    out = writeTimestamp(out, start);
    out = std::copy_n(" --> ", 5, out);
    out = writeTimestamp(out, end);
    *out++ = '\n';
    return out;
}

void appendCueHead(std::string& out, std::int64_t order, const Timestamp& start,
                   const Timestamp& end) {
    // Both lines go through one small stack buffer and one append.
    char buffer[21 + 1 + kCueTimesMax];
    char digits[21];
    char* const digitsEnd = digits + sizeof digits;
    const char* const number = formatPadded(digitsEnd, order, 1);
    char* p = std::copy(number, static_cast<const char*>(digitsEnd), buffer);
    *p++ = '\n';
    p = writeCueTimes(p, start, end);
    out.append(buffer, static_cast<std::size_t>(p - buffer));
}

} // namespace detail

} // namespace SRT
