// The complaint about a command line's words with many and long words given:
// ShownProblem looks for each word the user gave in the line, and a line of
// a hundred kilobytes with thousands of words must still take a moment.

#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "cli/batch_command.h"

namespace {

using namespace morva;

// A parser that took `words` as words none of its options took.
void Parse(CLI::App& app, std::vector<std::string> words) {
  app.allow_extras();
  std::reverse(words.begin(), words.end());
  app.parse(words);
}

// Thousands of long words, all said in the line.
void ManyWordsInTheLine(benchmark::State& state) {
  std::vector<std::string> words;
  std::string line;
  for (int i = 0; i < state.range(0); ++i) {
    words.push_back("w" + std::string(70, 'a') + std::to_string(i));
    line += words.back() + " ";
  }
  CLI::App app;
  Parse(app, words);
  for (auto _ : state) benchmark::DoNotOptimize(ShownProblem(app, line));
}
BENCHMARK(ManyWordsInTheLine)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One word given and said many times.
void OneWordRepeated(benchmark::State& state) {
  const std::string word(100, 'z');
  std::string line;
  for (int i = 0; i < state.range(0); ++i) line += word;
  CLI::App app;
  Parse(app, std::vector<std::string>(static_cast<std::size_t>(state.range(0)), word));
  for (auto _ : state) benchmark::DoNotOptimize(ShownProblem(app, line));
}
BENCHMARK(OneWordRepeated)->Arg(20000)->Unit(benchmark::kMillisecond);

// Thousands of long words that all start as the one refused word does, and
// none of them in the line.
void ManyWordsLikeTheRefusedOne(benchmark::State& state) {
  std::vector<std::string> words;
  for (int i = 0; i < state.range(0); ++i)
    words.push_back(std::string(60, 'a') + std::to_string(i));
  const std::string line = "option --r1 wants a number, not \"" + std::string(128000, 'a') + "\"";
  CLI::App app;
  Parse(app, words);
  for (auto _ : state) benchmark::DoNotOptimize(ShownProblem(app, line));
}
BENCHMARK(ManyWordsLikeTheRefusedOne)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
