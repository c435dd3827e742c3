// SPDX-License-Identifier: MIT
#include "support/xterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/process_watch.h"
#include "support/pty_run.h"
#include "support/tools.h"

// Runs a terminal on a private X server, drives it with xdotool and rebuilds its screen from its
// log. The constructor checks the tools and makes the scratch directory, then start brings up the
// server, spawns the terminal and waits for a focused window, in that order, as each step needs
// the one before; a failure on the way is kept in unavailable_. Later waits and screen queries
// pull new log bytes through readLog into the emulator. The destructor stops the terminal before
// the server it is connected to.
extern char** environ;

namespace veskar::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kDeadline{15000};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Starts argv with the extra environment, its standard input from /dev/null
// and its standard output to outFd (-1: /dev/null), standard error to errPath.
// keepFd stays open in the child under its own number.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd,
            const std::string& errPath, int keepFd = -1) {
  // Looked up before the fork: the child only calls what is safe there.
  const std::string program = findTool(argv[0]);
  const pid_t pid = ::fork();
  // The parent returns here, with -1 if the fork failed. The child goes on to lead a process group
  // of its own, which lets stop signal the whole group as -pid.
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(outFd >= 0 ? outFd : null, 1);
  // Appending keeps the messages of earlier runs, as many xdotool calls share one error file.
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::dup2(err >= 0 ? err : null, 2);
  // Descriptors inherited from the test would otherwise stay open in the new program and could
  // hold a pipe open past its end. The copies on 0 to 2 remain.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keepFd) ::close(fd);
  }
  // The pipe was made close-on-exec, so the flag is cleared here, or exec would close the very
  // descriptor whose number Xvfb was given.
  if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
  for (const std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
  // A blocked signal stays blocked across exec, so the mask is emptied for the new program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (!program.empty()) ::execv(program.c_str(), args.data());
  // Reached only when there is no program or exec failed. _exit ends the child without running the
  // exit handlers and stdio flushes it copied from the test.
  _exit(127);
}

// Runs argv to its end; its standard output.
std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& errPath) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn(argv, env, out[1], errPath);
  ::close(out[1]);
  std::string text;
  char buf[4096];
  // Reads to end of file, which comes only because the parent has closed its own write end above.
  // After a failed fork there is no writer, so the result is empty.
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Collects the ended child so that it does not stay a zombie, retrying when a signal interrupts
  // the wait.
  while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return text;
}

