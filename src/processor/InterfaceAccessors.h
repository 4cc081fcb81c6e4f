#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quillotone
{
    // The 24000 newest samples of a 48000-sample ring, oldest first.
    static constexpr int recentRingSize = 48000, recentRingTake = 24000;
    void copyRecentRingSamples (const float* ring, std::uint32_t writeIndex, std::vector<float>& out);

    // A new file name for a scan render in the program's temporary folder (created when missing):
    // "scan-render-" + the local time as "%Y%m%d-%H%M%S-" + 8 hex digits of a fresh UUID + ".wav".
    juce::File makeScanRenderFile();

    // Milliseconds since a MIDI input was last active, from its last activity stamp (0: never, then
    // -1). The millisecond counter's latest tick is kept process-wide; a counter that wrapped (more
    // than a second below it) starts it again.
    int midiInputIdleMs (std::uint32_t lastActivityMs, std::uint32_t nowMs);
} // namespace quillotone
