/*
 * Turns the host's bytes into edit events: they gather in bytes_ until decodeKey settles a key,
 * and only that key's length is erased, so bytes of a following key stay for the next call.
 */
#include "console/keyreader.h"

#include "console/host.h"
#include "console/keys.h"

namespace veskar {

KeyReader::KeyReader(Host& host)
    : host_(host), terminal_(host.inputIsConsole()), utf8_(host.displayStyle().utf8) {}

InputEvent KeyReader::next() { return terminal_ ? nextTerminalKey() : host_.readIn(); }

InputEvent KeyReader::nextTerminalKey() {
  for (;;) {
    if (!bytes_.empty()) {
      Decoded d = decodeKey(bytes_, false, utf8_);
      if (d.status == DecodeStatus::needMore) {
        const InputEvent more = host_.readInWithin(kEscTimeoutMs);
        if (more.kind == InputEvent::Kind::key) {
          bytes_ += more.ch;
          continue;
        }
        // A timeout merely settles the bytes held; another event waits in event_ until they have
        // been decoded, which keeps the order of arrival.
        if (more.kind != InputEvent::Kind::timeout) event_ = more;
        d = decodeKey(bytes_, true, utf8_);
      }
      bytes_.erase(0, d.length);
      if (d.status == DecodeStatus::key) {
        return InputEvent::keyPress(actionForKey(d.key), static_cast<char>(d.key.code));
      }
      // A swallowed sequence yields no event, so the loop looks for the next key.
      continue;
    }
    if (event_) {
      const InputEvent event = *event_;
      event_.reset();
      return event;
    }
    const InputEvent in = host_.readIn();
    if (in.kind != InputEvent::Kind::key) return in;
    bytes_ += in.ch;
  }
}

bool KeyReader::pending() { return !bytes_.empty() || event_.has_value() || host_.inputPending(); }

}  // namespace veskar
