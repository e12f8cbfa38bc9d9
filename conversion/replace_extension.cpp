#include "conversion/replace_extension.h"

namespace Globals {

std::string ReplaceExtension(std::optional<std::string_view> path, std::string_view extension) {
    if (!path) {
        return {};
    }
    std::string_view name = *path;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    // Dropping the part after the last '.' keeps everything up to and
    // including that '.'; a name without one keeps nothing.
    const auto dot = name.rfind('.');
    std::string result;
    if (dot != std::string_view::npos) {
        result.assign(name.substr(0, dot + 1));
    }
    result.append(extension);
    return result;
}

} // namespace Globals
