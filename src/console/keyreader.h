// Whole keys from the terminal: the host's bytes through the key decoder,
// with the pause that tells a lone Esc from the start of a sequence.
#pragma once

#include <string>

#include "console/keys.h"

namespace veskar {

class Host;

// How long a key's bytes may straggle: an Esc not followed by the rest of a
// sequence within this time is the Esc key.
inline constexpr int kEscTimeoutMs = 100;

struct KeyInput {
  enum class Kind { key, breakSignal, endOfInput, resized, continued };
  Kind kind = Kind::key;
  Key key;
};

class KeyReader {
 public:
  KeyReader(Host& host, bool utf8) : host_(host), utf8_(utf8) {}

  // Waits for the next key or terminal event.
  KeyInput next();
  // Whether a key or an event is already waiting (typed ahead).
  bool pending();

 private:
  Host& host_;
  bool utf8_;
  std::string bytes_;  // read, not yet decoded
  int event_ = 0;      // an event that cut a sequence short, reported after it
};

}  // namespace veskar
