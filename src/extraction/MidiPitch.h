#pragma once

#include <cmath>

namespace quillotone::extract
{
    // The frequency of a (fractional) MIDI pitch, A4 = 440 Hz.
    inline double hzOfMidi (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }
    // The (fractional) MIDI pitch of a frequency.
    inline double midiOfHz (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); }
}
