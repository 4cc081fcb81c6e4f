#pragma once

#include <cmath>

namespace quillotone::extract
{
    // The frequency of a (fractional) MIDI pitch, A4 = 440 Hz.
    inline double hzOfMidi (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }
}
