// SPDX-License-Identifier: MIT
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

// Runs a program as a child process and reports its output, exit status, run time and write calls.
// A run writes the input file, builds the environment, spawns the child and calls the optional
// callback; reapCounting then polls until the child ends or the deadline passes. The standard
// streams are files in the runner's scratch directory, which each run overwrites and the
// destructor removes, so runs of one runner must not overlap.
extern char** environ;

namespace veskar::test {

namespace fs = std::filesystem;

namespace {

// The "syscw" line of /proc/PID/io, which stays readable while the ended
// process waits to be reaped.
long writeCallsOf(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long value = 0;
  // Reads pairs such as "syscw: 12"; a file that cannot be opened or parsed ends the loop at once
  // and gives -1.
  while (io >> name >> value) {
    if (name == "syscw:") return value;
  }
  return -1;
}

}  // namespace

Reaped reapCounting(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  Reaped reaped;
  int status = 0;
  for (;;) {
    siginfo_t ended{};
    // WNOWAIT leaves the ended child unreaped, so its counters can be read before waitpid removes
    // it. With WNOHANG, waitid also returns 0 while the child still runs; si_pid then stays 0 and
    // the loop goes on.
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid) {
      reaped.writeCalls = writeCallsOf(pid);
      ::waitpid(pid, &status, 0);
      reaped.exited = WIFEXITED(status);
      reaped.status = reaped.exited ? WEXITSTATUS(status) : -1;
      reaped.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return reaped;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // The defaults stand here (exited false, status -1, signal 0), so a timeout does not show as
      // a death by SIGKILL.
      return reaped;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

ProgramRunner::ProgramRunner(std::string binary) : binary_(std::move(binary)) {
  std::string pattern = (fs::temp_directory_path() / "veskar-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
}

ProgramRunner::~ProgramRunner() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

ProgramRun ProgramRunner::run(const std::string& input,
                              const std::vector<std::pair<std::string, std::string>>& env,
                              std::chrono::seconds limit, const std::function<void(int pid)>& during) {
  const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
  std::ofstream(in, std::ios::binary) << input;

  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    bool replaced = false;
    // The "=" makes the whole name match: replacing PATH drops PATH=/bin but keeps PATHS=1.
    for (const auto& [name, value] : env) replaced = replaced || v.starts_with(name + "=");
    if (!replaced) variables.emplace_back(v);
  }
  for (const auto& [name, value] : env) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp only borrows these buffers, so variables must not change between here and the spawn.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 means a new group whose id is the child's own pid, which the kill of -pid below relies
  // on.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The signals as a shell gives them, whatever the test runner has set.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A blocked signal stays blocked across exec, so the child gets an empty mask.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {binary_.data(), nullptr};
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = ::posix_spawn(&pid, binary_.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::runtime_error("cannot start " + binary_);

  if (during) during(pid);
  ProgramRun result;
  // The limit counts from before the spawn, so the callback uses it up: of 60 seconds, one that
  // takes 20 leaves 40.
  const Reaped reaped = reapCounting(pid, start + limit);
  result.exited = reaped.exited;
  result.status = reaped.status;
  result.writeCalls = reaped.writeCalls;
  result.took = std::chrono::steady_clock::now() - start;
  // Whatever it left running in its group.
  ::kill(-pid, SIGKILL);
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

}  // namespace veskar::test
