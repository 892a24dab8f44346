#pragma once

// Whether this test build runs under the address sanitizer. Its shadow
// memory and slower code make memory and work bounds meaningless, so
// tests that hold such bounds relax or skip them there.

namespace logvane::testing {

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

}  // namespace logvane::testing
