/*
 * Turns what the audio block has just processed into values the interface can poll: held pitches,
 * output peaks, scope rings with beat markers, and tuner frequencies. The writing calls work on
 * plain state first and publish their results through atomics, so no lock is taken. Where entries
 * belong together, the mask, write index or marker count is stored after them. The tuner path
 * keeps a record per channel from block to block and converts it to hertz with a transposition
 * such as the one synthPitchOffset derives.
 */
#include "processor/BlockDisplay.h"

#include <atomic>

#include <cmath>

namespace quillotone
{
    // The empty parentheses zero the samples, so the scope shows a flat line until the first block
    // is written.
    BlockDisplay::BlockDisplay()
        : scopeLeft (new float[scopeRingSize]()), scopeRight (new float[scopeRingSize]())
    {
    }

    void BlockDisplay::publishHeldInput (const ChannelNoteSet& held, const std::array<float, 17>& channelBend,
                                         double bendRange) noexcept
    {
        uint32_t mask = 0;
        held.forEach (
            [&] (int channel, int note)
            {
                const uint32_t bit = 1u << (channel - 1);
                // A channel may hold several notes; the first one reported sets the bit and the
                // later ones are dropped.
                if ((mask & bit) != 0)
                    return;
                mask |= bit;
                // heldPitch counts channels from 0, channelBend from 1. Note 60 with a bend of 0.5
                // and a range of 2 gives 61.
                heldPitch[(size_t)(channel - 1)].store ((float)(note + channelBend[(size_t)channel] * bendRange));
            });
        // A channel that holds nothing loses its bit but keeps its old pitch, so a pitch means
        // something only while its bit is set.
        heldChannels.store (mask, std::memory_order_release);
    }

    float BlockDisplay::heldChannelPitch (int channel) const noexcept
    {
        return channel >= 1 && channel <= 16 ? heldPitch[(size_t)(channel - 1)].load() : 0.0f;
    }

