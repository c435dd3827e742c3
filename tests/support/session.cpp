#include "support/session.h"

#include "console/console.h"
#include "console/runtime.h"
#include "factoring/dialogue.h"

namespace veskar::testing {

SessionResult runSession(MemoryHost& host) {
  Console console(host);
  EndActions endActions;
  const int status = runProgram(host, endActions, [&] { runDialogue(console); });
  return {host.out, status};
}

SessionResult runSession(std::string_view input) {
  MemoryHost host(input);
  return runSession(host);
}

}  // namespace veskar::testing
