#pragma once
// Synthetic SubStation Alpha scripts of a chosen size, for benchmarks only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

struct ScriptOptions {
    std::size_t size = 1 << 20; // bytes, reached to within one line
    std::uint64_t variant = 1;  // same variant, same script
    bool crlf = true;           // most real scripts end lines with CRLF
    bool ssaV4 = false;         // "Marked=0" in the first field, as in .ssa files
};

// A script header, then dialogue lines with override blocks, "\N" breaks,
// commas in names and text, Comment lines and a few lines that give no cue.
std::string generateScript(const ScriptOptions& options);

} // namespace bench
