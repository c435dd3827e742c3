// SPDX-License-Identifier: MIT
// The key bindings of the line editor: which action each key, and each byte
// of redirected input, stands for.
#pragma once

#include "editor/editor.h"
#include "editor/key_decoder.h"

namespace veskar {

// The binding of a single-byte key: codes 0 to 31 act as their control keys,
// every other code is a character. Redirected input is read this way, byte
// by byte.
EditAction actionForByte(unsigned char code);

// The binding of a terminal key, named keys with their modifiers included.
// A cursor report that was not asked for is what xterm also sends for F3
// with modifiers (CSI 1 ; m R) when its row is 1, else nothing.
EditAction actionForKey(const Key& key);

}  // namespace veskar
