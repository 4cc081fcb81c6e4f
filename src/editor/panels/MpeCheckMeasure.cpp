/*
 * Plays test notes into a plug-in without an audio device and judges from the rendered sound how
 * it answers MPE messages. measureMpeResponse queues MIDI, lets OfflineSynthRender run blocks, and
 * compares each captured stretch with one taken before the change. All tests share one held note,
 * so each controller must be back at rest before the next test. The instance has to be prepared
 * for the given sample rate beforehand.
 */
#include "editor/panels/MpeCheckMeasure.h"

#include "voice/PitchTracker.h"

#include <cmath>

namespace quillotone
{
    // The buffer has at least two channels, even for a mono synth, because renderBlocks reads
    // channels 0 and 1 without asking.
    OfflineSynthRender::OfflineSynthRender (juce::AudioPluginInstance& i, double rate, const std::atomic<bool>* stopFlag)
        : instance (i), sampleRate (rate), stop (stopFlag),
          buffer (juce::jmax (i.getTotalNumInputChannels(), i.getTotalNumOutputChannels(), 2), blockSize)
    {
        midi.ensureSize (4096);
    }

    // Controllers 101 and 100 pick the parameter, 6 and 38 carry its value, and the closing
    // 127/127 deselects it so that stray data entry can't change it later. A bend range of 24 goes
    // out as 24 on controller 6 and 0 on 38.
    void OfflineSynthRender::sendRpn (int channel, int parameter, int value)
    {
        const int ch = juce::jlimit (1, 16, channel);
        queue (juce::MidiMessage::controllerEvent (ch, 101, parameter / 128));
        queue (juce::MidiMessage::controllerEvent (ch, 100, parameter % 128));
        queue (juce::MidiMessage::controllerEvent (ch, 6, value % 128));
        queue (juce::MidiMessage::controllerEvent (ch, 38, 0));
        queue (juce::MidiMessage::controllerEvent (ch, 101, 127));
        queue (juce::MidiMessage::controllerEvent (ch, 100, 127));
    }

    std::vector<float> OfflineSynthRender::renderBlocks (double milliseconds, bool capture)
    {
        // Rounded up to whole blocks, at least one. With blocks of 512 samples, say, 60 ms at
        // 48000 Hz is 2880 samples, or 5.6 blocks, so 6 are rendered.
        const int blocks = juce::jmax (1, (int) std::ceil (sampleRate * milliseconds / 1000.0 / blockSize));
        std::vector<float> captured;
        if (capture)
            captured.reserve ((size_t) blocks * blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            // Once stop is set the plug-in is no longer called. The remaining steps run through
            // quickly on silence, which spares the measuring its own exits.
            if (stop == nullptr || !stop->load())
                instance.processBlock (buffer, midi);
            // Queued events go out once, with the first block. This also drops anything the
            // plug-in wrote into the buffer.
            midi.clear();
            if (!capture)
                continue;
            const float* left = buffer.getReadPointer (0);
            const float* right = buffer.getReadPointer (1);
            for (int s = 0; s < blockSize; ++s)
                captured.push_back ((left[s] + right[s]) * 0.5f);
        }
        return captured;
    }

    // The note was bent by t / sentRange of the full wheel, so scaling the shift back up gives the
    // synth's own range. A shift of 0.5 with 48 sent and t = 12 gives 0.5 * 48 / 12 = 2.
    int estimateSynthBendRange (double bendShift, int sentRange, double t)
    {
        if (t <= 0.0)
            return 0;
        const double e = std::abs (bendShift) * sentRange / t;
        long result = std::lround (e);
        double bestDistance = 1.0e300;
        for (const int range : {1, 2, 3, 4, 5, 7, 12, 24, 36, 48, 60, 72, 96})
        {
            // A usual range is taken if it lies within 6% or 0.6, whichever is more: 46 becomes
            // 48, as 2 is below 2.88, while 30 is too far from both 24 and 36 and stays 30.
            const double distance = std::abs (e - range);
            // The earlier (smaller) range wins a tie: only a strictly nearer one replaces it.
            if (distance <= std::max (0.06 * range, 0.6) && distance < bestDistance)
            {
                bestDistance = distance;
                result = range;
            }
        }
        // 0 means that no range could be told, as when the note hardly moved.
        return result > 0 ? (int) result : 0;
    }

    namespace
    {
        // Two silent readings count as no change. Otherwise a level ratio beyond about 15% either
        // way or a shift in brightness is enough: 0.10 to 0.12 is 1.2 and passes. The small added
        // term avoids a division by zero.
        bool changed (const SynthSoundReading& low, const SynthSoundReading& high)
        {
            if (low.level < 0.00001f && high.level < 0.00001f)
                return false;
            const double r = ((double) high.level + 0.000001) / ((double) low.level + 0.000001);
            return r > 1.15 || r < 0.87 || std::abs (high.brightness - low.brightness) > 0.04f;
        }
    } // namespace