void stop(pid_t pid) {
  // A pid of -1 means nothing was started. For 0 or 1 the negated pid would address the test's own
  // group or every process it may signal.
  if (pid <= 1) return;
  ::kill(-pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // waitpid gives 0 while the child runs and collects it once it ends. After five seconds the
  // group is killed outright.
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

const char* programOf(X11Terminal terminal) {
  switch (terminal) {
    case X11Terminal::urxvt:
      return "urxvt";
    case X11Terminal::st:
      return "st";
    case X11Terminal::alacritty:
      return "alacritty";
    case X11Terminal::mlterm:
      return "mlterm";
    case X11Terminal::kitty:
      return "kitty";
    case X11Terminal::konsole:
      return "konsole";
    case X11Terminal::xterm:
      break;
  }
  return "xterm";
}

XtermSession::XtermSession(const XtermOptions& options) {
  struct Tool {
    const char* program;
    const char* package;
  };
  const char* const program = programOf(options.terminal);
  const Tool terminal{program, options.terminal == X11Terminal::urxvt ? "rxvt-unicode"
                               : options.terminal == X11Terminal::st  ? "stterm"
                                                                      : program};
  for (const Tool& tool : {Tool{"Xvfb", "xvfb"}, terminal, Tool{"xdotool", "xdotool"}}) {
    if (findTool(tool.program).empty()) {
      unavailable_ = std::string("no ") + tool.program + " on PATH (Debian: " + tool.package + ")";
      return;
    }
  }
  std::string dir = (std::filesystem::temp_directory_path() / "veskar-xterm-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    unavailable_ = "no scratch directory for the X server";
    return;
  }
  dir_ = dir;
  start(options);
}

XtermSession::~XtermSession() {
  if (!xtermEnded_) stop(xterm_);
  stop(server_);
  // With what the terminals wrote there (konsole its configuration).
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// Xvfb picks a free display itself and writes its number once it accepts
// clients. It must not reset when its last client leaves: a client that
// connects during a reset is turned away.
bool XtermSession::startServer() {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return false;
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset"},
                  {}, -1, dir_ + "/xvfb.err", ready[1]);
  ::close(ready[1]);
  std::string number;
  // One deadline covers both waits below, for the display number and for the first client served.
  const auto deadline = Clock::now() + kDeadline;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    struct pollfd p {
      ready[0], POLLIN, 0
    };
    // Waiting in slices of 100 ms lets the loop look at the deadline even if the server writes
    // nothing.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(ready[0], buf, sizeof buf);
    // End of file means the server closed its end without a complete line, for instance because it
    // exited.
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) return false;
  // The line "99" gives the display ":99".
  display_ = ":" + number.substr(0, number.find('\n'));
  // Under load the number can come before the first client is served, and
  // that client would be xterm: ready is when a client is served.
  while (Clock::now() < deadline) {
    if (!capture({"xdotool", "getdisplaygeometry"}, {"DISPLAY=" + display_}, dir_ + "/xdotool.err").empty())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void XtermSession::start(const XtermOptions& o) {
  if (!startServer()) {
    unavailable_ = "Xvfb did not come up: " + fileText(dir_ + "/xvfb.err");
    return;
  }
  // The X settings are xterm's own defaults, whoever runs the test.
  env_ = {"DISPLAY=" + display_, "XENVIRONMENT=/dev/null", "XUSERFILESEARCHPATH=" + dir_ + "/%N"};
  env_.insert(env_.end(), o.env.begin(), o.env.end());
  const std::string size = std::to_string(o.cols) + "x" + std::to_string(o.rows);
  std::vector<std::string> argv;
  switch (o.terminal) {
    case X11Terminal::xterm:
      logPath_ = dir_ + "/log";
      argv = {"xterm", "-geometry", size, "-l", "-lf", logPath_};
      for (const std::string& r : o.resources) {
        argv.push_back("-xrm");
        argv.push_back(r);
      }
      break;
    case X11Terminal::urxvt:
      argv = {"urxvt", "-geometry", size};
      selectionLeft_ = 14;  // past its scrollbar
      bySteps_ = false;     // its steps, taken by xdotool, miss the size asked for
      for (const std::string& r : o.resources) {
        argv.push_back("-xrm");
        argv.push_back(r);
      }
      break;
    case X11Terminal::st:
      logPath_ = dir_ + "/log";
      argv = {"st", "-g", size, "-o", logPath_};
      break;
    case X11Terminal::alacritty:
      // Its defaults, whatever the user's configuration; drawn without a GPU.
      std::ofstream(dir_ + "/alacritty.yml").flush();
      env_.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
      argv = {"alacritty",
              "--config-file",
              dir_ + "/alacritty.yml",
              "-o",
              "window.dimensions.columns=" + std::to_string(o.cols),
              "-o",
              "window.dimensions.lines=" + std::to_string(o.rows)};
      bySteps_ = false;
      break;
    case X11Terminal::mlterm:
      argv = {"mlterm", "-g", size, "--sbmod=none"};
      break;
    case X11Terminal::kitty:
      // Its defaults: an empty configuration of its own.
      std::ofstream(dir_ + "/kitty.conf").flush();
      env_.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
      argv = {"kitty",
              "--config",
              dir_ + "/kitty.conf",
              "-o",
              "initial_window_width=" + std::to_string(o.cols) + "c",
              "-o",
              "initial_window_height=" + std::to_string(o.rows) + "c",
              "-o",
              "remember_window_size=no"};
      bySteps_ = false;
      break;
    case X11Terminal::konsole:
      // Its defaults, whatever the user's configuration (it writes its own
      // there); its toolbar stays above the text.
      env_.emplace_back("XDG_CONFIG_HOME=" + dir_);
      env_.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
      argv = {"konsole",
              "--separate",
              "--hide-menubar",
              "--hide-tabbar",
              "-p",
              "TerminalColumns=" + std::to_string(o.cols),
              "-p",
              "TerminalRows=" + std::to_string(o.rows)};
      bySteps_ = false;
      selectionTop_ = 40;
      break;
  }
  // The command waits until the window's size steps are known.
  const std::string gate = dir_ + "/go";
  const std::string command =
      "echo $$ > '" + dir_ + "/shell'; while [ ! -e '" + gate + "' ]; do sleep 0.05; done; " + o.command;
  if (o.terminal != X11Terminal::kitty) argv.emplace_back("-e");
  argv.insert(argv.end(), {"/bin/sh", "-c", command});
  xterm_ = spawn(argv, env_, -1, dir_ + "/xterm.err");
  screen_ = std::make_unique<VtermScreen>(o.rows, o.cols);
  if (!findWindow()) {
    unavailable_ = std::string("no ") + programOf(o.terminal) + " window: " + fileText(dir_ + "/xterm.err") +
                   "\nXvfb on " + display_ +
                   (::waitpid(server_, nullptr, WNOHANG) == 0 ? " runs: " : " has ended: ") +
                   fileText(dir_ + "/xvfb.err");
    return;
  }
  if (!bySteps_ && !calibrate()) {
    unavailable_ = std::string("the size of a cell of ") + programOf(o.terminal) + " could not be measured";
    return;
  }
  std::ofstream(gate).flush();
}

// The window, mapped and holding the keyboard focus (there is no window
// manager to give it).
bool XtermSession::findWindow() {
  const std::string errPath = dir_ + "/xdotool.err";
  const auto deadline = Clock::now() + kDeadline;
  // A terminal that has already exited ends the wait early instead of using up the deadline.
  while (Clock::now() < deadline && !ended()) {
    if (window_.empty()) {
      std::istringstream found(
          capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(xterm_)}, env_, errPath));
      // Takes the first window listed; with no output window_ stays empty and the next round
      // searches again.
      found >> window_;
    }
    if (!window_.empty()) {
      capture({"xdotool", "windowfocus", window_}, env_, errPath);
      std::istringstream focus(capture({"xdotool", "getwindowfocus"}, env_, errPath));
      std::string focused;
      focus >> focused;
      // Focus is requested anew each round until the server names this window, because keys typed
      // earlier would go elsewhere.
      if (focused == window_) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void XtermSession::type(const std::string& text) {
  // The -- ends the options, so text that starts with a dash is typed too.
  capture({"xdotool", "type", "--", text}, env_, dir_ + "/xdotool.err");
}

void XtermSession::key(const std::string& names) {
  std::vector<std::string> argv = {"xdotool", "key", "--"};
  // Names are separated by blanks: "alt+a Enter" presses two keys in turn.
  std::istringstream each(names);
  for (std::string name; each >> name;) argv.push_back(name);
  capture(argv, env_, dir_ + "/xdotool.err");
}

namespace {

struct Geometry {
  int width = 0;
  int height = 0;
};

Geometry geometryOf(const std::string& window, const std::vector<std::string>& env,
                    const std::string& errPath) {
  std::istringstream lines(capture({"xdotool", "getwindowgeometry", "--shell", window}, env, errPath));
  Geometry g;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("WIDTH=")) g.width = std::atoi(line.c_str() + 6);
    if (line.starts_with("HEIGHT=")) g.height = std::atoi(line.c_str() + 7);
  }
  return g;
}

}  // namespace

// The smallest widths in pixels that give 40 and 80 columns, found by
// halving, tell the width of a cell and where 80 columns begin; a width is
// then taken in the middle of its cell.
bool XtermSession::calibrate() {
  const std::string errPath = dir_ + "/xdotool.err";
  const Geometry start = geometryOf(window_, env_, errPath);
  pid_t shell = -1;
  int startCols = 0;
  waitFor([&] {
    shell = shellPid();
    return shell > 0 && (startCols = inputTerminalSize(shell).cols) > 0;
  });
  if (start.width <= 0 || startCols <= 0) return false;
  // The columns once they have stood still for a moment: the terminal
  // follows its window a little later.
  const auto colsAt = [&](int width) {
    capture({"xdotool", "windowsize", window_, std::to_string(width), std::to_string(start.height)}, env_,
            errPath);
    int cols = inputTerminalSize(shell).cols;
    int still = 0;
    for (int i = 0; i < 60 && still < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const int now = inputTerminalSize(shell).cols;
      still = now == cols ? still + 1 : 0;
      cols = now;
    }
    return cols;
  };
  const int guess = start.width / startCols + 1;
  const auto smallestFor = [&](int cols) {
    int low = cols * guess / 2;
    int high = cols * guess + 4 * guess;
    while (high - low > 1) {
      const int mid = (low + high) / 2;
      (colsAt(mid) >= cols ? high : low) = mid;
    }
    return high;
  };
  const int at40 = smallestFor(40);
  widthAt80_ = smallestFor(80);
  cellWidth_ = (widthAt80_ - at40) / 40.0;
  return cellWidth_ > 0 && colsAt(pixelsFor(startCols)) == startCols;
}

int XtermSession::pixelsFor(int cols) const {
  return static_cast<int>(widthAt80_ + (cols - 80) * cellWidth_ + cellWidth_ / 2);
}

// The shell that runs the command, as it wrote its number (a terminal's
// helper process may show the shell's path among its own arguments); where
// the command replaced it, the process in its place.
pid_t XtermSession::shellPid() {
  std::ifstream in(dir_ + "/shell");
  pid_t pid = -1;
  in >> pid;
  return pid;
}

std::string XtermSession::selection() {
  if (findTool("xsel").empty()) return {};
  const std::string errPath = dir_ + "/xdotool.err";
  const Geometry g = geometryOf(window_, env_, errPath);
  // Pressed on the first cell and dragged in steps to the last: a terminal
  // selects on the motion it sees.
  capture({"xdotool", "mousemove", "--window", window_, std::to_string(selectionLeft_),
           std::to_string(selectionTop_), "mousedown", "1"},
          env_, errPath);
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps; ++step) {
    const int x = selectionLeft_ + (g.width - 3 - selectionLeft_) * step / kSteps;
    const int y = selectionTop_ + (g.height - 3 - selectionTop_) * step / kSteps;
    capture({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y)}, env_,
            errPath);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  capture({"xdotool", "mouseup", "1"}, env_, errPath);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return capture({"xsel", "--output", "--primary"}, env_, errPath);
}

bool XtermSession::resize(int cols, int rows) {
  // Whatever the log holds was drawn at the old size.
  if (!logPath_.empty()) waitFor([&] { return processWaitsForInput(xterm_); });
  readLog();
  screen_->resize(rows, cols);
  const pid_t shell = shellPid();
  const auto reached = [&](std::chrono::milliseconds limit) {
    return waitFor(
        [&] {
          const TerminalSize size = inputTerminalSize(shell);
          return size.cols == cols && size.rows == rows;
        },
        limit);
  };
  if (bySteps_) {
    capture({"xdotool", "windowsize", "--usehints", window_, std::to_string(cols), std::to_string(rows)},
            env_, dir_ + "/xdotool.err");
    return reached(kDeadline);
  }
  // By pixels: where a loaded machine let the measure go wrong by a cell,
  // the width is corrected by what the terminal made of it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Geometry g = geometryOf(window_, env_, dir_ + "/xdotool.err");
    capture({"xdotool", "windowsize", window_, std::to_string(pixelsFor(cols)), std::to_string(g.height)},
            env_, dir_ + "/xdotool.err");
    if (reached(std::chrono::milliseconds(4000))) return true;
    const int got = inputTerminalSize(shell).cols;
    if (got > 0) widthAt80_ += static_cast<int>((cols - got) * cellWidth_);
  }
  return false;
}

