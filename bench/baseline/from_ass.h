#pragma once
// The dialogue reader before the hand matcher, for side-by-side benchmarks.

#include <string>
#include <string_view>

namespace baseline {

std::string FromAss(std::string_view script);

} // namespace baseline
