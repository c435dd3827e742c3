// SPDX-License-Identifier: MIT
#include "win32/printer_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

namespace veskar {
namespace {

// Tests the Windows printer device from its text handling up to real processes. The path, command
// and error functions are called on tables of inputs; Win32PrinterDevice is then run on a plain
// file and on commands, which a leading | in the target marks. A job goes through open, write,
// close and finish in that order: open tells whether the command started, and finish how it ended.
TEST(Win32PrinterDevicePath, OpensAReservedNameAsTheSystemsDevice) {
  struct Case {
    const char* target;
    const char* path;
    bool reserved;
  };
  // A port name matches in either case and with a trailing colon, so lpt2: becomes \\.\LPT2. LPT0,
  // LPT10 and a path that merely contains lpt1 come back unchanged, as does a name already in
  // device form.
  for (const Case& c :
       {Case{"LPT1", "\\\\.\\LPT1", true}, Case{"lpt2:", "\\\\.\\LPT2", true},
        Case{"Com3", "\\\\.\\COM3", true}, Case{"PRN", "\\\\.\\PRN", true}, Case{"LPT0", "LPT0", false},
        Case{"LPT10", "LPT10", false}, Case{"C:\\spool\\lpt1.txt", "C:\\spool\\lpt1.txt", false},
        Case{"\\\\.\\LPT1", "\\\\.\\LPT1", false}}) {
    // Starts as the opposite of the expected value, so a call that leaves it unset fails.
    bool reserved = !c.reserved;
    EXPECT_EQ(devicePath(c.target, reserved), c.path) << c.target;
    EXPECT_EQ(reserved, c.reserved) << c.target;
  }
}

TEST(Win32PrinterCommand, RunsThroughTheSystemsCmdOnlyWhereTheSettingAsksForAShell) {
  const std::string system = "C:\\windows\\system32";
  for (const char* plain : {"print /d:lpt2", "\"C:\\Program Files\\spool.exe\" -q"}) {
    const CommandStart start = commandStart(plain, system);
    EXPECT_EQ(start.application, "") << plain;
    EXPECT_EQ(start.line, plain);
  }
  for (const char* shell : {"sort > out.txt", "type < x", "a | b", "echo hi & copy", "x ^& y", "echo %PATH%",
                            "\"a b\" > \"c d\""}) {
    const CommandStart start = commandStart(shell, system);
    EXPECT_EQ(start.application, "C:\\windows\\system32\\cmd.exe") << shell;
    // With /s, cmd strips just the first and the last quote of the rest, so "a b" > "c d" keeps
    // its own quotes inside the added pair.
    EXPECT_EQ(start.line, std::string("cmd /s /c \"") + shell + "\"");
  }
}

TEST(Win32PrinterDevice, RunsAShellCommandWithItsQuotesAsWritten) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string paper = std::string(dir) + "veskar paper " + std::to_string(GetCurrentProcessId());
  PrinterSettings settings;
  // The paper's name holds spaces and the & calls for a shell, so quotes lost on the way would
  // break the path apart.
  settings.target = std::string("|\"") + VESKAR_PAPER + "\" \"" + paper + "\" & exit 0";
  Win32PrinterDevice device(settings);
  ASSERT_TRUE(device.open());
  ASSERT_EQ(device.write("paper\r\n"), PrinterCondition::done);
  device.close();
  EXPECT_EQ(device.finish(), PrinterCondition::done);
  std::ifstream in(paper, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  in.close();
  EXPECT_EQ(got.str(), "paper\r\n");
  DeleteFileA(paper.c_str());
}

TEST(Win32PrinterErrors, MapLikeTheLinuxErrnos) {
  struct Case {
    DWORD error;
    PrinterCondition condition;
  };
  for (const Case& c : {Case{ERROR_DISK_FULL, PrinterCondition::outOfPaper},
                        Case{ERROR_HANDLE_DISK_FULL, PrinterCondition::outOfPaper},
                        Case{ERROR_OUT_OF_PAPER, PrinterCondition::outOfPaper},
                        Case{ERROR_NOT_READY, PrinterCondition::notReady},
                        Case{ERROR_SEM_TIMEOUT, PrinterCondition::notReady},
                        Case{ERROR_WRITE_FAULT, PrinterCondition::writeFault},
                        Case{ERROR_GEN_FAILURE, PrinterCondition::writeFault},
                        Case{ERROR_BAD_UNIT, PrinterCondition::noSuchUnit},
                        Case{ERROR_BROKEN_PIPE, PrinterCondition::otherFailure},
                        Case{ERROR_NO_DATA, PrinterCondition::otherFailure},
                        Case{ERROR_ACCESS_DENIED, PrinterCondition::otherFailure}}) {
    EXPECT_EQ(conditionForSystemError(c.error), c.condition) << c.error;
  }
}

std::string scratchFile(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + name + std::to_string(GetCurrentProcessId());
}

TEST(Win32PrinterDevice, RefusesAPathThatIsNoDevice) {
  const std::string path = scratchFile("veskar-not-a-printer");
  // The temporary stream creates the file and closes it at once, so open() refuses a file that
  // exists, not a missing one.
  std::ofstream(path) << "";
  PrinterSettings settings;
  settings.target = path;
  Win32PrinterDevice device(settings);
  EXPECT_FALSE(device.open());
  DeleteFileA(path.c_str());
}

TEST(Win32PrinterDevice, RefusesACommandThatCannotBeStarted) {
  PrinterSettings settings;
  // Without shell characters the command is started directly, so the missing program shows at
  // open(); through cmd, the shell itself would start.
  settings.target = "|veskar-no-such-program-here";
  Win32PrinterDevice device(settings);
  EXPECT_FALSE(device.open());
}

TEST(Win32PrinterDevice, HandsTheCommandEveryByteAndJudgesItsEnd) {
  const std::string paper = scratchFile("veskar-paper");
  PrinterSettings settings;
  settings.target = std::string("|\"") + VESKAR_PAPER + "\" " + paper;
  Win32PrinterDevice device(settings);
  ASSERT_TRUE(device.open());
  // More than the pipe holds: the writes wait for the command.
  std::string bytes;
  for (int i = 0; bytes.size() < (3U << 20); ++i) bytes += "line " + std::to_string(i) + "\r\n";
  ASSERT_EQ(device.write(bytes.substr(0, 1000)), PrinterCondition::done);
  ASSERT_EQ(device.write(bytes.substr(1000)), PrinterCondition::done);
  device.close();
  ASSERT_TRUE(device.hasJob());
  EXPECT_EQ(device.finish(), PrinterCondition::done);
  std::ifstream in(paper, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  in.close();
  // Compared as a bool, so a mismatch prints two sizes and not 3 MB of text.
  EXPECT_TRUE(got.str() == bytes) << got.str().size() << " bytes of " << bytes.size();
  DeleteFileA(paper.c_str());
}

TEST(Win32PrinterDevice, FailsAJobWhoseCommandFails) {
  PrinterSettings settings;
  settings.target = "|cmd /c exit 3";
  Win32PrinterDevice device(settings);
  ASSERT_TRUE(device.open());
  // cmd itself starts, so open() succeeds; the exit code 3 shows only at finish().
  device.close();
  EXPECT_EQ(device.finish(), PrinterCondition::otherFailure);
}

}  // namespace
}  // namespace veskar
