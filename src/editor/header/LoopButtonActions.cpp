#include "editor/header/LoopButtonActions.h"

#include "processor/SketchSettings.h"

#include <cmath>

namespace quillotone
{
LoopValues readLoopValues (const SketchSettings& s)
{
    return {s.loopWrapStart, s.loopEndBeat, s.loopEndManual, s.loopMarkerGhosted};
}

void writeLoopValues (SketchSettings& s, const LoopValues& v)
{
    s.loopWrapStart = v.wrapStart;
    s.loopEndBeat = v.endBeat;
    s.loopEndManual = v.endManual;
    s.loopMarkerGhosted = v.ghosted;
}

std::optional<std::pair<double, double>> selectedNotesSpan (const NoteSequence::NoteList& notes, const std::set<int>& ids,
                                                            int primaryId)
{
    std::optional<std::pair<double, double>> span;
    for (const auto& n : notes)
    {
        if (n.id != primaryId && ids.count (n.id) == 0)
            continue;
        const double a = n.startBeat, b = n.startBeat + n.lengthBeats;
        span = span ? std::pair {std::min (span->first, a), std::max (span->second, b)} : std::pair {a, b};
    }
    return span;
}

double notesEndInWholeBars (const NoteSequence::NoteList& notes, double beatsPerBar)
{
    const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
    double end = 0.0;
    for (const auto& n : notes)
        end = std::max (end, n.startBeat + n.lengthBeats);
    return std::max (bar, std::ceil (end / bar - 1.0e-9) * bar);
}

bool selectionMakesNewLoop (const LoopValues& v, std::optional<std::pair<double, double>> sel)
{
    if (!sel || !(sel->first + 0.000001 < sel->second))
        return false;
    return !v.isOn() || std::abs (sel->first - v.wrapStart) >= 0.000001 || std::abs (sel->second - v.endBeat) >= 0.000001;
}

namespace
{
    void setRange (LoopValues& v, double start, double end)
    {
        v.wrapStart = start;
        v.endBeat = end;
        v.endManual = true;
        v.ghosted = false;
    }
} // namespace

LoopClickResult clickLoopButton (LoopValues v, std::optional<std::pair<double, double>> sel, double notesEndBars,
                                 double playbackEnd)
{
    LoopClickResult r;
    if (selectionMakesNewLoop (v, sel))
        setRange (v, sel->first, sel->second);
    else if (v.endManual || v.isOn())
    {
        v.ghosted = !v.ghosted;
        r.message = v.isOn() ? "Loop on  " + juce::String (v.wrapStart, 1) + " - " + juce::String (playbackEnd, 1) + " b"
                             : juce::String ("Loop off");
    }
    else
        setRange (v, v.wrapStart, std::max (notesEndBars, v.wrapStart + 1.0));
    r.values = v;
    return r;
}

juce::String describeLoopState (const LoopValues& v, bool hostLoopInCharge)
{
    if (hostLoopInCharge)
        return "Loop - the host's loop drives playback";
    if (!v.isOn())
        return "Loop off - click to loop";
    return "Loop " + juce::String (v.wrapStart, 1) + " - " + juce::String (v.endBeat, 1) + " b - click to turn off";
}
} // namespace quillotone
