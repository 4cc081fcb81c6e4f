/*
 * Names take files and turns an analysis frame's sample position into a beat, from the plain
 * values of a TakeClock. With a host clock it first looks for the position in the transport
 * history, then reckons from the last host reading; without one it counts from the take's start.
 */
#include "editor/voice/VoiceTakeTiming.h"

#include <cmath>

namespace quillotone
{
juce::File takeFileFor (const juce::File& documentsFolder, const juce::Time& start)
{
    const auto folder = documentsFolder.getChildFile ("Quillotone Recordings");
    const auto stem = "take_" + start.formatted ("%Y%m%d_%H%M%S");
    auto file = folder.getChildFile (stem + ".wav");
    for (int n = 2; file.exists(); ++n)
        file = folder.getChildFile (stem + "_" + juce::String (n) + ".wav");
    return file;
}

double wrapTakeBeat (const TakeClock& c, double beat)
{
    const double length = c.loopEnd - c.loopStart;
    if (!c.loopOn || length <= 1.0e-6 || beat < c.loopEnd)
        return beat;
    // With a loop from 4 to 8, beat 9.5 is 5.5 past the start and folds to 5.5.
    return c.loopStart + std::fmod (beat - c.loopStart, length);
}

double sampleToTakeBeat (const TakeClock& c, std::int64_t position)
{
    // The frame's position names the end of its look-ahead; its sound sits half a window earlier.
    const int window = std::clamp (c.analysisWindow, 16, 1024);
    // A full window of 1024 moves the position back by 512 samples, a window of 256 by 896.
    const std::int64_t p = position - (1024 - window / 2);
    const double bps = c.beatsPerSample();

    if (c.followsHost && c.historySamples != nullptr && c.historyBeats != nullptr && c.historySize > 0)
    {
        const auto available = std::min<std::uint32_t> (c.historyCount, (std::uint32_t)c.historySize);
        // Newest first: the first pair of neighbours around the position.
        for (std::uint32_t i = 0; i + 1 < available; ++i)
        {
            const auto newer = (c.historyCount - 1 - i) % (std::uint32_t)c.historySize;
            const auto older = (c.historyCount - 2 - i) % (std::uint32_t)c.historySize;
            const auto s1 = c.historySamples[newer].load(), s0 = c.historySamples[older].load();
            if (!(s0 <= p && p <= s1))
                continue;
            const double b1 = c.historyBeats[newer].load(), b0 = c.historyBeats[older].load();
            // The beat went back between the two readings, or they share a sample. A value in
            // between would be a beat that was not played, so the older one stands.
            if (b1 - b0 < 0.0 || (double)(s1 - s0) <= 0.5)
                return b0;
            return b0 + (b1 - b0) * (double)(p - s0) / (double)(s1 - s0);
        }
    }

    if (c.followsHost)
    {
        const double x = c.hostBeat - (double)(c.hostSample - p) * bps;
        const double length = c.loopEnd - c.loopStart;
        if (c.loopOn && length > 1.0e-6 && x > c.loopStart)
            return c.loopStart + std::fmod (std::fmod (x - c.loopStart, length) + length, length);
        return std::max (x, 0.0);
    }
    return c.startBeat + (double)std::max<std::int64_t> (0, p - c.startSample) * bps;
}
} // namespace quillotone
