#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Globals {

// The file name of the path (the part after its last '/') with its last
// extension replaced: "movie.ass" + "srt" gives "movie.srt", a name without
// a full stop gives the extension alone. One leading '.' of the extension is
// ignored. No path (no file item) gives the empty text. Returns a name, not a
// path, and touches no file.
std::string ReplaceExtension(std::optional<std::string_view> path, std::string_view extension);

} // namespace Globals
