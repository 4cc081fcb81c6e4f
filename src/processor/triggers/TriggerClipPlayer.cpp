/*
 * Turns the notes of a clip sequence into note-ons and note-offs, block by block, with a fixed set
 * of voices that remember what is sounding. renderBlock first stores the block, which sampleOf and
 * releaseDue read, then works in a set order: release what has ended, gather and sort the notes
 * that begin, start them, and release those that also end in this block. hasPosition and lastEnd
 * carry over between blocks and tell a continuous run from a jump.
 */
#include "processor/triggers/TriggerClipPlayer.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    int TriggerClipPlayer::sampleOf (double beat) const noexcept
    {
        // Guards the division and the clamp's upper bound. With 480 samples covering beats 4.0 to
        // 4.02, beat 4.01 lands on sample 240; beats outside the block land on its first or last
        // sample.
        if (current.blockLength <= 1e-12 || current.numSamples < 2)
            return 0;
        const double s = (beat - current.blockStartBeat) / current.blockLength * current.numSamples;
        return (int)std::clamp (s, 0.0, (double)(current.numSamples - 1));
    }

    void TriggerClipPlayer::noteOff (juce::MidiBuffer& midi, TriggerClipVoice& v, int sample) noexcept
    {
        // The message must be built before the reset, which sets the note number back to -1.
        midi.addEvent (juce::MidiMessage::noteOff (channel, v.noteNumber, (juce::uint8)0), sample);
        v = {};
    }

    void TriggerClipPlayer::clear() noexcept
    {
        voices.fill ({});
        // Without a position the next playing block resyncs, so notes already under way are
        // started again.
        hasPosition = false;
        lastEnd = 0.0;
    }

    bool TriggerClipPlayer::anyVoiceActive() const noexcept
    {
        return std::any_of (voices.begin(), voices.end(), [] (const auto& v) { return v.active; });
    }

    void TriggerClipPlayer::releaseDue (juce::MidiBuffer& midi, double blockEnd) noexcept
    {
        for (size_t i = 0; i < voices.size(); ++i)
            if (startedThisCall[i] && voices[i].active && voices[i].end < blockEnd)
            {
                noteOff (midi, voices[i], sampleOf (std::max (voices[i].end, current.blockStartBeat)));
                startedThisCall[i] = false;
            }
    }

    void TriggerClipPlayer::renderBlock (const Block& block, std::span<const NoteData> notes, juce::MidiBuffer& midi,
                                         std::array<double, 128>& startOffsets) noexcept
    {
        current = block;
        startedThisCall.fill (false);
        if (!block.playing)
        {
            for (auto& v : voices)
                if (v.active)
                    noteOff (midi, v, 0);
            hasPosition = false;
            return;
        }

        const double start = block.blockStartBeat;
        const double blockEnd = start + block.blockLength;
        // A start within 0.02 beats or 1.5 block lengths of the previous end counts as continuous,
        // which absorbs rounding and small tempo changes.
        const bool resync = !hasPosition || std::abs (start - lastEnd) > std::max (0.02, 1.5 * block.blockLength);

        // Voices whose note is still there keep sounding (with its current end) unless we jumped.
        for (auto& v : voices)
        {
            if (!v.active)
                continue;
            const NoteData* match = nullptr;
            for (const auto& n : notes)
                if (n.noteNumber == v.noteNumber && std::abs (n.startBeat - v.start) <= 1e-6)
                {
                    match = &n;
                    break;
                }
            if (match != nullptr && !resync)
                v.end = match->playedEndBeat();
            else
                noteOff (midi, v, 0);
        }

        // These note-offs go in before the note-ons below, so a repeated key at the same sample is
        // released before it starts. An end exactly on blockEnd is left to the next block.
        for (auto& v : voices)
            if (v.active && v.end < blockEnd)
                noteOff (midi, v, sampleOf (std::max (v.end, start)));

        // Candidates in vector order, at most one per voice.
        int count = 0;
        for (int i = 0; i < (int)notes.size() && count < numVoices; ++i)
        {
            const auto& n = notes[(size_t)i];
            const double end = n.playedEndBeat();
            if (!(n.startBeat < end) || n.noteNumber > 127 || n.noteNumber < 0)
                continue;
            bool playing = false;
            // Rounding can let neighbouring blocks overlap slightly; a note that already has its
            // voice is not started twice.
            for (const auto& v : voices)
                if (v.active && v.noteNumber == n.noteNumber && std::abs (v.start - n.startBeat) <= 1e-6)
                    playing = true;
            if (playing)
                continue;
            const bool inside = start <= n.startBeat && n.startBeat < blockEnd;
            // After a jump to beat 6, a note from 4 to 8 is started late, with an offset of 2
            // beats.
            const bool chase = resync && n.startBeat <= start && start < end;
            if (inside || chase)
                candidates[(size_t)count++] = i;
        }
        // Earlier starts first, vector order among equal starts; insertion sort, as stable_sort may
        // allocate a buffer.
        for (int i = 1; i < count; ++i)
        {
            const int c = candidates[(size_t)i];
            int j = i;
            for (; j > 0 && notes[(size_t)candidates[(size_t)(j - 1)]].startBeat > notes[(size_t)c].startBeat; --j)
                candidates[(size_t)j] = candidates[(size_t)(j - 1)];
            candidates[(size_t)j] = c;
        }

        for (int c = 0; c < count; ++c)
        {
            const auto& n = notes[(size_t)candidates[(size_t)c]];
            // A short note started earlier in this call ends before the next one begins.
            const double due = std::max (start, n.startBeat);
            // Releasing here also frees the voice for the note about to start. Older voices due in
            // this block were released above.
            for (size_t i = 0; i < voices.size(); ++i)
                if (startedThisCall[i] && voices[i].active && voices[i].end <= due)
                {
                    noteOff (midi, voices[i], sampleOf (std::max (voices[i].end, start)));
                    startedThisCall[i] = false;
                }

            size_t free = voices.size();
            for (size_t i = 0; i < voices.size(); ++i)
                if (!voices[i].active)
                {
                    free = i;
                    break;
                }
            // With all 16 voices busy the note is dropped, but a later candidate may still find a
            // voice freed by then.
            if (free == voices.size())
                continue;

            auto& v = voices[free];
            v.active = true;
            v.noteNumber = n.noteNumber;
            v.start = n.startBeat;
            v.end = n.playedEndBeat();
            startedThisCall[free] = true;

            const auto velocity = (juce::uint8)std::clamp (n.velocity, 1, 127);
            if (resync && n.startBeat <= start)
            {
                startOffsets[(size_t)n.noteNumber] = std::max (start - n.startBeat, 0.0);
                midi.addEvent (juce::MidiMessage::noteOn (channel, n.noteNumber, velocity), 0);
            }
            else
            {
                startOffsets[(size_t)n.noteNumber] = 0.0;
                midi.addEvent (juce::MidiMessage::noteOn (channel, n.noteNumber, velocity), sampleOf (n.startBeat));
            }
        }

        releaseDue (midi, blockEnd);
        lastEnd = blockEnd;
        hasPosition = true;
    }
} // namespace quillotone
