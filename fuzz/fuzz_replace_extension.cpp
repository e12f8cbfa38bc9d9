// Globals::ReplaceExtension against its rule, followed step by step: drop one
// leading "." of the extension, split the name at every ".", drop the last
// part, append the extension, join with ".". The input is the path, a NUL,
// then the extension; without a NUL the path is absent.

#include "conversion/replace_extension.h"
#include "fuzz/check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string byTheRule(std::optional<std::string_view> path, std::string_view extension) {
    if (!path) {
        return {};
    }
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    std::string_view name = *path;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const auto dot = name.find('.', from);
        parts.push_back(name.substr(from, dot == std::string_view::npos ? dot : dot - from));
        if (dot == std::string_view::npos) {
            break;
        }
        from = dot + 1;
    }
    parts.pop_back();
    parts.push_back(extension);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            joined += '.';
        }
        joined += parts[i];
    }
    return joined;
}

// A heap copy of exactly the bytes, so that a read past the view is caught.
std::unique_ptr<char[]> exactCopy(std::string_view bytes) {
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto nul = input.find('\0');
    if (nul == std::string_view::npos) {
        const auto extension = exactCopy(input);
        require(Globals::ReplaceExtension(std::nullopt, {extension.get(), size}).empty(),
                "no path gives the empty text");
        return 0;
    }
    const std::string_view pathBytes = input.substr(0, nul);
    const std::string_view extensionBytes = input.substr(nul + 1);
    const auto path = exactCopy(pathBytes);
    const auto extension = exactCopy(extensionBytes);
    const std::string_view pathView(path.get(), pathBytes.size());
    const std::string_view extensionView(extension.get(), extensionBytes.size());
    require(Globals::ReplaceExtension(pathView, extensionView) ==
                byTheRule(pathView, extensionView),
            "the name follows the rule");
    return 0;
}
