// parse_dnd_list over drops of 1k, 10k and 100k names; the time per name must stay flat.
#include <benchmark/benchmark.h>

#include <string>

#include "input/drop_list.hpp"

namespace {

std::string drop_of(std::int64_t names) {
  std::string data;
  for (std::int64_t i = 0; i < names; ++i)
    data += i % 2 ? "{/media/视频 " + std::to_string(i) + ".mp4} "
                  : "/media/audio_" + std::to_string(i) + ".m4a ";
  return data;
}

void BM_ParseDropList(benchmark::State& state) {
  const std::string data = drop_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::parse_dnd_list(data));
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseDropList)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
