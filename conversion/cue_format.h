#pragma once
// Internal: the one formatting path for cue blocks, shared by Line::ToString
// and FromAss so that the document is written straight into its buffer with
// no Line object per cue.

#include "conversion/srt.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace SRT::detail {

// Longest time text: four fields of up to 20 characters and three separators.
constexpr std::size_t kTimestampMax = 4 * 20 + 3;
// Longest time line: two times, the arrow and the LF.
constexpr std::size_t kCueTimesMax = 2 * kTimestampMax + 5 + 1;

void appendTimestamp(std::string& out, const Timestamp& time);

// Writes the time line of a cue block, LF included, to a buffer with room
// for kCueTimesMax characters; returns the new end.
char* writeCueTimes(char* out, const Timestamp& start, const Timestamp& end);

// Appends the number line and the time line of a cue block; the text and its
// closing LF follow.
void appendCueHead(std::string& out, std::int64_t order, const Timestamp& start,
                   const Timestamp& end);

} // namespace SRT::detail
