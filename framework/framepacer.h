// SPDX-License-Identifier: MIT
#pragma once
// Lets repaints through at most once per display frame, by a monotonic clock: long work
// updates its status far more often than a screen can show.
#include <chrono>

class TFramePacer {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr TClock::duration Frame = std::chrono::microseconds(16667); // 60 Hz

    // Lets this repaint through when a frame has passed since the last one let through, and
    // starts the next frame then; whether it did.
    bool TakeFrame()
    {
        const TClock::time_point Now = TClock::now();
        if (Now - FLast < Frame) return false;
        FLast = Now;
        return true;
    }

private:
    TClock::time_point FLast{};
};
