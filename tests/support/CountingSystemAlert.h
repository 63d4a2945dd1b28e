#pragma once

#include "platform/SystemAlert.h"

// Counts alerts instead of sounding them.
class CountingSystemAlert final : public SystemAlert {
public:
    void beep() override { ++m_beeps; }
    int beepCount() const { return m_beeps; }

private:
    int m_beeps = 0;
};
