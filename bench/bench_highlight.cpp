// The highlighter's tokenizer in-process: the style-sheet set over the shared
// corpus concatenated, the page set over a page that wraps every corpus sheet
// in a style element. Lines are tokenized as an editor does, each from the
// state the line before ended in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "assist/keywords.h"
#include "assist/rules.h"

namespace {

// Measures the tokenizer's two forms of output, a list of spans per line and one token per byte,
// on the same texts. The corpus is read and joined once, on first use, as a bare sheet or as a
// page, and LinesOf cuts it into views that point into that static text. Each pass then sends the
// lines through HighlightLine in order, handing the state returned for one line to the next, so
// the lines cannot be shuffled or split up without changing the result.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> CorpusSheets() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(STYLORA_CORPUS))
    if (entry.path().extension() == ".css") names.push_back(entry.path().string());
  // Directory order is unspecified, so the names are sorted to give the same joined text on each
  // run.
  std::sort(names.begin(), names.end());
  std::vector<std::string> sheets;
  for (const std::string& name : names) sheets.push_back(ReadAll(name));
  return sheets;
}

const std::string& CorpusSheet() {
  static const std::string text = [] {
    std::string all;
    // The added line break keeps the last line of one sheet from joining the first line of the
    // next.
    for (const std::string& sheet : CorpusSheets()) all += sheet + "\n";
    return all;
  }();
  return text;
}

const std::string& CorpusPage() {
  static const std::string text = [] {
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<title>Corpus</title>\n";
    // Each sheet gets a style element of its own, so the tokenizer goes into and out of the style
    // sheet part once per sheet.
    for (const std::string& sheet : CorpusSheets()) page += "<style type=\"text/css\">\n" + sheet + "\n</style>\n";
    page += "</head>\n<body>\n<p class=\"x\">The corpus &amp; its sheets.</p>\n</body>\n</html>\n";
    return page;
  }();
  return text;
}

stylora::TRuleSet LoadSet(const char* name, bool refreshed) {
  // The folder is joined with no separator, so STYLORA_DATA has to end in a slash.
  stylora::TRuleSet rules(stylora::SplitLines(ReadAll(std::string(STYLORA_DATA) + "highlight/" + name)));
  if (refreshed) stylora::RefreshKnownProperties(rules, stylora::KnownPropertiesFile(STYLORA_DATA));
  return rules;
}

// The views do not own their characters, so the text must outlive them. "a\r\n\nb" gives "a", an
// empty line and "b"; a final line break adds no empty line after it.
std::vector<std::string_view> LinesOf(const std::string& text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      size_t end = i;
      // The test against start keeps an empty line from looking at the byte before it, which on
      // the first line would lie outside the text.
      if (end > start && text[end - 1] == '\r') --end;
      lines.emplace_back(text.data() + start, end - start);
      start = i + 1;
    }
  if (start < text.size()) lines.emplace_back(text.data() + start, text.size() - start);
  return lines;
}

// Spans, as the table tests and the token-at-a-position question use them.
void BM_Spans(benchmark::State& state, const char* set, bool refreshed, const std::string& (*text)()) {
  // The text comes as a function, so the corpus is not read until the benchmark runs. Each call
  // returns the same static string, which keeps the views valid.
  const stylora::TRuleSet rules = LoadSet(set, refreshed);
  const std::vector<std::string_view> lines = LinesOf(text());
  std::vector<stylora::TTokenSpan> spans;
  size_t count = 0;
  for (auto _ : state) {
    // Each pass starts at state 0, as at the top of a document, and the span count starts again
    // with it, so the counter holds the spans of one pass.
    int s = 0;
    count = 0;
    for (std::string_view line : lines) {
      s = rules.HighlightLine(line, s, spans);
      count += spans.size();
    }
    benchmark::DoNotOptimize(s);
  }
  state.counters["spans"] = static_cast<double>(count);
  state.counters["lines"] = static_cast<double>(lines.size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text().size()));
}

// One token per byte, as the editors' styling uses it.
void BM_Bytes(benchmark::State& state, const char* set, bool refreshed, const std::string& (*text)()) {
  const stylora::TRuleSet rules = LoadSet(set, refreshed);
  const std::vector<std::string_view> lines = LinesOf(text());
  std::vector<uint8_t> tokens(text().size());
  for (auto _ : state) {
    int s = 0;
    // A line's place in the text is also its place in the tokens: in "ab\ncd" the second line
    // writes from index 3. The buffer therefore has the size of the whole text, line breaks
    // included.
    for (std::string_view line : lines) s = rules.HighlightLine(line, s, tokens.data() + (line.data() - text().data()));
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text().size()));
}

BENCHMARK_CAPTURE(BM_Spans, css_builtin_keywords, "css.rules", false, &CorpusSheet)->Unit(benchmark::kMillisecond);
// Differs from the benchmark above only in the refreshed property names, and from the one below
// only in the form of output.
BENCHMARK_CAPTURE(BM_Spans, css_general_keywords, "css.rules", true, &CorpusSheet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bytes, css_general_keywords, "css.rules", true, &CorpusSheet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Spans, html_page_general_keywords, "html.rules", true, &CorpusPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bytes, html_page_general_keywords, "html.rules", true, &CorpusPage)->Unit(benchmark::kMillisecond);

}  // namespace
