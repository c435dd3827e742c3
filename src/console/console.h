// The console services of one run, handed to the dialogue.
#pragma once

#include "console/host.h"
#include "console/print.h"

namespace veskar {

struct Console {
  explicit Console(Host& h) : host(h), screen(h) {}
  Host& host;
  ScreenChannel screen;
};

}  // namespace veskar
