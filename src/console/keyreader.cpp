#include "console/keyreader.h"

#include "console/host.h"

namespace veskar {
namespace {

KeyInput eventInput(int event) {
  KeyInput in;
  switch (event) {
    case Host::kBreak:
      in.kind = KeyInput::Kind::breakSignal;
      break;
    case Host::kResized:
      in.kind = KeyInput::Kind::resized;
      break;
    case Host::kContinued:
      in.kind = KeyInput::Kind::continued;
      break;
    default:
      in.kind = KeyInput::Kind::endOfInput;
      break;
  }
  return in;
}

}  // namespace

KeyInput KeyReader::next() {
  for (;;) {
    if (!bytes_.empty()) {
      Decoded d = decodeKey(bytes_, false, utf8_);
      if (d.status == DecodeStatus::needMore) {
        const int byte = host_.readInWithin(kEscTimeoutMs);
        if (byte >= 0) {
          bytes_ += static_cast<char>(byte);
          continue;
        }
        if (byte != Host::kTimeout) event_ = byte;
        d = decodeKey(bytes_, true, utf8_);
      }
      bytes_.erase(0, d.length);
      if (d.status == DecodeStatus::key) return KeyInput{KeyInput::Kind::key, d.key};
      continue;
    }
    if (event_ != 0) {
      const int event = event_;
      event_ = 0;
      return eventInput(event);
    }
    const int byte = host_.readIn();
    if (byte < 0) return eventInput(byte);
    bytes_ += static_cast<char>(byte);
  }
}

bool KeyReader::pending() { return !bytes_.empty() || event_ != 0 || host_.inputPending(); }

}  // namespace veskar
