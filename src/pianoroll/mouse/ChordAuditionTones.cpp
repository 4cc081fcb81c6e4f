/*
 * Sounds a chord as raw MIDI, spreading its tones over channels, and ends it from the lists in
 * ChordAuditionState. sound appends to those lists without ending what is there, so silence has to
 * run first when the chord changes root.
 */
#include "pianoroll/mouse/ChordAuditionTones.h"

#include <algorithm>

namespace quillotone::chordtones
{
    namespace
    {
        // Channels count from 1 here but from 0 in the status byte: 0x90 on channel 2 gives 0x91.
        juce::uint8 status (int kind, int channel) { return (juce::uint8) (kind | std::clamp (channel - 1, 0, 15)); }

        void startTone (const PointerAudition& audition, live::ChordAuditionState& a, int channel, int pitch)
        {
            // The bend is centred before the note-on, so the tone does not start with a bend left
            // on its channel.
            audition.sendRaw (status (0xE0, channel), 0x00, 0x40);
            audition.sendPreviewExpression (channel);
            audition.sendRaw (status (0x90, channel), (juce::uint8) std::clamp (pitch, 0, 127), 100);
            // The pitch is listed unclamped; silence clamps it the same way, so the note-off
            // matches.
            a.soundingNotes.push_back (pitch);
            a.soundingChannels.push_back (channel);
        }
    } // namespace

    void silence (const PointerAudition& audition, live::ChordAuditionState& a, bool centreBends)
    {
        for (size_t i = 0; i < a.soundingNotes.size(); ++i)
        {
            const int channel = i < a.soundingChannels.size() ? a.soundingChannels[i] : 16;
            audition.sendRaw (status (0x80, channel), (juce::uint8) std::clamp (a.soundingNotes[i], 0, 127), 0);
            if (centreBends)
                audition.sendRaw (status (0xE0, channel), 0x00, 0x40);
        }
        a.soundingNotes.clear();
        a.soundingChannels.clear();
    }

    void sound (const PointerAudition& audition, live::ChordAuditionState& a, const ChordBuildContext& ctx, int root)
    {
        if (root < 0 || root > 127)
            return;
        const auto voicing = chordVoicing (ctx, root);
        int channel = 2;
        for (const int tone : voicing.tones)
        {
            startTone (audition, a, channel, chordTonePitch (ctx, voicing, tone));
            // Three tones take channels 2 to 4 and the bass 5; from the fourteenth tone on,
            // everything shares 15.
            channel = std::min (channel + 1, 15);
        }
        a.auditionBass = a.auditionBassChannel = -1;
        if (voicing.bass >= 0)
        {
            startTone (audition, a, channel, voicing.bass);
            a.auditionBass = voicing.bass;
            a.auditionBassChannel = channel;
        }
    }
} // namespace quillotone::chordtones
