// SPDX-License-Identifier: MIT
// Every place of the program that can fail, by the offset its error report
// shows (the console's runtime adds the segment, kErrorSegment).
#pragma once

#include "numbers/overflow.h"

namespace veskar::site {

// line input: end of redirected standard input, one per entry
inline constexpr ErrorSite flagEntry{0x0112};
inline constexpr ErrorSite coefficientEntry{0x01A6};
inline constexpr ErrorSite continueEntry{0x0B62};
// search bound
inline constexpr ErrorSite boundProduct{0x02DE};
inline constexpr ErrorSite boundFigure{0x0318};
// factor search. The loop counters, their rounding and the signed factors
// have sites of their own in the literal loops the search is defined by
// (tests/support/literal_search.cpp); the search never fails there, since
// the counters stay below 2^24 and the signs are exact.
inline constexpr ErrorSite searchRoundA{0x041E};
inline constexpr ErrorSite searchCofactorA{0x0446};
inline constexpr ErrorSite searchRoundC{0x048C};
inline constexpr ErrorSite searchCofactorC{0x04B4};
inline constexpr ErrorSite searchProductA{0x0560};
inline constexpr ErrorSite searchProductC{0x0598};
inline constexpr ErrorSite searchMiddleTerm{0x05D4};
// progress report
inline constexpr ErrorSite progressCount{0x0704};
inline constexpr ErrorSite progressRoundStep{0x0716};
inline constexpr ErrorSite progressRoundCount{0x0720};
inline constexpr ErrorSite progressNextStep{0x0766};
inline constexpr ErrorSite progressIncrement{0x0790};
// printer echo: one per echoed statement
inline constexpr ErrorSite echoTraceProduct{0x0852};
inline constexpr ErrorSite echoTraceFactors{0x08C0};
inline constexpr ErrorSite echoBoxTop{0x0936};
inline constexpr ErrorSite echoBoxTitle{0x0948};
inline constexpr ErrorSite echoBoxBottom{0x095A};
inline constexpr ErrorSite echoProduct{0x09C4};
inline constexpr ErrorSite echoFactorsTop{0x09D6};
inline constexpr ErrorSite echoFactorsTitle{0x09E8};
inline constexpr ErrorSite echoFactorsBottom{0x09FA};
inline constexpr ErrorSite echoFactors{0x0A70};
inline constexpr ErrorSite echoPrimeBefore{0x0AE2};
inline constexpr ErrorSite echoPrime{0x0AF4};
inline constexpr ErrorSite echoPrimeAfter{0x0B3C};

}  // namespace veskar::site