    MpeCheckReading measureMpeResponse (juce::AudioPluginInstance& instance, double sampleRate, int sentRangeIn,
                                        const std::atomic<bool>* stop)
    {
        MpeCheckReading reading;
        // The lower limit of 1 matters because the bend value below is divided by this range.
        reading.sentRange = juce::jlimit (1, 96, sentRangeIn);
        const int sent = reading.sentRange;
        OfflineSynthRender context (instance, sampleRate, stop);
        const auto render = [&context] (double ms) { context.renderBlocks (ms, false); };
        const auto analyse = [&context] (double ms)
        {
            SynthSoundReading r;
            PitchTracker::measureRenderedNote ([&context] (double m) { return context.renderBlocks (m, true); },
                                               context.getSampleRate(), r, ms);
            return r;
        };
        // The note sounds on channel 3, which leaves channel 2 free as the other member channel
        // for the cross-channel test.
        constexpr int noteChannel = 3, note = 57;

        // A lower zone of 15 member channels, each bending by the range the program sends.
        context.sendRpn (1, 6, 15);
        for (int ch = 2; ch <= 16; ++ch)
        {
            context.sendRpn (ch, 0, sent);
            context.queue (juce::MidiMessage::pitchWheel (ch, 8192));
        }
        render (60);

        context.queue (juce::MidiMessage::noteOn (noteChannel, note, (juce::uint8) 100));
        render (250);
        const auto base = analyse (300);
        reading.madeSound = base.level > 0.0002f;
        reading.hasClearPitch = base.pitchFound;
        // Without sound there is nothing to compare, so the remaining results keep their defaults.
        if (!reading.madeSound)
        {
            context.queue (juce::MidiMessage::allNotesOff (noteChannel));
            render (50);
            return reading;
        }

        // The bend tests need a pitch to follow; pressure and slide are tested below without one.
        if (reading.hasClearPitch)
        {
            // A bend on another channel must leave the note alone.
            context.queue (juce::MidiMessage::pitchWheel (2, 16383));
            render (120);
            const auto cross = analyse (250);
            context.queue (juce::MidiMessage::pitchWheel (2, 8192));
            render (150);
            if (cross.pitchFound)
            {
                reading.crossChannelTested = true;
                reading.mpeOn = std::abs (cross.medianNote - base.medianNote) < 0.3;
            }

            // The test bend is at most 12 semitones. With 48 sent the wheel goes to 8192 + 2048 =
            // 10240; with 2 sent, t is 2 and the wheel goes to its top, 16383.
            const double t = std::min (sent, 12);
            const int bendValue = juce::jlimit (0, 16383, 8192 + (int) std::lround (t * 8191.0 / sent));
            context.queue (juce::MidiMessage::pitchWheel (noteChannel, bendValue));
            render (150);
            const auto own = analyse (250);
            context.queue (juce::MidiMessage::pitchWheel (noteChannel, 8192));
            render (150);
            if (own.pitchFound)
            {
                reading.bendMeasured = true;
                reading.bendShift = own.medianNote - base.medianNote;
                // A synth set to 2 while 48 is sent moves by 0.5 instead of 12, so the match fails
                // and the range is estimated from the shift.
                reading.rangeMatches = std::abs (reading.bendShift - t) < 0.5;
                reading.synthRange = reading.rangeMatches ? sent : estimateSynthBendRange (reading.bendShift, sent, t);
            }
        }

        // Pressure is set to 0 explicitly, so the low reading doesn't depend on what the synth
        // assumes before the first pressure message.
        context.queue (juce::MidiMessage::channelPressureChange (noteChannel, 0));
        render (120);
        const auto pressureLow = analyse (200);
        context.queue (juce::MidiMessage::channelPressureChange (noteChannel, 127));
        render (150);
        const auto pressureHigh = analyse (200);
        reading.pressureTested = true;
        reading.pressureWorks = changed (pressureLow, pressureHigh);

        // Pressure returns to 0 first, so the two slide readings differ in controller 74 alone.
        context.queue (juce::MidiMessage::channelPressureChange (noteChannel, 0));
        context.queue (juce::MidiMessage::controllerEvent (noteChannel, 74, 0));
        render (120);
        const auto slideLow = analyse (200);
        context.queue (juce::MidiMessage::controllerEvent (noteChannel, 74, 127));
        render (150);
        const auto slideHigh = analyse (200);
        reading.slideTested = true;
        reading.slideWorks = changed (slideLow, slideHigh);

        context.queue (juce::MidiMessage::noteOff (noteChannel, note, (juce::uint8) 0));
        context.queue (juce::MidiMessage::allNotesOff (noteChannel));
        render (60);
        return reading;
    }
} // namespace quillotone
