// SPDX-License-Identifier: MIT
// An arithmetic result out of range, raised at the place of the program that
// computed it.
//
// The arithmetic knows such a place only as a number, the offset its error
// report shows; which place has which number is the program's own business.
// The console's program end reports an Overflow as the run-time error
// "Overflow" at that place.
#pragma once

#include <cstdint>

namespace veskar {

// A place of the program that can fail, as the address offset of its report.
enum class ErrorSite : std::uint16_t {};

struct Overflow {
  ErrorSite site;
};

[[noreturn]] inline void raiseOverflow(ErrorSite site) { throw Overflow{site}; }

}  // namespace veskar
