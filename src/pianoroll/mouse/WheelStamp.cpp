#include "pianoroll/mouse/Wheel.h"

#include "pianoroll/chords/ChordBuilding.h"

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
        if (t.audition == nullptr || t.chords == nullptr)
            return;
        auto& a = *t.audition;
        if (!t.roll.state.chordSounding || a.soundingNotes.empty() || t.roll.processor == nullptr)
            return;
        auto& audition = t.mouse.audition;
        for (size_t i = 0; i < a.soundingNotes.size(); ++i)
        {
            const int channel = i < a.soundingChannels.size() ? a.soundingChannels[i] : 16;
            audition.sendRaw (status (0x80, channel), (juce::uint8) std::clamp (a.soundingNotes[i], 0, 127), 0);
        }
        a.soundingNotes.clear();
        a.soundingChannels.clear();

        const int root = t.roll.view.yToNoteNumber (t.mouse.stampWheel.hoverY);
        if (root < 0 || root > 127)
            return;
        // The chord's pitches as the chord builder voices them.
        ChordBuildContext ctx;
        ctx.selection = &t.chords->selection;
        ctx.snapToScale = t.snapToScale;
        const auto voicing = chordVoicing (ctx, root);
        const int bassPitch = voicing.bass;

        int channel = 2;
        for (const int tone : voicing.tones)
        {
            const int pitch = chordTonePitch (ctx, voicing, tone);
            startTone (t, channel, pitch);
            a.soundingNotes.push_back (pitch);
            a.soundingChannels.push_back (channel);
            channel = std::min (channel + 1, 15);
        }
        a.auditionBass = a.auditionBassChannel = -1;
        if (bassPitch >= 0)
        {
            channel = std::min (channel, 15);
            startTone (t, channel, bassPitch);
            a.soundingNotes.push_back (bassPitch);
            a.soundingChannels.push_back (channel);
            a.auditionBass = bassPitch;
            a.auditionBassChannel = channel;
        }
    }
} // namespace quillotone::wheel
