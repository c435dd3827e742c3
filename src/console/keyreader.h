// The keys of standard input, as the line editor takes them: on a terminal
// the host's bytes go through the key decoder, with the pause that tells a
// lone Esc from the start of a sequence; redirected input is read byte by
// byte, each byte a key of its own.
#pragma once

#include <optional>
#include <string>

#include "console/input_event.h"

namespace veskar {

class Host;

// How long a key's bytes may straggle: an Esc not followed by the rest of a
// sequence within this time is the Esc key.
inline constexpr int kEscTimeoutMs = 100;

class KeyReader {
 public:
  explicit KeyReader(Host& host);

  // Waits for the next key or event: never a timeout.
  InputEvent next();
  // Whether a key or an event is already waiting (typed ahead).
  bool pending();

 private:
  InputEvent nextTerminalKey();

  Host& host_;
  bool terminal_;
  bool utf8_;
  std::string bytes_;                // read, not yet decoded
  std::optional<InputEvent> event_;  // an event that cut a sequence short, reported after it
};

}  // namespace veskar
