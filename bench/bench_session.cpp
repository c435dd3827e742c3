// SPDX-License-Identifier: MIT
// Whole scripted sessions: 100,000 problems of small bounds, and a session
// whose output is nearly all trace lines. Each runs in-process (the dialogue
// on an in-memory host that only counts the output) and as the real process
// (build/veskar, or $VESKAR_BINARY, with standard input from a file and
// standard output a pipe that this program drains), where the host's
// buffering and its flush before every read count; the process figures carry
// its peak resident memory, as /usr/bin/time measures it. (The rusage of a
// child counts the memory of the process that spawned it as well, so it
// cannot tell a 3 MB program from this benchmark's own 10 MB.)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "factoring/program.h"
#include "twins/memory_host.h"
#include "twins/memory_printer.h"

extern char** environ;

namespace veskar {
namespace {

constexpr int kProblems = 100000;

// Printout flag 0, then kProblems problems, each answered "y" but the last.
// The bounds are small (A x C at most 36): found answers and prime lines.
std::string manyProblems() {
  constexpr std::array kCoefficients{"1,5,6", "2,7,3",  "1,-5,6", "3,-10,3",   "-1,-5,-6", "4,4,1",
                                     "1,2,3", "6,13,6", "1,1,1",  "2.5,3.5,1", "1,0,-1",   "0,5,6"};
  std::string script = "0\r\n";
  for (int i = 0; i < kProblems; ++i) {
    script += kCoefficients[i % kCoefficients.size()];
    script += i + 1 < kProblems ? "\r\ny\r\n" : "\r\nn\r\n";
  }
  return script;
}

// Printout flag 1 and one problem with 240 divisors on each side: 230,400
// rejected candidates, two trace lines each, among 16,777 progress lines.
std::string traceSession() { return "1\r\n720720,1,720720\r\nn\r\n"; }
// The same with printout flag 2: every trace line goes to the printer too.
std::string printedTraceSession() { return "2\r\n720720,1,720720\r\nn\r\n"; }

// The in-memory host, keeping only the count of output bytes.
class CountingHost final : public test::MemoryHost {
 public:
  using MemoryHost::MemoryHost;
  void writeOut(std::string_view bytes) override { written += bytes.size(); }
  std::size_t written = 0;
};

void inProcess(benchmark::State& state, const std::string& script) {
  std::size_t written = 0;
  for (auto _ : state) {
    CountingHost host(script);
    test::MemoryPrinter printer;
    const int status = runVeskar(host, printer);
    if (status != 0) state.SkipWithError("the session did not end normally");
    written = host.written;
  }
  state.counters["output_bytes"] = static_cast<double>(written);
}

// This process's environment for a run: VESKAR_PRINTER left out, or set to
// printer when one is given.
std::vector<std::string> environmentWith(const std::string& printer) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("VESKAR_PRINTER=")) variables.emplace_back(*e);
  }
  if (!printer.empty()) variables.push_back("VESKAR_PRINTER=" + printer);
  return variables;
}

// The environment block of variables, which must outlive it.
std::vector<char*> environmentBlock(std::vector<std::string>& variables) {
  std::vector<char*> block;
  for (std::string& v : variables) block.push_back(v.data());
  block.push_back(nullptr);
  return block;
}

void writeFile(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// A scratch file's name, this process's own: benchmarks run at the same
// time (from other builds) must not remove or rewrite each other's files.
std::string scratchName(std::string_view name) {
  return "veskar_bench_" + std::to_string(::getpid()) + "_" + std::string(name);
}

std::string binaryPath() {
  if (const char* binary = std::getenv("VESKAR_BINARY")) return binary;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "veskar").string();
}

constexpr const char* kTimeCommand = "/usr/bin/time";

struct ProcessRun {
  int status = -1;
  std::size_t outputBytes = 0;
  long peakKilobytes = 0;
  double cpuSeconds = 0;  // the program's own, user and system
};

