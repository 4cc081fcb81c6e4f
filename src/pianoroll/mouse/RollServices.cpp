/*
 * Keeps the roll's loop markers and their on/off flags in step, and works out bar lengths, bar
 * positions and free trigger notes. A click enters toggleLoop, which tries the time selection,
 * then a new loop, then the switch; the first two go through setLoopRange. describeLoopState tests
 * the same cases in the same order, after the host's loop, so the tooltip matches the click. State
 * lives in the RollState passed in, and an empty status callback only drops the message.
 */
#include "pianoroll/mouse/RollServices.h"

#include "pianoroll/core/RollGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    LoopKind loopKindOf (const RollState& s) noexcept
    {
        // Only loopEndSet decides whether markers exist; loopRangeSet is not consulted.
        if (s.loopEndSet)
            return s.unbounded ? LoopKind::switchedOff : LoopKind::set;
        return s.unbounded ? LoopKind::none : LoopKind::automatic;
    }

    void setLoopGhosted (RollState& s, bool ghosted) noexcept
    {
        // Write both flags here together, as they must stay opposites.
        s.unbounded = ghosted;
        s.loopOn = !ghosted;
    }

    void setLoopRange (RollState& s, double startBeat, double endBeat, const StatusFn& status)
    {
        s.loopStart = std::max (0.0, startBeat);
        // A range of -2 to 0.5 becomes 0 to 1.
        s.loopEnd = std::max (endBeat, s.loopStart + 1.0); // never ends before the (clamped) start
        s.loopEndSet = true;
        s.loopRangeSet = true;
        setLoopGhosted (s, false);
        if (status)
            status ("Loop " + juce::String (s.loopStart, 2) + " - " + juce::String (s.loopEnd, 2) + " b", 4000);
    }

    void clearLoopMarkers (RollState& s, const StatusFn& status)
    {
        // Calls the one-argument overload, which does the clearing, so this is no recursion.
        clearLoopMarkers (s);
        if (status)
            status ("Loop markers cleared", 4000);
    }

    double getNotesEndInWholeBars (const NoteSequence::NoteList& notes, double beatsPerBar) noexcept
    {
        double end = 0.0;
        for (const auto& n : notes)
            end = std::max (end, n.startBeat + n.lengthBeats);
        return getNotesEndInWholeBarsFrom (end, notes.empty(), beatsPerBar);
    }

    double getNotesEndInWholeBarsFrom (double notesEnd, bool noNotes, double beatsPerBar) noexcept
    {
        const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
        if (noNotes)
            return 4.0 * bar;
        // The small subtraction absorbs rounding error: with 4-beat bars, an end at 8.0000000001
        // stays 8 instead of growing to 12.
        return std::max (1.0, std::ceil (notesEnd / bar - 1e-9)) * bar;
    }

    bool timeSelectionCounts (const RollState& s) noexcept
    {
        return s.rulerRange.active && s.rulerRange.end - s.rulerRange.start > 1e-6;
    }

    bool canLoopSelection (const RollState& s) noexcept
    {
        if (!timeSelectionCounts (s))
            return false;
        // A switched-off loop counts even with equal markers, so a click turns it back on.
        return s.unbounded || std::abs (s.loopStart - s.rulerRange.start) >= 1e-6 || std::abs (s.loopEnd - s.rulerRange.end) >= 1e-6;
    }

    juce::String describeLoopState (const RollState& s, double sketchLengthBeats, bool hostLoopInCharge)
    {
        if (hostLoopInCharge)
            return "Loop: your DAW's loop is in charge while it plays";
        if (canLoopSelection (s))
            return "Loop the selection (" + juce::String (s.rulerRange.start, 1) + " - " + juce::String (s.rulerRange.end, 1) + " b)";
        if (loopKindOf (s) == LoopKind::none)
            return "Make a loop (to the last bar - then drag the ruler flags)";
        if (!s.unbounded)
            return "Loop off  (" + juce::String (s.loopStart, 1) + " - " + juce::String (sketchLengthBeats, 1) + " b)";
        return "Loop on";
    }

    void toggleLoop (RollState& s, double notesEndBars, const std::function<double()>& sketchLength, const StatusFn& status)
    {
        // Comes first, so a differing selection wins over switching the loop off.
        if (canLoopSelection (s))
        {
            setLoopRange (s, s.rulerRange.start, s.rulerRange.end, status);
            return;
        }
        if (loopKindOf (s) == LoopKind::none)
        {
            setLoopRange (s, s.loopStart, notesEndBars, status);
            return;
        }
        setLoopGhosted (s, !s.unbounded);
        if (!status)
            return;
        // Asked only after the switch, so the length reflects the new state.
        if (s.unbounded)
            status ("Loop off", 1500);
        else
            status ("Loop on  " + juce::String (s.loopStart, 1) + " - " + juce::String (sketchLength ? sketchLength() : s.loopEnd, 1) + " b", 1500);
    }

    juce::String formatBarPosition (double beatsPerBar, double beat)
    {
        auto text = juce::String (beat / (beatsPerBar > 0.0 ? beatsPerBar : 4.0) + 1.0, 2);
        // Without a point, trimming zeros would turn 10 into 1. "10.00" loses its zeros up to the
        // point, then the point.
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text;
    }

    int firstFreeTriggerNote (const std::vector<TriggerCue>& cues) noexcept
    {
        for (int n = 48; n <= 127; ++n)
        {
            // A disabled cue still takes its own note, but not its octaves. The double modulo
            // keeps negative notes in range: -1 gives 11.
            const bool taken = std::any_of (cues.begin(), cues.end(), [n] (const TriggerCue& c)
                                            { return c.note == n || (c.enabled != 0 && c.allOctaves != 0 && ((c.note % 12) + 12) % 12 == n % 12); });
            if (!taken)
                return n;
        }
        return -1;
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
