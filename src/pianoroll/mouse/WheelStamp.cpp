/*
 * Turns one wheel event into one step of the stamp's chord selection, then lets a chord that is
 * already sounding be heard in its new form. Trackpad deltas collect in the mouse's StampWheel
 * until they amount to a step; the selection is changed, its inversion brought back into range and
 * the audition replaced. stepStampChord needs t.chords to be set.
 */
#include "pianoroll/mouse/Wheel.h"

#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/mouse/ChordAuditionTones.h"

#include <algorithm>
#include <cmath>

namespace quillotone::wheel
{
    namespace
    {
        // C++ keeps the sign of a remainder, hence the second one: -1 of 5 gives -1, then 4. count
        // must be above 0.
        int wrap (int value, int count) { return ((value % count) + count) % count; }

        int toneCount (const ChordSelection& s) { return (int) currentStampChord (s).intervals.size(); }

    } // namespace

    Outcome stepStampChord (Target& t, const Event& e, float v)
    {
        auto& w = t.mouse.stampWheel;
        if (e.inertial)
            return {"stampChords", true};
        float value = v;
        if (e.smooth)
        {
            if ((w.accumulator > 0.0f && v < 0.0f) || (w.accumulator < 0.0f && v > 0.0f))
                w.accumulator = 0.0f;
            // Deltas of 0.06 add up to 0.06, 0.12, then 0.18, which passes 0.15 and makes one
            // step; the excess is dropped at the reset.
            w.accumulator += v;
            if (std::abs (w.accumulator) < 0.15f)
                return {"stampChords", true};
            value = w.accumulator;
        }
        const int direction = value > 0.0f ? 1 : -1;
        w.accumulator = 0.0f;

        auto& s = t.chords->selection;
        if (e.ctrl)
        {
            s.family = wrap (s.family + direction, chordFamilyCount);
            const int count = (int) chordFamilyChords (s, s.family).size();
            if (count == 0)
                return {"stampChords", true};
            // An index past the new family's end falls to its last chord: 7 among 4 chords becomes
            // 3.
            s.index = s.index < 0 ? 0 : std::min (s.index, count - 1);
        }
        else if (e.shift)
            s.inversion = std::clamp (s.inversion + direction, 0, std::max (0, toneCount (s) - 1));
        else
        {
            const int count = (int) chordFamilyChords (s, s.family).size();
            if (count == 0)
                return {"stampChords", true};
            s.index = wrap (s.index + direction, count);
        }
        // The new chord may have fewer tones: inversion 3 of a four-tone chord becomes 2 on a
        // triad.
        s.inversion = std::min (s.inversion, std::max (0, toneCount (s) - 1));
        if (t.wakeTimer)
            t.wakeTimer();
        revoiceChordAudition (t);
        return {"stampChords", true};
    }

    void revoiceChordAudition (Target& t)
    {
        if (t.audition == nullptr || t.chords == nullptr)
            return;
        auto& a = *t.audition;
        if (!t.roll.state.chordSounding || a.soundingNotes.empty() || t.roll.processor == nullptr)
            return;
        chordtones::silence (t.mouse.audition, a, false);
        // The chord's pitches as the chord builder voices them.
        ChordBuildContext ctx;
        ctx.selection = &t.chords->selection;
        ctx.snapToScale = t.snapToScale;
        chordtones::sound (t.mouse.audition, a, ctx, t.roll.view.yToNoteNumber (t.mouse.stampWheel.hoverY));
    }
} // namespace quillotone::wheel
