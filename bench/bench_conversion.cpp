// SRT::FromAss and SRT::DecodeScript in process. Bytes per second are the
// script's bytes, so the "bytes_per_second" column is the throughput.

#include "baseline/from_ass.h"
#include "conversion/cue_writer.h"
#include "conversion/srt.h"
#include "script_generator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

const std::string& script(std::size_t size) {
    static std::map<std::size_t, std::string> cache;
    auto& text = cache[size];
    if (text.empty()) {
        bench::ScriptOptions options;
        options.size = size;
        text = bench::generateScript(options);
    }
    return text;
}

void fromAss(benchmark::State& state) {
    const std::string& text = script(static_cast<std::size_t>(state.range(0)));
    std::size_t out = 0;
    for (auto _ : state) {
        const std::string srt = SRT::FromAss(text);
        out = srt.size();
        benchmark::DoNotOptimize(srt.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["out_bytes"] = static_cast<double>(out);
}
BENCHMARK(fromAss)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Arg(25'000'000)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond);

// One dialogue line with tens of thousands of commas, where the lazy runs of
// the pattern could backtrack badly: commas in the text (a cue), commas in
// place of the name with no margins after them (no cue), and "1," pairs that
// look like margins everywhere.
void commaLine(benchmark::State& state) {
    const std::string head = "Dialogue: 0,0:00:01.00,0:00:02.00,";
    std::string line;
    switch (state.range(0)) {
    case 0:
        line = head + "Default,,0,0,0,," + std::string(50'000, ',');
        break;
    case 1:
        line = head + std::string(50'000, ',') + "x";
        break;
    default:
        for (line = head; line.size() < 100'000;) {
            line += "1,";
        }
        break;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(SRT::FromAss(line));
    }
    state.SetLabel(state.range(0) == 0   ? "commas in text"
                   : state.range(0) == 1 ? "commas, no margins"
                                         : "1, pairs");
}
BENCHMARK(commaLine)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A line of "Dialogue: " heads whose fields can never match. Retrying every
// head over the rest of the line would cost heads times length; the reader
// gives up on the line at its first such head, so the time per byte must
// stay flat as the line grows.
void manyHeadsLine(benchmark::State& state) {
    std::string line;
    for (int i = 0; i < state.range(0); ++i) {
        line += "Dialogue: 0,0:00:09.00,0:00:09.00,";
    }
    for (int i = 0; i < 10 * state.range(0); ++i) {
        line += ",x";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(SRT::FromAss(line));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(manyHeadsLine)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMillisecond);

// A 1 MB line made of nothing but heads whose times are valid and whose
// margins never come, between two good lines: the hostile case at the size
// of a real file. The result must still be the two cues.
void hostileLine(benchmark::State& state) {
    const std::string good = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,ok\r\n";
    std::string script = good;
    while (script.size() < 1'000'000) {
        script += "Dialogue: 0,0:00:09.00,0:00:09.00,,x";
    }
    script += "\r\n" + good;
    std::size_t out = 0;
    for (auto _ : state) {
        const std::string srt = SRT::FromAss(script);
        out = srt.size();
        benchmark::DoNotOptimize(srt.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
    state.counters["out_bytes"] = static_cast<double>(out);
}
BENCHMARK(hostileLine)->Unit(benchmark::kMillisecond);

// The densest cues whose times the document writes longer than the script
// has them ("0:00:99999" becomes "00:00:99999,000"): from cue 10000 on the
// document outgrows the script, and must still fit the buffer reserved for it
// ("regrown" is 1 when the result's capacity is not that reservation).
void longSeconds(benchmark::State& state) {
    const std::string line = "Dialogue: 0,0:00:99999,0:00:99999,,0,0,0,,\n";
    std::string script;
    while (script.size() < static_cast<std::size_t>(state.range(0))) {
        script += line;
    }
    std::size_t out = 0;
    bool regrown = false;
    for (auto _ : state) {
        const std::string srt = SRT::FromAss(script);
        out = srt.size();
        regrown = srt.capacity() != SRT::detail::documentBound(script.size());
        benchmark::DoNotOptimize(srt.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
    state.counters["out_bytes"] = static_cast<double>(out);
    state.counters["regrown"] = regrown ? 1 : 0;
}
BENCHMARK(longSeconds)->Arg(1'000'000)->Arg(86'000'000)->Unit(benchmark::kMillisecond);

void decodeUtf16(benchmark::State& state) {
    const std::string& text = script(static_cast<std::size_t>(state.range(0)));
    std::string utf16 = "\xff\xfe";
    for (const char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(SRT::DecodeScript(utf16));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf16.size()));
}
BENCHMARK(decodeUtf16)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// The reader beside the one before it, on one script at a time, so that both
// see the same stretch of the machine's speed: generated with LF and with
// CRLF line ends, and corpus-like (the real scripts' lines in random order).
enum class Shape { Lf, Crlf, Corpus };

const std::string& shapedScript(Shape shape, std::size_t size) {
    static std::map<std::pair<Shape, std::size_t>, std::string> cache;
    auto& text = cache[{shape, size}];
    if (text.empty()) {
        bench::ScriptOptions options;
        options.size = size;
        options.crlf = shape != Shape::Lf;
        if (shape == Shape::Corpus) {
            const char* folder = std::getenv("OMBREL_CORPUS_DIR");
            options.lines = bench::corpusLines(folder ? folder : OMBREL_CORPUS_DIR);
            if (options.lines.empty()) {
                return text;
            }
        }
        text = bench::generateScript(options);
    }
    return text;
}

void sideBySide(benchmark::State& state, Shape shape, std::size_t size,
                std::string (*convert)(std::string_view)) {
    const std::string& text = shapedScript(shape, size);
    if (text.empty()) {
        state.SkipWithError("no corpus: set OMBREL_CORPUS_DIR");
        return;
    }
    std::size_t out = 0;
    for (auto _ : state) {
        const std::string srt = convert(text);
        out = srt.size();
        benchmark::DoNotOptimize(srt.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["out_bytes"] = static_cast<double>(out);
}

void registerSideBySide() {
    const std::pair<Shape, const char*> shapes[] = {
        {Shape::Lf, "lf"}, {Shape::Crlf, "crlf"}, {Shape::Corpus, "corpus"}};
    const std::pair<std::size_t, const char*> sizes[] = {{1'000'000, "1M"}, {25'000'000, "25M"}};
    for (const auto& [size, sizeName] : sizes) {
        for (const auto& [shape, shapeName] : shapes) {
            const std::string name = std::string("sideBySide/") + shapeName + "/" + sizeName;
            benchmark::RegisterBenchmark((name + "/before").c_str(), sideBySide, shape, size,
                                         &baseline::FromAss)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/now").c_str(), sideBySide, shape, size,
                                         &SRT::FromAss)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    registerSideBySide();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
