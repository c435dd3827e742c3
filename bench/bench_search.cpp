// The factor search against the plain nested loops it replaces, on problems
// whose bound is close to 2^24. The events go to a sink that only counts
// them, so the figures are those of the search, not of the printing.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "factoring/bound.h"
#include "factoring/search.h"
#include "support/literal_search.h"

namespace veskar {
namespace {

class CountingEvents final : public SearchEvents {
 public:
  void progressLine(Single) override { ++lines; }
  void rejected(const Candidate&) override { ++rejections; }
  std::uint64_t lines = 0;
  std::uint64_t rejections = 0;
};

struct Problem {
  const char* name;
  Single A, B, C;
  bool slowLoops;  // the plain loops take seconds: timed once
};

// Each has a maximum-products figure far above 10000, so the progress count runs.
constexpr Problem kProblems[] = {
    {"720720,1,23", 720720, 1, 23, true},                // bound 16576560, 240 divisors of A: prime
    {"1,1,16777213", 1, 1, 16777213, true},              // bound 16777213: prime
    {"5040,1,3000", 5040, 1, 3000, true},                // bound 15120000, 60 x 32 divisor pairs: prime
    {"6,13,6", 6, 13, 6, false},                         // found after 97 combinations
    {"720720,0.123,0.01", 720720, 0.123f, 0.01f, true},  // C rounds to 0: every F2 up to 7207 passes
};

void run(benchmark::State& state, SearchState (*search)(const SearchProblem&, SearchEvents&),
         const Problem& p) {
  setArithmeticEnvironment();
  const SearchProblem problem{p.A, p.B, p.C, boundProduct(p.A, p.C), 1.0f};
  CountingEvents events;
  SearchState result;
  for (auto _ : state) {
    result = search(problem, events);
    benchmark::DoNotOptimize(result);
  }
  state.counters["combinations"] = static_cast<double>(result.combinationsTried);
  state.counters["lines"] = static_cast<double>(events.lines / state.iterations());
  state.counters["rejections"] = static_cast<double>(events.rejections / state.iterations());
}

void registerAll() {
  for (const Problem& p : kProblems) {
    benchmark::RegisterBenchmark((std::string("search/") + p.name).c_str(), [&p](benchmark::State& s) {
      run(s, &factorSearch, p);
    })->Unit(benchmark::kMicrosecond);
  }
  for (const Problem& p : kProblems) {
    auto* b =
        benchmark::RegisterBenchmark((std::string("literal loops/") + p.name).c_str(),
                                     [&p](benchmark::State& s) { run(s, &testing::literalFactorSearch, p); });
    b->Unit(benchmark::kMicrosecond);
    if (p.slowLoops) b->Iterations(1);
  }
}

}  // namespace
}  // namespace veskar

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  veskar::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
