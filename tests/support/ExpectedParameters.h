#pragma once

#include <iterator>

namespace tovan::test
{

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;
};

/** The order, ids, names and default texts a host must see, "bypass" last. Shared by the in-process
    tests and the tests of the built bundle. */
inline constexpr ExpectedParameter kExpectedParameters[] = {
    { "mode", "Mode", "Chorus" },     { "rate", "Rate", "0.60 Hz" },    { "sync", "Sync", "Off" },
    { "note", "Note", "1/1" },        { "depth", "Depth", "50%" },      { "feedback", "Feedback", "0%" },
    { "delay", "Delay", "12.0 ms" },  { "centre", "Center", "800 Hz" }, { "stages", "Stages", "4" },
    { "voices", "Voices", "2" },      { "spread", "Spread", "50%" },    { "mix", "Mix", "50%" },
    { "output", "Output", "0.0 dB" }, { "drift", "Drift", "0%" },       { "monocheck", "Mono Check", "Off" },
    { "bypass", "Bypass", "Off" },
};

} // namespace tovan::test
