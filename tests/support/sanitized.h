// SPDX-License-Identifier: MIT
// Whether this test binary is built with AddressSanitizer: its runtime is
// slower and makes system calls of its own, which some tests must allow for.
#pragma once

namespace veskar::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace veskar::test
