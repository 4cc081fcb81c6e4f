/*
 * Turns the transport position into metronome clicks and synthesises the click sounds. For each
 * block schedule() looks for a beat, posts it to a ring for the interface, then either arms a
 * voice or writes a MIDI note; mix() plays the armed voices, so it has to follow schedule() in the
 * same block for a click to land on its offset. Note-offs that fall past the block are carried
 * over in the pending fields. Settings, count-in requests and the ring cross threads through
 * atomics, while the voices, the last beat and the pending note belong to the audio thread.
 */
#include "processor/diagnostics/Metronome.h"

#include "processor/TransportState.h"

#include <cmath>
#include <utility>
#include <limits>

namespace quillotone
{
    namespace
    {
        double highResolutionMs() noexcept
        {
            return juce::Time::getMillisecondCounterHiRes();
        }

        struct ClickRecipe
        {
            double lowHz, highHz; // the two partials
            // Decay time constants in milliseconds: a partial with 11 ms has fallen to about 37%
            // after 11 ms and to about 5% after 33 ms.
            double lowTauMs, highTauMs;
            double noiseLevel, noiseTauMs;
            // The fixed starting state of the noise generator, which makes every call produce the
            // same samples.
            uint32_t seed;
            float peak;
        };

        // A wood-block-like knock; the accent is brighter and louder.
        constexpr ClickRecipe normalClick{1250.0, 2710.0, 11.0, 5.0, 0.35, 1.2, 0x51C0FFEEu, 0.62f};
        constexpr ClickRecipe accentClick{1870.0, 4130.0, 12.0, 5.5, 0.40, 1.4, 0xACCE7u, 0.85f};
    } // namespace

    // Sums two decaying sines and a decaying noise burst, shapes both ends, then normalises in a
    // second pass because the largest value is known only after the first.
    void generateMetronomeClick (juce::AudioBuffer<float>& buffer, bool accent)
    {
        const auto& recipe = accent ? accentClick : normalClick;
        const double rate = metronomeClickSampleRate;
        const int length = metronomeClickLength;
        if (buffer.getNumSamples() != length || buffer.getNumChannels() != 1)
            buffer.setSize (1, length);

        auto* out = buffer.getWritePointer (0);
        uint32_t noiseState = recipe.seed;
        const int attack = 24;   // 0.5 ms: no step at the start
        const int release = 480; // 10 ms: ends exactly at zero
        double largest = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double t = (double)i / rate;
            const double tMs = t * 1000.0;
            noiseState = noiseState * 1664525u + 1013904223u;
            // The top 24 bits of the state, 0 to 16777215, are divided by 2^23 and shifted down,
            // giving noise from -1 to just under 1.
            const double noise = ((double)(noiseState >> 8) / 8388608.0) - 1.0;
            double x = 0.6 * std::sin (juce::MathConstants<double>::twoPi * recipe.lowHz * t) *
                           std::exp (-tMs / recipe.lowTauMs) +
                       0.4 * std::sin (juce::MathConstants<double>::twoPi * recipe.highHz * t) *
                           std::exp (-tMs / recipe.highTauMs) +
                       recipe.noiseLevel * noise * std::exp (-tMs / recipe.noiseTauMs);
            if (i < attack)
                x *= (double)i / (double)attack;
            // The factor is 479/479 = 1 at the first release sample and 0 at the last one, so the
            // sound ends without a click of its own.
            if (i >= length - release)
                x *= (double)(length - 1 - i) / (double)(release - 1);
            out[i] = (float)x;
            largest = std::max (largest, std::abs (x));
        }

