// The dialogue reader on any bytes: it never reads outside its view (libFuzzer
// passes a heap copy of exactly the input's size), never fails, writes a
// well-formed document, and gives the rule's cues. The same after decoding.

#include "conversion/cue_writer.h"
#include "conversion/srt.h"
#include "fuzz/check.h"
#include "tests/conversion/dialogue_rule.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The reference is quadratic on hostile lines: larger inputs are checked for
// form only, so that the per-input time limit measures the reader.
constexpr std::size_t kReferenceMax = 16 * 1024;

void checkConversion(std::string_view script) {
    static DialogueRule rule(true);
    const std::string srt = SRT::FromAss(script);
    require(srt.empty() || (srt.starts_with("1\n") && srt.ends_with("\n")),
            "a document starts with cue 1 and ends with a line end");
    require(srt.find('\r') == std::string::npos, "no CR reaches a document");
    require(srt.size() <= SRT::detail::documentBound(script.size()),
            "a document fits the buffer reserved for it");
    if (script.size() <= kReferenceMax) {
        require(srt == rule.fromAss(script), "the reader gives the rule's cues");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    checkConversion(script);

    // What the app converts: the decoded text, again in an exact-size buffer.
    const std::string decoded = SRT::DecodeScript(std::string(script));
    if (size < 2 ||
        !((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        require(decoded == script, "only UTF-16 is decoded");
    }
    const std::unique_ptr<char[]> copy(new char[decoded.size()]);
    std::memcpy(copy.get(), decoded.data(), decoded.size());
    checkConversion(std::string_view(copy.get(), decoded.size()));
    return 0;
}
