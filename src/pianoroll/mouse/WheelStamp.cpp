#include "pianoroll/mouse/Wheel.h"

#include "pianoroll/chords/ChordTables.h"

#include <algorithm>
#include <cmath>

namespace quillotone::wheel
{
    namespace
    {
        int wrap (int value, int count) { return ((value % count) + count) % count; }

        int toneCount (const ChordSelection& s) { return (int) currentStampChord (s).intervals.size(); }

        juce::uint8 status (int kind, int channel) { return (juce::uint8) (kind | std::clamp (channel - 1, 0, 15)); }

        // A centred bend, the channel's default expression and the note, as each tone starts.
        void startTone (Target& t, int channel, int pitch)
        {
            auto& audition = t.mouse.audition;
            audition.sendRaw (status (0xE0, channel), 0x00, 0x40);
            audition.sendPreviewExpression (channel);
            audition.sendRaw (status (0x90, channel), (juce::uint8) pitch, 100);
        }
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
        s.inversion = std::min (s.inversion, std::max (0, toneCount (s) - 1));
        if (t.wakeTimer)
            t.wakeTimer();
        revoiceChordAudition (t);
        return {"stampChords", true};
    }

    void revoiceChordAudition (Target& t)
    {
        auto& a = t.mouse.chordAudition;
        if (!a.sounding || a.pitches.empty() || t.roll.processor == nullptr || a.root < 0 || t.chords == nullptr)
            return;
        auto& audition = t.mouse.audition;
        for (size_t i = 0; i < a.pitches.size(); ++i)
        {
            const int channel = i < a.channels.size() ? a.channels[i] : 16;
            audition.sendRaw (status (0x80, channel), (juce::uint8) std::clamp (a.pitches[i], 0, 127), 0);
        }
        a.pitches.clear();
        a.channels.clear();

        const int root = t.roll.view.yToNoteNumber (t.mouse.stampWheel.hoverY);
        if (root < 0 || root > 127)
            return;
        a.root = root;
        const auto& s = t.chords->selection;
        const auto intervals = applyChordInversion (currentStampChord (s).intervals, s.inversion);
        const bool bass = t.mouse.stampWheel.bassOn && intervals.size() > 1;
        int chordRoot = root, bassPitch = -1;
        if (bass && t.mouse.stampWheel.bassBelow)
            bassPitch = t.snapToScale (std::clamp (root - 12, 0, 127));
        else if (bass)
        {
            bassPitch = t.snapToScale (root); // the root is the bass; the chord sits an octave up
            chordRoot = root + 12;
        }

        int channel = 2;
        for (const int interval : intervals)
        {
            const int pitch = t.snapToScale (std::clamp (chordRoot + interval, 0, 127));
            startTone (t, channel, pitch);
            a.pitches.push_back (pitch);
            a.channels.push_back (channel);
            channel = std::min (channel + 1, 15);
        }
        if (bassPitch >= 0)
        {
            channel = std::min (channel, 15);
            startTone (t, channel, bassPitch);
            a.pitches.push_back (bassPitch);
            a.channels.push_back (channel);
            a.bassPitch = bassPitch;
            a.bassChannel = channel;
        }
    }
} // namespace quillotone::wheel
