// Formatting throughput over the shared corpus laid end to end, in three
// layouts and with the optimising options, and at growing sizes so that the complexity fit shows whether cost
// stays linear. Run by hand: make bench, or build-bench/bin/bench_engine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format.h"

namespace {

namespace fs = std::filesystem;

const std::string& Corpus() {
  static const std::string text = [] {
    const char* env = std::getenv("STYLORA_CORPUS");
    const fs::path dir = env != nullptr ? fs::path(env) : fs::path(CSSFORMAT_CORPUS_DIR);
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (e.path().extension() == ".css") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all += ss.str();
      all += '\n';
    }
    return all;
  }();
  return text;
}

void Run(benchmark::State& state, const cssformat::Options& options, const std::string& text) {
  if (text.empty()) {
    state.SkipWithError("no corpus; set STYLORA_CORPUS");
    return;
  }
  size_t out = 0;
  for (auto _ : state) {
    const cssformat::Result r = cssformat::Format(text, options);
    if (!r.ok) {
      state.SkipWithError(r.message.c_str());
      return;
    }
    out = r.text.size();
    benchmark::DoNotOptimize(r.text.data());
  }
  state.counters["out_bytes"] = static_cast<double>(out);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_FormatCorpus_Defaults(benchmark::State& state) { Run(state, {}, Corpus()); }
BENCHMARK(BM_FormatCorpus_Defaults)->Unit(benchmark::kMillisecond);

void BM_FormatCorpus_Compressed(benchmark::State& state) {
  Run(state,
      {.RemBlankLines = true, .BlankLineCount = 0, .RemExtraSemi = true, .RemWs = true, .KeepComments = false,
       .IndCharCnt = 0, .RuleFormat = cssformat::RuleFormat::SingleLine},
      Corpus());
}
BENCHMARK(BM_FormatCorpus_Compressed)->Unit(benchmark::kMillisecond);

void BM_FormatCorpus_CaseAndShortRules(benchmark::State& state) {
  Run(state, {.KeepWs = true, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort, .SelectorCase = cssformat::Case::Lower, .PropCase = cssformat::Case::Lower}, Corpus());
}
BENCHMARK(BM_FormatCorpus_CaseAndShortRules)->Unit(benchmark::kMillisecond);

// Compress with every option that rewrites declarations and rules on.
cssformat::Options Optimising() {
  cssformat::Options o{.RemBlankLines = true, .RemDupProperty = true, .CombineRules = true, .BlankLineCount = 0,
                       .RemExtraSemi = true, .RemWs = true, .KeepComments = false, .MinimizeShort = true,
                       .ShortFont = true, .ShortBackground = true, .ShortMargin = true, .ShortPadding = true,
                       .ShortBorder = true, .ShortBorderTop = true, .ShortBorderRight = true,
                       .ShortBorderBottom = true, .ShortBorderLeft = true, .ShortBorderColor = true,
                       .ShortBorderWidth = true, .ShortBorderStyle = true, .ShortList = true, .ShortOutline = true,
                       .IndCharCnt = 0, .RuleFormat = cssformat::RuleFormat::SingleLine, .ColorFormat = cssformat::ColorFormat::HexShort};
  return o;
}

void BM_FormatCorpus_Optimising(benchmark::State& state) { Run(state, Optimising(), Corpus()); }
BENCHMARK(BM_FormatCorpus_Optimising)->Unit(benchmark::kMillisecond);

// The corpus repeated: every rule then has twins far away, the worst case
// for rule combining, which must stay linear all the same.
void BM_OptimiseScaled(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += Corpus();
  Run(state, Optimising(), text);
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_OptimiseScaled)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Rule combining on the two shapes that once made it quadratic: many rules
// of the same declarations under other selectors (all join one list), and
// one selector repeated (all merge into one rule). Goal: above 5 MB/s.
void BM_CombineSameDeclarations(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += ".c" + std::to_string(i) + "{color:red}";
  Run(state, Optimising(), text);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CombineSameDeclarations)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(400000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_CombineSameSelectors(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "a{color:red}";
  Run(state, Optimising(), text);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CombineSameSelectors)
    ->Arg(12500)
    ->Arg(50000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The corpus repeated to range(0) times its size.
void BM_FormatScaled(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += Corpus();
  Run(state, {}, text);
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FormatScaled)->Arg(1)->Arg(4)->Arg(16)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
