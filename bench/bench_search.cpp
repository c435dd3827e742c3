// SPDX-License-Identifier: MIT
// The factor search against the plain nested loops it replaces, on problems
// whose bound is close to 2^24. The events go to a sink that only counts
// them, so the figures are those of the search, not of the printing.
#include <benchmark/benchmark.h>

#include <cmath>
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
  bool loopsAffordable = true;
  bool traceOff = false;  // printout flag 0: a coefficient that rounds to 0 is searched in windows
};

// Each has a maximum-products figure far above 10000, so the progress count runs.
constexpr Problem kProblems[] = {
    {"720720,1,23", 720720, 1, 23, true},                // bound 16576560, 240 divisors of A: prime
    {"1,1,16777213", 1, 1, 16777213, true},              // bound 16777213: prime
    {"5040,1,3000", 5040, 1, 3000, true},                // bound 15120000, 60 x 32 divisor pairs: prime
    {"6,13,6", 6, 13, 6, false},                         // found after 97 combinations
    {"720720,0.123,0.01", 720720, 0.123f, 0.01f, true},  // C rounds to 0: every F2 up to 7207 passes
    // A or C rounds to 0, trace off: the windows. The first four and the
    // last keep the plain loops busy for a quarter of an hour and more.
    {"1470268800,1,0.3", 1470268800, 1, 0.3f, true, false, true},
    {"0.3,1,1470268800", 0.3f, 1, 1470268800, true, false, true},
    {"735134400,1,0.02", 735134400, 1, 0.02f, true, false, true},
    {"0.02,1,735134400", 0.02f, 1, 735134400, true, false, true},
    {"720720,1,0.4", 720720, 1, 0.4f, true, true, true},
    {"1470268800,1509929984,0.3", 1470268800, 1509929984, 0.3f, true, false, true},  // found in a late row
    // Both coefficients with over a thousand divisors up to the bound, trace
    // off: each row tries the divisors inside its windows. The plain loops
    // would take hours; the enumeration of every pair is timed once.
    {"-1643241600,-1,-1643241600", -1643241600.0f, -1, -1643241600.0f, true, false, true},
    {"1470268800,-1,-1989187200", 1470268800, -1, -1989187200.0f, true, false, true},
    {"2147483520,0,2147483520", 2147483520.0f, 0, 2147483520.0f, true, false, true},
    {"-1470268800,1E9,-1989187200", -1470268800.0f, 1e9f, -1989187200.0f, true, false, true},
    {"1470268800,-3.3234545E+16,-1989187200", 1470268800, -3.3234545e16f, -1989187200.0f, true, false,
     true},  // found in the last row
};

void run(benchmark::State& state, SearchState (*search)(const SearchProblem&, SearchEvents&),
         const Problem& p, bool tracing) {
  setArithmeticEnvironment();
  SearchProblem problem{p.A, p.B, p.C, boundProduct(p.A, p.C), 1.0f};
  problem.tracing = tracing;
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
      run(s, &factorSearch, p, !p.traceOff);
    })->Unit(benchmark::kMicrosecond);
  }
  // Before the windows: the same problems enumerated pair by pair, as with
  // the trace on (only where that takes seconds, not minutes: one of the
  // coefficients is not the one that rounds to 0).
  for (const Problem& p : kProblems) {
    const bool zeroRounded = std::fabs(p.A) < 0.5f || std::fabs(p.C) < 0.5f;
    if (!p.traceOff || (zeroRounded && !p.loopsAffordable)) continue;
    benchmark::RegisterBenchmark((std::string("search, every pair/") + p.name).c_str(),
                                 [&p](benchmark::State& s) { run(s, &factorSearch, p, true); })
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(1);
  }
  for (const Problem& p : kProblems) {
    if (!p.loopsAffordable) continue;
    auto* b = benchmark::RegisterBenchmark(
        (std::string("literal loops/") + p.name).c_str(),
        [&p](benchmark::State& s) { run(s, &test::literalFactorSearch, p, !p.traceOff); });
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
