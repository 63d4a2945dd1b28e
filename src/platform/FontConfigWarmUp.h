#pragma once

#include <thread>

// Loads the system's font configuration (fontconfig's XML files and caches,
// several milliseconds) on a thread of its own, so the toolkit's first use of
// a font finds it loaded instead of reading it on the main thread while the
// window is being built. fontconfig's initialisation is thread-safe: if the
// toolkit gets there first, the two share the one configuration.
//
// Thread: construct and destroy on the main thread; the destructor waits for
// the load (long finished by the time a window has been shown).
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_thread;
};
