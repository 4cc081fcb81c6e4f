/*
 * Maps notes between straight and grooved time in either direction, working out each change from
 * the straight start so that removing mirrors applying; a separate helper joins tooltip text.
 */
#include "model/RunningGroove.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

void applyRunningGrooveToNotes (std::vector<NoteData>& notes, const GrooveSettings& g, bool remove)
{
    if (!g.isActive())
        return;
    const int division = std::max (1, g.division);
    const double cell = 1.0 / division;
    const double cellsPerCycle = division * g.cycleLength;
    const auto m = (long long) std::llround (cellsPerCycle);
    const bool wraps = m >= 1 && std::abs (cellsPerCycle - (double) m) <= 1e-9;
    const double follow = std::clamp ((double) g.endFollow, -1.0, 1.0);
    for (auto& n : notes)
    {
        const double s = remove ? removeGrooveFromBeat (n.startBeat, g) : n.startBeat;
        if (std::abs (g.velocityAccent) >= 0.0001f)
        {
            auto c = (long long) std::llround (s / cell);
            // Brings the cell number into 0..m-1 even before beat 0: with m = 8, cell -1 becomes
            // 7.
            if (wraps)
                c = ((c % m) + m) % m;
            // Odd cells are the off-beats; an accent of 0.5 at strength 1 adds 14, or takes 14 off
            // on removal.
            if (c % 2 != 0)
                if (const int v = (int) std::lround (g.velocityAccent * g.strength * 28.0); v != 0)
                    n.velocity = std::clamp (n.velocity + (remove ? -v : v), 1, 127);
        }
        const double grooved = applyGrooveToBeat (s, g);
        if (follow < 0.9999 && std::abs (grooved - s) > 1e-12)
        {
            // Follow 1 keeps the length, 0 keeps the end: a start moved from 0.5 to 0.6 turns
            // length 0.5 into 0.4, still ending at 1.0.
            const double change = (1.0 - follow) * (grooved - s);
            const double length = n.lengthBeats + (remove ? change : -change);
            if (length > 0.001)
                n.lengthBeats = length;
        }
        n.startBeat = std::max (remove ? s : grooved, 0.0);
    }
}

juce::String composeRangeTooltip (const juce::String& text, const juce::String& lowest, const juce::String& highest,
                                  const juce::String& tail)
{
    return text + "\n\nLowest:  " + lowest + "\nHighest:  " + highest + "\n\n" + tail;
}

} // namespace quillotone