    void BlockDisplay::meter (const juce::AudioBuffer<float>& buffer) noexcept
    {
        const int n = buffer.getNumSamples();
        const int channels = buffer.getNumChannels();
        float all = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float p = buffer.getMagnitude (ch, 0, n);
            all = std::max (all, p);
            if (ch == 0)
                left.store (p);
            else if (ch == 1)
                right.store (p);
        }
        overall.store (all);
    }

    void BlockDisplay::writeScope (const juce::AudioBuffer<float>& buffer, double position, bool playing, double tempo,
                                   double sampleRate) noexcept
    {
        const int n = buffer.getNumSamples();
        const int channels = buffer.getNumChannels();
        const int start = scopeWrite.load (std::memory_order_relaxed);
        if (channels > 0)
        {
            const float* l = buffer.getReadPointer (0);
            // A mono buffer feeds both rings from channel 0.
            const float* r = buffer.getReadPointer (channels > 1 ? 1 : 0);
            for (int i = 0; i < n; ++i)
            {
                // The mask wraps the index because the ring size is a power of two: 16384 becomes
                // 0.
                const size_t at = (size_t)((start + i) & (scopeRingSize - 1));
                // The editor reads the ring while this writes it: relaxed atomics, a torn frame is fine.
                std::atomic_ref<float> (scopeLeft[at]).store (l[i], std::memory_order_relaxed);
                std::atomic_ref<float> (scopeRight[at]).store (r[i], std::memory_order_relaxed);
            }
        }
        scopeBlockPosition.store (position);
        scopeStart.store (start);
        scopeIsPlaying.store (playing);
        scopeWrite.store ((start + n) & (scopeRingSize - 1), std::memory_order_release);

        if (!playing)
            return;
        // The small tolerance lets a block that starts a rounding error past beat 4 still count as
        // starting on 4 instead of looking for 5.
        const double beat = std::ceil (position - 1e-9);
        // Beats to samples: from position 3.99 at 120 bpm and 48000 Hz, beat 4 lies 240 samples
        // into the block.
        const int offset = (int)std::lround ((beat - position) * 60.0 / std::max (1.0, tempo) * sampleRate);
        if (offset < 0 || offset >= n || beat == lastMarkedBeat)
            return;
        lastMarkedBeat = beat;
        markerIndex.store ((start + offset) & (scopeRingSize - 1));
        markerCount.fetch_add (1, std::memory_order_release);
    }

    void BlockDisplay::trackPitch (const juce::MidiBuffer& midi, double offsetSemitones, double channelOneRange,
                                   double memberRange) noexcept
    {
        for (const auto meta : midi)
        {
            if (meta.numBytes < 2 || meta.numBytes > 3)
                continue;
            const int status = meta.data[0] & 0xF0;
            const int channel = (meta.data[0] & 0x0F) + 1;
            if (channel > 15)
                continue;
            auto& record = pitch[(size_t)channel];
            // A note-on with velocity 0 fails this test and is handled as a note-off below.
            if (status == 0x90 && meta.numBytes == 3 && meta.data[2] > 0)
            {
                record.on = true;
                record.note = meta.data[1];
                lastTouched = channel;
            }
            else if ((status == 0x80 || status == 0x90) && meta.numBytes == 3)
            {
                // Only the note on record can end it, so a late note-off for an earlier note
                // leaves the newer one sounding.
                if (record.on && record.note == meta.data[1])
                    record.on = false;
                lastTouched = channel;
            }
            else if (status == 0xE0 && meta.numBytes == 3)
            {
                // The 14-bit value is centred on 8192: 12288 gives 0.5, which is one semitone with
                // a range of 2. The bend is kept even while no note sounds, so a bend sent ahead
                // of its note-on counts.
                const int value = meta.data[1] | (meta.data[2] << 7);
                record.bend = (value - 8192) / 8192.0 * (channel == 1 ? channelOneRange : memberRange);
                lastTouched = channel;
            }
        }

        auto hz = [&] (const PitchRecord& r)
        { return 440.0 * std::pow (2.0, (r.note + r.bend + offsetSemitones - 69.0) / 12.0); };
        double low = 0.0, high = 0.0;
        for (int ch = 1; ch <= 15; ++ch)
        {
            const auto& r = pitch[(size_t)ch];
            if (!r.on)
                continue;
            const double f = hz (r);
            // Zero stands for no frequency yet, and is what both limits publish when no channel
            // sounds.
            low = low == 0.0 ? f : std::min (low, f);
            high = std::max (high, f);
        }
        lowHz.store ((float)low);
        highHz.store ((float)high);
        // After the note ends, the last frequency stays published.
        if (lastTouched > 0 && pitch[(size_t)lastTouched].on)
            lastHz.store ((float)hz (pitch[(size_t)lastTouched]));
    }

    double BlockDisplay::synthPitchOffset (const SynthParams& p) noexcept
    {
        bool any = false;
        double lowest = 0.0;
        auto consider = [&] (double v)
        {
            lowest = any ? std::min (lowest, v) : v;
            any = true;
        };
        // Offsets are in semitones, with fine in cents. With one oscillator at 0 and the sub an
        // octave down, the result starts from -12; with nothing enabled it starts from 0.
        for (const auto& osc : p.osc)
            if (osc.enabled)
                consider (osc.octave * 12.0 + osc.semitone + osc.fine / 100.0);
        if (p.subOn)
            consider (p.subOctave * 12.0);
        // A tuning of 442 Hz adds about 0.08 semitones; zero or less counts as no retuning.
        const double tuning = p.tuningA4 > 0.0 ? 12.0 * std::log2 (p.tuningA4 / 440.0) : 0.0;
        return lowest + tuning + p.octave * 12.0 + p.semitone;
    }

    void BlockDisplay::clearPitchRecords() noexcept
    {
        // The records are plain data shared with trackPitch, so the two must not run at the same
        // time. lastHz is left as it was.
        pitch = {};
        lastTouched = 0;
        lowHz.store (0.0f);
        highHz.store (0.0f);
    }
} // namespace quillotone
