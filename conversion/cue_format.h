#pragma once
// Internal: the one formatting path for cue blocks, shared by Line::ToString
// and FromAss so that the document is written straight into its buffer.

#include "conversion/srt.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace SRT::detail {

void appendTimestamp(std::string& out, const Timestamp& time);

// Appends the cue block. With breakMarkers, every "\N" of the text is written
// as LF while it is copied.
void appendCue(std::string& out, std::int64_t order, const Timestamp& start, const Timestamp& end,
               std::string_view text, bool breakMarkers);

} // namespace SRT::detail
