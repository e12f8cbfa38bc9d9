#pragma once
// Synthetic SubStation Alpha scripts of a chosen size, for benchmarks only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ScriptOptions {
    std::size_t size = 1 << 20; // bytes, reached to within one line
    std::uint64_t variant = 1;  // same variant, same script
    bool crlf = true;           // most real scripts end lines with CRLF
    bool ssaV4 = false;         // "Marked=0" in the first field, as in .ssa files
    // When not empty: the script is these lines in random order instead
    // (corpus-like), with the header and the line ends as above.
    std::vector<std::string> lines;
};

// Every line of the UTF-8 .ass and .ssa scripts in folder (UTF-16 ones are
// left out), for corpus-like scripts; none when the folder is missing.
std::vector<std::string> corpusLines(const std::string& folder);

// A script header, then dialogue lines with override blocks, "\N" breaks,
// commas in names and text, Comment lines and a few lines that give no cue.
std::string generateScript(const ScriptOptions& options);

} // namespace bench
