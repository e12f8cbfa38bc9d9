// ombrel-generate-script SIZE OUTPUT [--variant N] [--lf] [--ssa] [--corpus DIR]
// Writes a synthetic script of about SIZE bytes (suffixes K and M allowed).

#include "script_generator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Reads a decimal count, then allows only one suffix, K or M in either case, multiplying by 1000
// or 1000000. Any other trailing text, or no leading digits at all, rejects the argument. For
// example "25M" gives 25000000, while "2.5M" fails because ".5M" is left over.
bool parseSize(std::string_view text, std::size_t& size) {
    char* end = nullptr;
    const std::string copy(text);
    const unsigned long long value = std::strtoull(copy.c_str(), &end, 10);
    const std::string_view suffix(end);
    std::size_t factor = 1;
    if (suffix == "K" || suffix == "k") {
        factor = 1000;
    } else if (suffix == "M" || suffix == "m") {
        factor = 1000 * 1000;
    } else if (!suffix.empty() || end == copy.c_str()) {
        return false;
    }
    size = static_cast<std::size_t>(value) * factor;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bench::ScriptOptions options;
    const char* output = nullptr;
    bool sized = false;
    // Flags may come in any order. The first argument that parses as a size becomes the size, and
    // the next unmatched one becomes the output path. A "--corpus" or "--variant" with nothing
    // after it falls through to these two cases.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--lf") {
            options.crlf = false;
        } else if (arg == "--ssa") {
            options.ssaV4 = true;
        } else if (arg == "--corpus" && i + 1 < argc) {
            options.lines = bench::corpusLines(argv[++i]);
            if (options.lines.empty()) {
                std::fprintf(stderr, "%s: no UTF-8 scripts in %s\n", argv[0], argv[i]);
                return 1;
            }
        } else if (arg == "--variant" && i + 1 < argc) {
            options.variant = std::strtoull(argv[++i], nullptr, 10);
        } else if (!sized && parseSize(arg, options.size)) {
            sized = true;
        } else if (!output) {
            output = argv[i];
        } else {
            // A third stray argument clears sized, so the check below prints usage.
            sized = false;
            break;
        }
    }
    if (!sized || !output) {
        std::fprintf(stderr,
                     "usage: %s SIZE[K|M] OUTPUT [--variant N] [--lf] [--ssa] [--corpus DIR]\n",
                     argv[0]);
        return 2;
    }
    const std::string script = bench::generateScript(options);
    // Binary mode writes the line ends exactly as they were generated, whether CRLF or LF.
    std::FILE* file = std::fopen(output, "wb");
    if (!file || std::fwrite(script.data(), 1, script.size(), file) != script.size() ||
        std::fclose(file) != 0) {
        std::perror(output);
        return 1;
    }
    return 0;
}
