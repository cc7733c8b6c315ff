// The checker over the shared corpus of real style sheets, per file and level.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "checker/current/currentpass.h"
#include "checker/validcss.h"
#include "definitions/folders.h"
#include "text/lines.h"
#include "text/textfiles.h"

namespace {

// Times the checker through two entry points: ValidateCss, which gets the definitions folder and a
// level name on each call, and ValidateCurrentCss, which is handed definitions already loaded.
// Register looks through the corpus folder and registers the benchmarks during static
// initialisation, before main runs them. Sheets pass through LoadAsDocument first, and the loaded
// definitions and Baseline table are shared between benchmarks through function-local statics.
// This one font list goes into both ValidateCss benchmarks, so their figures rest on the same
// names.
const stylora::FixedFonts kFonts({"Arial", "Helvetica", "Times New Roman", "DejaVu Sans"});

// The line break is added before decoding, so a sheet without a final one still ends its last line
// and copies laid end to end do not run two lines together. What DecodeText leaves in enc is not
// used, as the result is UTF-8 either way.
std::string LoadAsDocument(const std::string& path) {
  stylora::TextEncoding enc;
  return stylora::WideToUtf8(stylora::NormalizeLineBreaks(stylora::DecodeText(stylora::ReadFileText(path) + "\r\n", enc)));
}

void BM_ValidateCss(benchmark::State& state, std::string path, std::string spec) {
  const std::string text = LoadAsDocument(path);
  const std::string defs = stylora::DefaultDefsFolder();
  size_t messages = 0;
  for (auto _ : state) {
    const stylora::TCSSVldtnRslts results = stylora::ValidateCss(text, spec, false, defs, kFonts).Results;
    // Starts again on each pass, so the counter shows the messages of one check and not a sum that
    // grows with the iterations.
    messages = 0;
    for (const auto& r : results) messages += r.Messages.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["messages"] = static_cast<double>(messages);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The same sheet repeated, to show that cost grows with the text alone.
void BM_ValidateCssScaling(benchmark::State& state, std::string path) {
  std::string text;
  const std::string one = LoadAsDocument(path);
  // The argument is the number of copies: 16, 64, 256 and 1024 as registered below. They are
  // joined before the timed loop.
  for (int i = 0; i < state.range(0); ++i) text += one;
  const std::string defs = stylora::DefaultDefsFolder();
  for (auto _ : state) {
    const stylora::TCSSVldtnRslts results = stylora::ValidateCss(text, "CSS General", false, defs, kFonts).Results;
    benchmark::DoNotOptimize(results.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  // The fit runs against the length in bytes, not the number of copies.
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}

// Today's CSS with its definitions loaded once, as a long-running caller
// would hold them: the whole corpus as one text, then a sheet repeated to
// show that the cost grows with the text alone.
const stylora::current::Definitions& CurrentDefinitions() {
  // The initialiser runs once, on the first call. The benchmarks make that call ahead of their
  // timed loop, so reading the file stays out of the figures.
  static const stylora::current::Definitions defs = [] {
    stylora::current::Definitions d;
    d.Load(stylora::DefaultDefsFolder() + "/" + stylora::kCurrentLevelName + ".ini");
    return d;
  }();
  return defs;
}

void BM_CurrentLevel(benchmark::State& state, std::string text) {
  const auto& defs = CurrentDefinitions();
  for (auto _ : state) {
    const stylora::CssCheck check = stylora::ValidateCurrentCss(text, false, defs);
    benchmark::DoNotOptimize(check.Results.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}

// The same with Baseline warnings (target widely available), the table loaded
// once as well: the difference to CurrentLevel is what the warnings cost.
const stylora::current::BaselineTable& BaselineData() {
  static const stylora::current::BaselineTable table = [] {
    stylora::current::BaselineTable t;
    t.Load(stylora::DefaultDefsFolder() + "/" + stylora::kBaselineFileName);
    return t;
  }();
  return table;
}

// CurrentLevel/bootstrap-5x1 checks the same text without the table, so it is the figure to
// compare this one with.
void BM_CurrentLevelBaseline(benchmark::State& state, std::string text) {
  const auto& defs = CurrentDefinitions();
  const auto& table = BaselineData();
  size_t messages = 0;
  for (auto _ : state) {
    const stylora::CssCheck check = stylora::ValidateCurrentCss(text, false, defs, &table, stylora::BaselineTarget{});
    messages = 0;
    for (const auto& r : check.Results) messages += r.Messages.size();
    benchmark::DoNotOptimize(check.Results.data());
  }
  state.counters["messages"] = static_cast<double>(messages);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

int Register() {
  namespace fs = std::filesystem;
  const fs::path corpus = STYLORA_CORPUS;
  // Without the corpus folder no benchmark is registered here.
  if (!fs::is_directory(corpus)) return 0;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus)) {
    if (e.path().extension() == ".css") files.push_back(e.path());
  }
  // A directory is listed in no particular order; sorting keeps the order of the benchmarks and of
  // the joined corpus the same from run to run.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    for (const char* spec : {"CSS Level 2.1", "CSS General", stylora::kCurrentLevelName}) {
      // Only the path is handed over, so the sheet is read when its benchmark runs.
      benchmark::RegisterBenchmark(("ValidateCss/" + f.stem().string() + "/" + spec).c_str(), BM_ValidateCss,
                                   f.string(), spec)
          ->Unit(benchmark::kMillisecond);
    }
  }
  std::string all;
  // Unlike the paths above, this text is read at start-up, even if a filter then leaves its
  // benchmark out.
  for (const auto& f : files) all += LoadAsDocument(f.string());
  benchmark::RegisterBenchmark("CurrentLevel/corpus", BM_CurrentLevel, all)->Unit(benchmark::kMillisecond);
  const fs::path bootstrap = corpus / "bootstrap-5.3.9.css";
  if (fs::exists(bootstrap)) {
    const std::string one = LoadAsDocument(bootstrap.string());
    benchmark::RegisterBenchmark("CurrentLevelBaseline/bootstrap-5", BM_CurrentLevelBaseline, one)
        ->Unit(benchmark::kMillisecond);
    std::string text;
    // The text is kept from round to round and only topped up: at n = 4 it already holds two
    // copies and gains two more. Each registration stores its own copy, so growing the text later
    // does not change the earlier sizes.
    for (int n = 1; n <= 8; n *= 2) {
      while (text.size() < one.size() * n) text += one;
      benchmark::RegisterBenchmark(("CurrentLevel/bootstrap-5x" + std::to_string(n)).c_str(), BM_CurrentLevel, text)
          ->Unit(benchmark::kMillisecond);
    }
  }
  const fs::path normalize = corpus / "normalize-8.0.1.css";
  if (fs::exists(normalize)) {
    benchmark::RegisterBenchmark("ValidateCssScaling/normalize", BM_ValidateCssScaling, normalize.string())
        ->RangeMultiplier(4)
        ->Range(16, 1024)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}
// Initialising this constant is what calls Register; its value means nothing.
const int kRegistered = Register();

}  // namespace
