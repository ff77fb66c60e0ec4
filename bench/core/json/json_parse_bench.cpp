#include <benchmark/benchmark.h>

#include <string>

#include "core/json/json.h"

namespace zv {
namespace {

// 64 KiB of empty objects in one list: the largest frame or body the servers read, in the shape
// that costs a parser most per byte. Every reader of outside data parses through parseJson.
std::string jsonBenchEmptyObjects() {
  std::string text = "[{}";
  while (text.size() + 4 <= 64 * 1024) text += ",{}";
  return text + "]";
}

void ParseJsonOf64KiBOfEmptyObjects(benchmark::State& state) {
  const std::string text = jsonBenchEmptyObjects();
  for (auto _ : state) benchmark::DoNotOptimize(parseJson(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ParseJsonOf64KiBOfEmptyObjects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv
