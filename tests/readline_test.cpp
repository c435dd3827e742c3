/*
 * Scripted keys are fed to readLine through a MemoryHost, and the accepted text, the bytes written
 * and the errors raised are checked. Most tests go through readFrom, whose Console lives for one
 * read, while the host stays with the test and is inspected afterwards. The host's two flags say
 * whether input and output are a console; without them both are redirected. That choice decides
 * whether keys are echoed as typed or the text is written once on acceptance.
 */
#include "console/readline.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/memory_host.h"

namespace veskar {
namespace {

using testing::MemoryHost;

std::string readFrom(MemoryHost& host) {
  Console console(host);
  return readLine(console, ErrorSite::coefficientEntry);
}

TEST(RedirectedKeys, BytesActAsKeysAndCrAccepts) {
  // After the backspace and the 3 the text is 13. The next two keys go to its start and turn on
  // insertion, so the 9 lands before the 1 instead of replacing it. The literal is split because 9
  // would otherwise be read as part of the hex escape.
  MemoryHost host("12\b3\x0b\x12" "9\r\nrest");
  EXPECT_EQ(readFrom(host), "913");
  // The accepted text is written once, whole, after the prompt.
  EXPECT_EQ(host.out, "913");
  EXPECT_EQ(host.unread(), 5u);  // the LF waits for the next line, where it is ignored
}

TEST(RedirectedKeys, LineFeedIsIgnored) {
  MemoryHost host("1\n2\n\r");
  EXPECT_EQ(readFrom(host), "12");
}

TEST(RedirectedKeys, EachCharacterPast255IsRefusedAlone) {
  // 255 of the 300 are kept and 45 refused. Two backspaces leave 253, which makes room for b and
  // c.
  MemoryHost host(std::string(300, 'a') + "\b\bbc\r");
  EXPECT_EQ(readFrom(host), std::string(253, 'a') + "bc");
  // Both streams redirected: the bells go nowhere.
  EXPECT_EQ(host.out, std::string(253, 'a') + "bc");
}

TEST(RedirectedKeys, EndOfInputIsInputPastEndAtTheEntrysSite) {
  MemoryHost host("12");
  try {
    readFrom(host);
    FAIL() << "readLine returned at the end of input";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, ErrorNumber::inputPastEnd);
    EXPECT_EQ(e.site, ErrorSite::coefficientEntry);
  }
  // The unfinished 12 is dropped, since redirected output gets the text on acceptance.
  EXPECT_EQ(host.out, "");
}

TEST(RedirectedKeys, CtrlCAndSignalledBreakEndTheRead) {
  MemoryHost ctrlC("12\x03" "3\r");
  EXPECT_THROW(readFrom(ctrlC), BreakAtPrompt);
  MemoryHost signalled("12");
  signalled.queueBreak();
  EXPECT_THROW(readFrom(signalled), BreakAtPrompt);
}

TEST(ConsoleOutput, TextIsEchoedAsTypedAndNotWrittenAgain) {
  MemoryHost host("ab\bc\x07\r", false, true);
  EXPECT_EQ(readFrom(host), "ac");
  EXPECT_EQ(host.out, "ab\b \bc\a");
}

TEST(ConsoleInputRedirectedOutput, EchoOnTerminalTextOnOutput) {
  MemoryHost host("ab\x07\r", true, false);
  EXPECT_EQ(readFrom(host), "ab");
  EXPECT_EQ(host.echo, "ab\a");
  EXPECT_EQ(host.out, "ab");
}

TEST(ColumnBookkeeping, TypedTextAdvancesTheScreenColumn) {
  MemoryHost host("1,2,3\r");
  Console console(host);
  console.screen.writeText("ENTER A,B,C ? ");
  readLine(console, ErrorSite::coefficientEntry);
  // The prompt takes 14 columns and the typed text 5. Accepting the line doesn't return the column
  // to 0.
  EXPECT_EQ(console.screen.column(), 19u);
}

}  // namespace
}  // namespace veskar
