#pragma once

#include "product/ScreenModel.h"

namespace vorlan::test
{

/** The screen's settings for a mode and depth, with the controls that move the band where a test
    puts them (the rest as the screen starts: two voices, a free 0.6 Hz rate). */
inline screen::Settings settingsOf (Mode mode, float depth, float delayMs = 12.0f, float drift = 0.0f,
                                    float centreHz = 800.0f)
{
    screen::Settings s;
    s.mode = mode;
    s.depth = depth;
    s.delayMs = delayMs;
    s.drift = drift;
    s.centreHz = centreHz;
    return s;
}

} // namespace vorlan::test