void XtermSession::readLog() {
  if (logPath_.empty()) return;
  std::ifstream in(logPath_, std::ios::binary);
  // The file is opened afresh on each call and read from where the last call stopped, so no byte
  // is fed twice.
  in.seekg(static_cast<std::streamoff>(logRead_));
  char buf[4096];
  // The last read usually falls short and fails, yet gcount still tells how much arrived: 5000 new
  // bytes come as 4096 and then 904.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    screen_->feed(std::string_view(buf, n));
    logRead_ += n;
  }
}

VtermScreen& XtermSession::screen() {
  readLog();
  return *screen_;
}

bool XtermSession::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Reading the log before each test lets a condition look at the screen directly.
    readLog();
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool XtermSession::screenShows(const std::string& text) {
  readLog();
  for (int r = 0; r < screen_->rows(); ++r) {
    // Each row is searched by itself, so text wrapped over two rows is not found.
    if (screen_->row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// An XWD dump: a header of 32-bit big-endian fields, the first its own
// length, the twentieth the number of 12-byte colour entries after it; then
// the pixels.
std::set<std::string> XtermSession::looks(std::chrono::milliseconds span) {
  std::set<std::string> seen;
  const auto field = [](const std::string& dump, std::size_t i) {
    std::size_t value = 0;
    for (std::size_t b = 4 * i; b < 4 * i + 4; ++b) value = value << 8 | static_cast<unsigned char>(dump[b]);
    return value;
  };
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    const std::string dump = capture({"xwd", "-silent", "-id", window_}, env_, dir_ + "/xwd.err");
    if (dump.size() >= 80) {
      const std::size_t pixels = field(dump, 0) + 12 * field(dump, 19);
      if (pixels < dump.size()) seen.insert(dump.substr(pixels));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return seen;
}

std::set<std::string> XtermSession::settledLooks(std::chrono::milliseconds span) {
  std::set<std::string> last = looks(span);
  for (int tries = 0; tries < 8; ++tries) {
    std::set<std::string> now = looks(span);
    if (now == last) return now;
    last = std::move(now);
  }
  return {};
}

pid_t XtermSession::find(const std::string& executable) { return findDescendant(xterm_, executable); }

std::string XtermSession::terminalErrors() const { return fileText(dir_ + "/xterm.err"); }

bool XtermSession::ended() {
  if (xtermEnded_) return true;
  // waitpid reports an ended child only once, so the result is remembered for later calls and the
  // destructor.
  if (xterm_ > 0 && ::waitpid(xterm_, nullptr, WNOHANG) == xterm_) xtermEnded_ = true;
  return xtermEnded_;
}

}  // namespace veskar::test
