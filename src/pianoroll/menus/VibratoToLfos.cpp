// Steady vibrato in the pitch curves of the target notes captured as editable pitch LFOs on a
// smoothed base curve, with the reason in words when a single note gives nothing.
#include "pianoroll/menus/NoteEdits.h"

#include "model/NoteSequence.h"
#include "pianoroll/menus/RollMenus.h"

#include <cstdio>

namespace quillotone::edits
{
    namespace
    {
        // At most six significant digits, no trailing zeros.
        juce::String general (double v)
        {
            char text[32];
            std::snprintf (text, sizeof (text), "%g", v);
            return text;
        }
    } // namespace

    juce::String vibratoFailureMessage (const LfoDetectReport& r)
    {
        if (r.swings < 7)
            return "No capture: only " + juce::String (r.swings) + " swings detected";
        if (r.candidates > 0 && r.bestFitError >= 0.0)
            return "No capture: fit off by " + general (100.0 * r.bestFitError) + " cents (allowed " + general (100.0 * r.allowedFitError) + ")";
        if (r.candidates > 0)
            return "No capture: no steady vibrato found";
        if (r.irregularRuns == 0)
            return "No capture: longest steady run " + juce::String (r.longestRun / 2) + " cycles (need 3)";
        return "No capture: wobble too irregular (period spread)";
    }

    int convertVibratoToLfos (MenuTarget& t, const std::vector<int>& ids, int clickedId)
    {
        auto& sequence = t.roll.sequence;
        int captured = 0, notesCaptured = 0, targets = 0;
        LfoDetectReport clicked;
        for (const int id : ids)
        {
            const auto* local = t.findLocal (id);
            if (local == nullptr)
                continue;
            ++targets;
            NoteData copy = *local;
            LfoDetectReport report;
            const int n = captureVibratoLfos (copy, LfoDetectParams {}, &report);
            if (id == clickedId)
                clicked = report;
            if (n <= 0)
                continue;
            // Pushed before the first note that changes: a capture of nothing leaves no step.
            if (captured == 0)
                sequence.pushUndoState();
            sequence.setPitchPoints (id, copy.pitchPoints);
            for (const auto& lfo : copy.pitchLfos)
                sequence.addPitchLfo (id, lfo);
            captured += n;
            ++notesCaptured;
        }
        const auto show = [&t] (const juce::String& text, int ms)
        {
            if (t.roll.hooks.statusMessage)
                t.roll.hooks.statusMessage (text, ms);
        };
        if (captured >= 1)
        {
            t.roll.resync();
            auto text = juce::String (captured) + (captured == 1 ? " LFO captured" : " LFOs captured");
            if (ids.size() >= 2)
                text << " on " << notesCaptured << " of " << (int) ids.size() << " notes";
            show (text, 4000);
        }
        else if (ids.size() >= 2)
            show ("No capture: no steady vibrato found on the selected notes", 6000);
        else
            show (vibratoFailureMessage (clicked), 6000);
        t.roll.repaint();
        return captured;
    }
} // namespace quillotone::edits