// One run of the program: standard input from the file, standard output a
// pipe read to its end here; under /usr/bin/time, which writes the peak
// resident set in kilobytes and the user and system seconds to peakFile.
ProcessRun runProcess(const std::string& binary, const std::string& inputFile, const std::string& peakFile,
                      char** env) {
  ProcessRun run;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  char format[] = "-f%M %U %S";
  char output[] = "-o";
  char* argv[] = {const_cast<char*>(kTimeCommand),   format, output, const_cast<char*>(peakFile.c_str()),
                  const_cast<char*>(binary.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, kTimeCommand, &actions, nullptr, argv, env);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return run;
  }
  char buffer[1 << 16];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    run.outputBytes += static_cast<std::size_t>(n);
  ::close(pipeFds[0]);
  int waitStatus = 0;
  if (::waitpid(pid, &waitStatus, 0) == pid && WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  if (FILE* f = std::fopen(peakFile.c_str(), "r")) {
    double user = 0;
    double system = 0;
    if (std::fscanf(f, "%ld %lf %lf", &run.peakKilobytes, &user, &system) == 3)
      run.cpuSeconds = user + system;
    std::fclose(f);
  }
  return run;
}

// With printer, VESKAR_PRINTER is that value for the run.
void asProcess(benchmark::State& state, const std::string& script, const std::string& name,
               const std::string& printer = {}) {
  const std::string binary = binaryPath();
  if (::access(kTimeCommand, X_OK) != 0) {
    state.SkipWithError("needs /usr/bin/time (Debian package time)");
    return;
  }
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  const std::string inputFile = (temp / name).string();
  const std::string peakFile = (temp / (name + ".peak")).string();
  writeFile(inputFile, script);
  std::vector<std::string> variables = environmentWith(printer);
  std::vector<char*> env = environmentBlock(variables);
  ProcessRun run;
  long peak = 0;
  double cpu = 0;
  for (auto _ : state) {
    run = runProcess(binary, inputFile, peakFile, env.data());
    if (run.status != 0) {
      state.SkipWithError(("no normal end of " + binary).c_str());
      break;
    }
    peak = std::max(peak, run.peakKilobytes);
    cpu += run.cpuSeconds;
  }
  std::filesystem::remove(inputFile);
  std::filesystem::remove(peakFile);
  state.counters["output_bytes"] = static_cast<double>(run.outputBytes);
  state.counters["peak_rss_kB"] = static_cast<double>(peak);
  state.counters["program_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_ManyProblemsInProcess(benchmark::State& state) {
  static const std::string script = manyProblems();
  inProcess(state, script);
  state.counters["problems"] = kProblems;
}

void BM_ManyProblemsProcess(benchmark::State& state) {
  static const std::string script = manyProblems();
  asProcess(state, script, scratchName("problems.txt"));
  state.counters["problems"] = kProblems;
}

void BM_TraceSessionInProcess(benchmark::State& state) { inProcess(state, traceSession()); }

void BM_TraceSessionProcess(benchmark::State& state) {
  asProcess(state, traceSession(), scratchName("trace.txt"));
}

void BM_PrintedTraceSessionInProcess(benchmark::State& state) { inProcess(state, printedTraceSession()); }

// The printer a spooler command that writes the paper to a file: within
// twice the time of the same trace without the printer.
void BM_PrintedTraceSessionProcess(benchmark::State& state) {
  const std::string paper = (std::filesystem::temp_directory_path() / scratchName("paper.txt")).string();
  asProcess(state, printedTraceSession(), scratchName("printed.txt"), "|cat > '" + paper + "'");
  std::error_code missing;
  state.counters["paper_bytes"] = static_cast<double>(std::filesystem::file_size(paper, missing));
  std::filesystem::remove(paper, missing);
}

// The file system in memory, where a write costs least: the trace is
// compared with the disk at its fastest.
std::filesystem::path memoryDirectory() {
  std::error_code missing;
  if (std::filesystem::is_directory("/dev/shm", missing)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// Wall seconds of one program run with its standard input and output files,
// no /usr/bin/time in between; -1 when it did not end normally.
double timedRun(char* const argv[], const std::string& input, const std::string& output, char** env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, env);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// In alternated rounds, each a run of each: the flag-1 trace to a file in
// memory, dd writing the same bytes there in 64 KiB writes, and the flag-2
// trace with the printer a command that writes the paper to such a file.
// The medians of each, and their ratios.
void BM_TraceAgainstWriter(benchmark::State& state) {
  std::string binary = binaryPath();
  const std::filesystem::path dir = memoryDirectory();
  const std::string flag1In = (dir / scratchName("flag1.in")).string();
  const std::string flag2In = (dir / scratchName("flag2.in")).string();
  const std::string traceOut = (dir / scratchName("trace.out")).string();
  const std::string copyOut = (dir / scratchName("copy.out")).string();
  const std::string paper = (dir / scratchName("paper.out")).string();
  const std::string screen2 = (dir / scratchName("screen2.out")).string();
  writeFile(flag1In, traceSession());
  writeFile(flag2In, printedTraceSession());
  std::vector<std::string> plainVariables = environmentWith({});
  std::vector<std::string> printerVariables = environmentWith("|cat > '" + paper + "'");
  std::vector<char*> plainEnv = environmentBlock(plainVariables);
  std::vector<char*> printerEnv = environmentBlock(printerVariables);
  std::string dd = "dd", in = "if=" + traceOut, bs = "bs=64k", quiet = "status=none";
  char* veskarArgv[] = {binary.data(), nullptr};
  char* ddArgv[] = {dd.data(), in.data(), bs.data(), quiet.data(), nullptr};
  std::vector<double> flag1, writer, flag2;
  for (auto _ : state) {
    const double t1 = timedRun(veskarArgv, flag1In, traceOut, plainEnv.data());
    const double tw = timedRun(ddArgv, "", copyOut, plainEnv.data());
    const double t2 = timedRun(veskarArgv, flag2In, screen2, printerEnv.data());
    if (t1 < 0 || tw < 0 || t2 < 0) {
      state.SkipWithError("a run did not end normally");
      break;
    }
    state.SetIterationTime(t1);
    flag1.push_back(t1);
    writer.push_back(tw);
    flag2.push_back(t2);
  }
  std::error_code missing;
  state.counters["output_bytes"] = static_cast<double>(std::filesystem::file_size(traceOut, missing));
  state.counters["flag1_ms"] = median(flag1) * 1e3;
  state.counters["writer_ms"] = median(writer) * 1e3;
  state.counters["flag2_ms"] = median(flag2) * 1e3;
  state.counters["flag1_per_writer"] = median(writer) > 0 ? median(flag1) / median(writer) : 0;
  state.counters["flag2_per_flag1"] = median(flag1) > 0 ? median(flag2) / median(flag1) : 0;
  for (const std::string& f : {flag1In, flag2In, traceOut, copyOut, paper, screen2}) {
    std::filesystem::remove(f, missing);
  }
}

BENCHMARK(BM_ManyProblemsInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyProblemsProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceSessionInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceSessionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrintedTraceSessionInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintedTraceSessionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceAgainstWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace veskar

BENCHMARK_MAIN();
