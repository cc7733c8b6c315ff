// The live service on a large real sheet, with the definitions and the
// Baseline table loaded once, as the window and the language server hold
// them: what one edit costs before its diagnostics are back, and what a
// completion or hover costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "checker/current/currentpass.h"
#include "definitions/folders.h"
#include "live/assist.h"
#include "live/diagnostics.h"
#include "live/positions.h"
#include "text/lines.h"

namespace {

using namespace stylora::live;

std::string ReadSheet(const std::string& name) {
  std::ifstream in(std::string(STYLORA_CORPUS) + "/" + name, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

LiveSettings Settings() {
  LiveSettings s;
  s.defsFolder = stylora::DefaultDefsFolder();
  stylora::CurrentLevel(s.defsFolder, true);  // loaded before the clock runs
  return s;
}

// Typing a letter at the start of `line` or taking it back (the text stays
// the same size), then the diagnostics; the number of them. Apart, so that
// an instruction count can be taken of it alone (callgrind's
// --toggle-collect='*OneEdit*').
[[gnu::noinline]] size_t OneEdit(LiveText& doc, Rechecker* checker, const LiveSettings& settings, int line,
                                 bool typed) {
  if (typed) {
    doc.Replace({{line, 0}, {line, 1}}, "");
  } else {
    doc.Replace({{line, 0}, {line, 0}}, "x");
  }
  const auto found = checker ? checker->Diagnose(doc, false, settings) : Diagnose(doc, false, settings);
  benchmark::DoNotOptimize(found.data());
  return found.size();
}

// One keystroke in the middle of the sheet, then its diagnostics again: by
// a document's re-checker, which the document's first check primed (as the
// window and the language server hold one), or afresh.
void BM_EditThenDiagnose(benchmark::State& state, std::string sheet, bool afresh) {
  const LiveSettings settings = Settings();
  LiveText doc(sheet);
  Rechecker checker;
  if (!afresh) checker.Diagnose(doc, false, settings);
  const int line = doc.Lines().LineCount() / 2;
  size_t messages = 0;
  bool typed = false;
  for (auto _ : state) {
    messages = OneEdit(doc, afresh ? nullptr : &checker, settings, line, typed);
    typed = !typed;
  }
  state.counters["messages"] = static_cast<double>(messages);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sheet.size()));
}

// The yardstick: the same sheet checked once, as the Check command does.
void BM_CheckOnce(benchmark::State& state, std::string sheet) {
  const LiveSettings settings = Settings();
  const std::string text = stylora::NormalizeLineBreaks(sheet) + "\r\n";
  for (auto _ : state) {
    const stylora::CssCheck check =
        stylora::ValidateCss(text, settings.spec, false, settings.defsFolder, settings.baseline);
    benchmark::DoNotOptimize(check.Results.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sheet.size()));
}

// A sheet on one line, as a minifier writes it, with a message in every
// rule: each message's place is on the same long line.
void BM_DiagnoseOneLine(benchmark::State& state) {
  const LiveSettings settings = Settings();
  std::string sheet;
  for (int i = 0; i < state.range(0); ++i) sheet += ".r" + std::to_string(i) + "{colr:red}";
  size_t messages = 0;
  for (auto _ : state) {
    const auto found = Diagnose(sheet, false, settings);
    messages = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["messages"] = static_cast<double>(messages);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sheet.size()));
}
BENCHMARK(BM_DiagnoseOneLine)->Name("Live/DiagnoseOneLine")->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CompleteValue(benchmark::State& state, std::string sheet) {
  const LiveSettings settings = Settings();
  sheet += "\n.x { display:  }\n";
  const LiveText doc(sheet);
  const LspPosition at{doc.Lines().LineCount() - 2, 14};
  for (auto _ : state) {
    const Completions c = CompleteAt(doc, false, at, settings);
    benchmark::DoNotOptimize(c.items.data());
  }
}

void BM_HoverProperty(benchmark::State& state, std::string sheet) {
  const LiveSettings settings = Settings();
  sheet += "\n.x { backdrop-filter: none }\n";
  const LiveText doc(sheet);
  const LspPosition at{doc.Lines().LineCount() - 2, 8};
  for (auto _ : state) {
    const auto h = HoverAt(doc, false, at, settings);
    benchmark::DoNotOptimize(h);
  }
}

int Register() {
  if (!std::filesystem::exists(std::string(STYLORA_CORPUS) + "/bootstrap-5.3.9.css")) return 0;
  const std::string bootstrap = ReadSheet("bootstrap-5.3.9.css");
  benchmark::RegisterBenchmark("Live/EditThenDiagnose/bootstrap-5", BM_EditThenDiagnose, bootstrap, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Live/EditThenDiagnoseAfresh/bootstrap-5", BM_EditThenDiagnose, bootstrap, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Live/CheckOnce/bootstrap-5", BM_CheckOnce, bootstrap)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Live/CompleteValue/bootstrap-5", BM_CompleteValue, bootstrap)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Live/HoverProperty/bootstrap-5", BM_HoverProperty, bootstrap)
      ->Unit(benchmark::kMillisecond);
  return 0;
}
const int kRegistered = Register();

}  // namespace
