/*
 * Counts how many notes overlap, with a cache keyed on the sequence's version, and works out the
 * window size that fits a hosted editor.
 */
#include "editor/panels/HostedSynthCheck.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quillotone
{
    // Sweeps over start and end events with a running count. Notes 0-2, 1-3 and 2-4 run 1, 2, 1, 2
    // and give 2.
    int maxPolyphony (const NoteSequence::NoteList& notes)
    {
        std::vector<std::pair<double, int>> events;
        events.reserve (notes.size() * 2);
        for (const auto& n : notes)
            if (n.lengthBeats > 0.0)
            {
                events.emplace_back (n.startBeat, 1);
                events.emplace_back (n.startBeat + n.lengthBeats, -1);
            }
        // At equal times an end (-1) sorts before a start (+1).
        std::sort (events.begin(), events.end());
        int running = 0, most = 0;
        for (const auto& e : events)
            most = std::max (most, running += e.second);
        return most;
    }

    int MaxPolyphonyCache::get (NoteSequence& sequence)
    {
        const auto version = sequence.getVersion();
        // The version is read before the notes, so a change in between leads to a recount on the
        // next call.
        if (version != seenVersion)
        {
            seenVersion = version;
            value = maxPolyphony (sequence.getNotes());
        }
        return value;
    }

    juce::Rectangle<int> fitWindowToHostedEditor (const HostedFitInput& in)
    {
        int pw = in.pluginW, ph = in.pluginH;
        if (pw < 1 || ph < 1)
            return {};
        // At scale 2, 1600 x 1000 becomes 800 x 500, while 1400 x 900 is kept.
        if (in.displayScale > 1.0 && (pw > 1400 || ph >= 901))
        {
            pw = (int) (pw / in.displayScale);
            ph = (int) (ph / in.displayScale);
        }
        const int w = std::max (in.editorW - in.panelW + in.headerRowHeight + 26 + pw, (int) (900.0f * in.uiScale));
        const int h = std::max (in.editorH + 53 + in.headerRowHeight + ph - in.panelH, (int) (400.0f * in.uiScale));
        // The user area is applied last, so it wins over the minimum size.
        return {0, 0, std::min (w, in.userAreaW), std::min (h, in.userAreaH)};
    }
} // namespace quillotone
