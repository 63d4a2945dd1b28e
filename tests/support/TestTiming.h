#pragma once

#include <chrono>

// Timing bounds in tests are written for the normal build and stretched by
// this factor in the ASan+UBSan build, which runs the same code several times
// slower.
namespace TestTiming {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 6;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kSlowdown = 6;
#else
inline constexpr int kSlowdown = 1;
#endif
#else
inline constexpr int kSlowdown = 1;
#endif

// `normal` milliseconds, stretched for the sanitizer build.
constexpr int bound(int normalMs) {
    return normalMs * kSlowdown;
}

} // namespace TestTiming
