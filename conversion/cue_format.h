#pragma once
// Internal: the one formatting path for cue blocks, shared by Line::ToString
// and FromAss so that the document is written straight into its buffer with
// no Line object per cue.

#include "conversion/srt.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace SRT::detail {

void appendTimestamp(std::string& out, const Timestamp& time);

// Appends the number line and the time line of a cue block; the text and its
// closing LF follow.
void appendCueHead(std::string& out, std::int64_t order, const Timestamp& start,
                   const Timestamp& end);

// Appends the cue text that starts at from: the rest of its line (up to the
// first CR or LF), with every "\N" written as LF. Returns the line end.
std::size_t appendScriptText(std::string& out, std::string_view script, std::size_t from);

// The first CR or LF at or after from, or the script's size.
std::size_t findLineEnd(std::string_view script, std::size_t from);

} // namespace SRT::detail