        // Scale to the peak and keep the 16-bit resolution of a stored recording.
        const double scale = largest > 0.0 ? recipe.peak / largest : 0.0;
        for (int i = 0; i < length; ++i)
            out[i] = (float)(std::round ((double)out[i] * scale * 32767.0) / 32767.0);
    }

    //==============================================================================================
    Metronome::Metronome (bool midiEffectBuild, Clock c)
        : midiEffect (midiEffectBuild), clock (c ? c : highResolutionMs)
    {
    }

    // The values are stored one by one, so a block running at the same time may see some old and
    // some new ones. Whether the metronome is enabled is not part of the sketch settings copied
    // here.
    void Metronome::applySettings (const SketchSettings& sketch) noexcept
    {
        sound.store (sketch.metroSound);
        volume.store ((float)sketch.metroVol);
        clickChannel.store (sketch.midiClickCh);
        clickNote.store (sketch.midiClickNote);
    }

    // Drops the pending note-off without sending it; call deliverPendingNoteOff() first if the
    // note still has to end. Settings and posted beats are kept.
    void Metronome::reset() noexcept
    {
        normalVoice = {};
        accentVoice = {};
        lastBeat = -1;
        pendingRemaining = -1;
    }

    int Metronome::midiClickDurationSamples (double tempo, double beatLength, double sampleRate) noexcept
    {
        // The comparison form keeps a NaN tempo at the floor.
        const double bpm = tempo > 20.0 ? tempo : 20.0;
        // A quarter of the beat, held between 40 and 120 ms. At 240 bpm with quarter-note beats
        // that is 0.0625 s, or 3000 samples at 48000 Hz; at 120 bpm the 0.125 s is cut to 0.12 s.
        const double seconds = juce::jlimit (0.04, 0.12, 60.0 / bpm * beatLength * 0.25);
        return std::max (1, (int)(seconds * sampleRate));
    }

    bool Metronome::deliverPendingNoteOff (juce::MidiBuffer& stream, int sample) noexcept
    {
        if (pendingRemaining < 0)
            return false;
        stream.addEvent (juce::MidiMessage::noteOff (pendingChannel, pendingNote, (juce::uint8)0), sample);
        pendingRemaining = -1;
        return true;
    }

    // Handles at most one beat per call. The note-off comes before the early returns, so a
    // sounding note still ends when the transport stops or an audition begins.
    void Metronome::schedule (const MetronomeBlock& block, juce::MidiBuffer& stream) noexcept
    {
        const int samples = block.numSamples;

        // 1. A note-off left over from a click that ran past the previous block.
        if (pendingRemaining >= 0)
        {
            if (pendingRemaining < samples)
                deliverPendingNoteOff (stream, block.playing ? pendingRemaining : 0);
            else if (block.playing)
                pendingRemaining -= samples;
            else
                deliverPendingNoteOff (stream, 0);
        }

        // 2. Stopped: the next start clicks its first beat again.
        if (!block.playing)
        {
            lastBeat = -1;
            return;
        }
        if (block.auditionFromSource1 || samples <= 0)
            return;

        // 3. The first beat at or after the block start (the guard keeps a beat that lies exactly
        // on the block start in this block rather than the previous one).
        // A signature that was never given counts as 4/4.
        const uint32_t signature = block.timeSignature != 0 ? block.timeSignature : packTimeSignature (4, 4);
        const int denominator = timeSignatureDenominator (signature);
        // Beat length in quarter notes: 1 for 4/4, 0.5 for 6/8. The fallback avoids a division by
        // zero.
        const double beatLength = 4.0 / (double)(denominator > 0 ? denominator : 4);
        const int beatsPerBar = std::max (1, timeSignatureNumerator (signature));
        const double beatValue = std::ceil (block.startBeat / beatLength - 1.0e-9);
        // Written as a negated comparison so that NaN is rejected along with positions before beat
        // 0. The upper limit keeps the cast to int defined.
        if (!(beatValue >= 0.0) || beatValue > (double)std::numeric_limits<int>::max())
            return;
        const int beat = (int)beatValue;
        // The same guard at the block end: a beat within rounding error of the end belongs to the
        // next block, which clicks it at offset 0.
        if (beat == lastBeat || beatValue >= (block.startBeat + block.lengthBeats) / beatLength - 1.0e-9)
            return;

        // Recorded even while the metronome is disabled, so enabling it in the middle of a beat
        // waits for the next one.
        lastBeat = beat;
        const bool accent = beat % beatsPerBar == 0;
        int offset = 0;
        // Maps the beat to a sample. In 4/4 with a start of 3.75, a length of 0.5 and 512 samples,
        // beat 4 is found, accented because 4 % 4 is 0, and placed at 512 * 0.25 / 0.5 = 256. The
        // clamp keeps rounding from reaching the end of the block.
        if (block.lengthBeats > 1.0e-9)
            offset = juce::jlimit (
                0, samples - 1,
                juce::roundToInt ((double)samples * (beatValue * beatLength - block.startBeat) / block.lengthBeats));

        // Posted before the enabled check, so the interface gets its beats even when no click
        // sounds.
        postBeat (offset, beat % beatsPerBar, beatsPerBar, block);

        if (!enabled.load())
            return;

        if (!midiEffect && sound.load() != soundMidiClick)
        {
            // Each voice plays one click at a time: a new beat restarts its own voice, while a
            // click still ringing in the other one continues.
            auto& voice = accent ? accentVoice : normalVoice;
            voice.position = 0;
            voice.startOffset = offset;
            return;
        }
        sendMidiClick (stream, accent, offset, block, beatLength);
    }

    void Metronome::sendMidiClick (juce::MidiBuffer& stream, bool accent, int offset, const MetronomeBlock& block,
                                   double beatLength) noexcept
    {
        // There is room for one pending note, so an older one has to end before this click may
        // take its place.
        deliverPendingNoteOff (stream, offset);

        const int channel = juce::jlimit (1, 16, clickChannel.load());
        // The accent is a fifth higher: note 69 becomes 76.
        const int note = juce::jlimit (0, 127, clickNote.load() + (accent ? 7 : 0));
        const auto velocity = (juce::uint8) (accent ? 110 : 80);
        // Channel 16 is shared with the interface's previews: start the click from a centred bend.
        if (channel == 16)
            stream.addEvent (juce::MidiMessage::pitchWheel (channel, 8192), offset);
        stream.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), offset);

        const double rate = block.sampleRate > 0.0 ? block.sampleRate : 44100.0;
        const int duration = midiClickDurationSamples (block.tempo, beatLength, rate);
        // With an offset of 400, a duration of 3000 and 512-sample blocks, 2888 samples remain.
        // Five further blocks reduce that to 328, and the sixth sends the note-off at sample 328.
        // The note and channel are remembered because the settings may change in the meantime.
        if (offset + duration < block.numSamples)
        {
            stream.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8)0), offset + duration);
        }
        else
        {
            pendingRemaining = offset + duration - block.numSamples;
            pendingNote = note;
            pendingChannel = channel;
        }
    }

    // The beat is expected one block plus its offset from now: 512 + 256 samples at 48000 Hz are
    // 16 ms, plus the display offset.
    void Metronome::postBeat (int offset, int beatInBar, int beatsPerBar, const MetronomeBlock& block) noexcept
    {
        const double rate = block.sampleRate > 0.0 ? block.sampleRate : 44100.0;
        const uint32_t index = ringCounter.load (std::memory_order_relaxed);
        // Masking works as a modulo because ringSize is a power of two.
        auto& entry = ring[index & (ringSize - 1)];
        entry.expectedTimeMs.store (clock() + (double)(block.numSamples + offset) / rate * 1000.0 +
                                        displayOffsetMs.load(),
                                    std::memory_order_relaxed);
        entry.beatInBar.store (beatInBar, std::memory_order_relaxed);
        entry.beatsPerBar.store (beatsPerBar, std::memory_order_relaxed);
        // Released last, so a reader that acquires the new count also sees the entry's fields.
        ringCounter.store (index + 1, std::memory_order_release);
    }

    // Pass an index below getPostedBeatCount(). The ring keeps the latest 8 beats; an older index
    // returns whatever beat has since reused its entry.
    Metronome::PostedBeat Metronome::readPostedBeat (uint32_t index) const noexcept
    {
        const auto& entry = ring[index & (ringSize - 1)];
        return {entry.expectedTimeMs.load (std::memory_order_relaxed), entry.beatInBar.load (std::memory_order_relaxed),
                entry.beatsPerBar.load (std::memory_order_relaxed)};
    }

    //==============================================================================================
    void Metronome::mix (juce::AudioBuffer<float>& block, int numSamples, const MetronomeSoundPair& firstPair,
                         const MetronomeSoundPair& secondPair) noexcept
    {
        const auto& pair = sound.load() == soundSecondPair ? secondPair : firstPair;
        const float gain = volume.load() * 1.5f;
        const int samples = juce::jlimit (0, block.getNumSamples(), numSamples);
        for (auto [request, voice] : { std::pair { &normalRequest, &normalVoice }, std::pair { &accentRequest, &accentVoice } })
            if (request->exchange (false))
                *voice = Voice { 0, 0 };
        mixVoice (normalVoice, pair.normal, block, samples, gain);
        mixVoice (accentVoice, pair.accent, block, samples, gain);
    }

    // Adds the part of the sound that fits into this block and advances the voice. A 4500-sample
    // click starting at 256 in 512-sample blocks contributes 256 samples, then eight full blocks,
    // then the last 148. Without a usable sound the voice keeps its position.
    void Metronome::mixVoice (Voice& voice, const juce::AudioBuffer<float>* soundBuffer,
                              juce::AudioBuffer<float>& block, int samples, float gain) noexcept
    {
        if (voice.position < 0 || soundBuffer == nullptr || soundBuffer->getNumSamples() <= 0 ||
            soundBuffer->getNumChannels() <= 0)
            return;

        const int start = juce::jlimit (0, samples, voice.startOffset);
        // The offset applies to the click's first block only; later blocks continue from their
        // first sample.
        voice.startOffset = 0;
        const int soundLength = soundBuffer->getNumSamples();
        // Can be zero or negative when the start lies at the block's end or the sound is now
        // shorter than the position, hence the check below.
        const int count = std::min (samples - start, soundLength - voice.position);
        if (count > 0)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
            {
                // Output channels beyond the sound's own reuse its last one, so a mono click
                // reaches every channel.
                const int source = std::min (ch, soundBuffer->getNumChannels() - 1);
                block.addFrom (ch, start, *soundBuffer, source, voice.position, count, gain);
            }
            voice.position += count;
        }
        // A switch to a shorter sound also ends the click here.
        if (voice.position >= soundLength)
            voice.position = -1;
    }
} // namespace quillotone
