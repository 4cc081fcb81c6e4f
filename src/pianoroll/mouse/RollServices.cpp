#include "pianoroll/mouse/RollServices.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    void setLoopRange (RollState& s, double startBeat, double endBeat, const StatusFn& status)
    {
        s.loopStart = std::max (0.0, startBeat);
        s.loopEnd = std::max (endBeat, s.loopStart + 1.0); // never ends before the (clamped) start
        s.loopEndSet = true;
        s.loopRangeSet = true;
        s.loopOn = true;
        if (status)
            status ("Loop " + juce::String (s.loopStart, 2) + " - " + juce::String (s.loopEnd, 2) + " b", 4000);
    }

    double getNotesEndInWholeBars (const NoteSequence::NoteList& notes, double beatsPerBar) noexcept
    {
        const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
        double end = 0.0;
        for (const auto& n : notes)
            end = std::max (end, n.startBeat + n.lengthBeats);
        return std::max (1.0, std::ceil (end / bar - 1e-9)) * bar;
    }

    void logRestartAudition (const std::function<void()>& restart, const std::function<void (const juce::String&)>& log)
    {
        if (restart)
            restart();
        const juce::String line = "Preview audition restarted";
        if (log)
            log (line);
        else
            juce::Logger::writeToLog (line);
    }
} // namespace quillotone
