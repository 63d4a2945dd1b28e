#pragma once

// Whether this build runs under AddressSanitizer, and how much slower the
// tests' own code gets there. Time bounds in tests scale by kSanitizerSlowdown.
namespace Sanitizers {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddress = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddress = true;
#else
inline constexpr bool kAddress = false;
#endif
#else
inline constexpr bool kAddress = false;
#endif

inline constexpr int kSlowdown = kAddress ? 6 : 1;

} // namespace Sanitizers
