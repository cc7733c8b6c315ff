// Throughput of the scans that run over whole documents. Each runs at several
// sizes so that the complexity fit shows whether cost grows linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "text/encoding.h"
#include "text/markup.h"
#include "text/scan.h"

namespace {

constexpr int kMB = 1 << 20;

// A page of `size` bytes holding one style element per KB.
std::string PageWithStyles(int size) {
  const std::string chunk_head = "<div class=\"row\"><p>Some text &amp; a <a href=\"x.html\">link</a></p></div>\r\n";
  const std::string style_open = "<style type=\"text/css\">\r\n<!--\r\n";
  const std::string style_close = "\r\n-->\r\n</style>\r\n";
  std::string rule = ".c{margin:0 auto;color:#333;background:url(a.png) no-repeat}\r\n";
  std::string chunk = chunk_head + style_open;
  while (chunk.size() + rule.size() + style_close.size() < 1024) chunk += rule;
  chunk += style_close;
  chunk.resize(1024, ' ');
  std::string page = "<!DOCTYPE html><html><head>";
  page.reserve(size + 1024);
  while (static_cast<int>(page.size()) + 1024 <= size) page += chunk;
  page += "</head></html>";
  return page;
}

void BM_FindMarkupBlock(benchmark::State& state) {
  const std::string page = PageWithStyles(static_cast<int>(state.range(0)));
  int blocks = 0;
  for (auto _ : state) {
    stylora::TMarkupBlock b;
    blocks = 0;
    for (int pos = 1; stylora::FindMarkupBlock(page, pos, "style", b); pos = b.BlockEnd) ++blocks;
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = blocks;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindMarkupBlock)->Arg(kMB)->Arg(4 * kMB)->Arg(10 * kMB)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_TakeUntilAnyOf(benchmark::State& state) {
  // CSS text in which none of the three patterns occurs before the very end.
  std::string text;
  const std::string rule = "a.nav > li:hover { color: #fff; border-bottom: 1px solid rgba(0,0,0,.5); }\r\n";
  while (static_cast<int>(text.size()) < state.range(0)) text += rule;
  text += "</style>";
  const std::vector<std::string> patterns{"</style", "-->", "?>"};
  for (auto _ : state) {
    int pos = 1;
    benchmark::DoNotOptimize(stylora::TakeUntilAnyOf(text, patterns, true, pos));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TakeUntilAnyOf)->Arg(kMB)->Arg(4 * kMB)->Arg(10 * kMB)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_LooksLikeUtf8(benchmark::State& state) {
  std::string text;
  const std::string line = "p.caf\xC3\xA9::before { content: \"\xE2\x80\x94 \xE4\xB8\xAD\"; margin: 0; }\r\n";
  while (static_cast<int>(text.size()) < state.range(0)) text += line;
  for (auto _ : state) benchmark::DoNotOptimize(stylora::LooksLikeUtf8(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LooksLikeUtf8)->Arg(kMB)->Arg(4 * kMB)->Arg(10 * kMB)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_DecodeText(benchmark::State& state) {
  std::string text;
  const std::string line = "p.caf\xC3\xA9::before { content: \"\xE2\x80\x94\"; margin: 0; }\r\n";
  while (static_cast<int>(text.size()) < state.range(0)) text += line;
  for (auto _ : state) {
    stylora::TextEncoding enc;
    benchmark::DoNotOptimize(stylora::DecodeText(text, enc));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DecodeText)->Arg(kMB)->Arg(10 * kMB)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
