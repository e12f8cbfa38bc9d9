#include "conversion/srt.h"

#include "conversion/cue_format.h"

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

// Appends the time text to a buffer with room for it; returns the new end.
char* writeTimestamp(char* out, const Timestamp& time) {
    char digits[21];
    char* const end = digits + sizeof digits;
    const auto put = [&](std::int64_t value, int width, char after) {
        for (const char* p = formatPadded(end, value, width); p != end; ++p) {
            *out++ = *p;
        }
        if (after != '\0') {
            *out++ = after;
        }
    };
    put(time.iHours, 2, ':');
    put(time.iMinutes, 2, ':');
    put(time.iSeconds, 2, ',');
    put(time.iMilliseconds, 3, '\0');
    return out;
}

// Longest time text: four fields of up to 20 characters and three separators.
constexpr std::size_t kTimestampMax = 4 * 20 + 3;

} // namespace

Timestamp Timestamp::FromString(std::string_view text) {
    Timestamp time;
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
    detail::appendCue(out, iOrder, oStart, oEnd, sText, false);
    return out;
}

namespace detail {

void appendTimestamp(std::string& out, const Timestamp& time) {
    char buffer[kTimestampMax];
    out.append(buffer, writeTimestamp(buffer, time));
}

void appendCue(std::string& out, std::int64_t order, const Timestamp& start, const Timestamp& end,
               std::string_view text, bool breakMarkers) {
    // Number and time lines go through one small stack buffer and one append.
    char buffer[21 + 1 + kTimestampMax + 5 + kTimestampMax + 1];
    char* p = buffer;
    char digits[21];
    for (const char* d = formatPadded(digits + sizeof digits, order, 1); d != digits + sizeof digits;
         ++d) {
        *p++ = *d;
    }
    *p++ = '\n';
    p = writeTimestamp(p, start);
    for (const char c : std::string_view(" --> ")) {
        *p++ = c;
    }
    p = writeTimestamp(p, end);
    *p++ = '\n';
    out.append(buffer, p);

    if (breakMarkers) {
        // Copy the runs between "\N" markers, each marker becoming one LF.
        std::size_t from = 0;
        for (std::size_t slash = text.find('\\'); slash != std::string_view::npos;
             slash = text.find('\\', slash + 1)) {
            if (slash + 1 < text.size() && text[slash + 1] == 'N') {
                out.append(text.substr(from, slash - from));
                out.push_back('\n');
                from = slash + 2;
                ++slash;
            }
        }
        out.append(text.substr(from));
    } else {
        out.append(text);
    }
    out.push_back('\n');
}

} // namespace detail

} // namespace SRT
