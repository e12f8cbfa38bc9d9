// Timestamp::FromString on any bytes, and its written form read back.

#include "conversion/srt.h"
#include "fuzz/check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// True only when text has at least least characters and each is an ASCII digit, so a field wider
// than its padding, such as 123 hours, still passes.
bool digits(std::string_view text, std::size_t least) {
    if (text.size() < least) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SRT::Timestamp time = SRT::Timestamp::FromString(text);
    require(time.iHours >= 0 && time.iMinutes >= 0 && time.iSeconds >= 0 && time.iMilliseconds >= 0,
            "fields are runs of digits, never negative");

    // "HH:MM:SS,mmm", each field at least as wide as that and digits only.
    const std::string written = time.ToString();
    const auto colon1 = written.find(':');
    // If no colon was found, colon1 + 1 wraps to 0 and this search also gives npos, which the
    // check below catches.
    const auto colon2 = written.find(':', colon1 + 1);
    const auto comma = written.find(',');
    require(colon1 != std::string::npos && colon2 != std::string::npos &&
                comma != std::string::npos && colon1 < colon2 && colon2 < comma,
            "the written form has two colons and a comma in order");
    const std::string_view view(written);
    // For "01:02:03,004", colon1 is 2, colon2 is 5 and comma is 8, so the minutes field is
    // substr(3, 2), "02"; the milliseconds run from 9 to the end, so nothing may follow them.
    require(digits(view.substr(0, colon1), 2) &&
                digits(view.substr(colon1 + 1, colon2 - colon1 - 1), 2) &&
                digits(view.substr(colon2 + 1, comma - colon2 - 1), 2) &&
                digits(view.substr(comma + 1), 3),
            "the written fields are zero-padded digits");

    // The round trip must give back all four fields unchanged.
    const SRT::Timestamp back = SRT::Timestamp::FromString(written);
    require(back.iHours == time.iHours && back.iMinutes == time.iMinutes &&
                back.iSeconds == time.iSeconds && back.iMilliseconds == time.iMilliseconds,
            "the written form reads back as the same time");
    return 0;
}
