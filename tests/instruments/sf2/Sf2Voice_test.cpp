/*
 * Plays small generated fonts through Sf2Font and checks its voices by sound and by state. Most
 * tests describe a font with singleZoneFont, load it from memory with makeFont, start notes and
 * render in short blocks. They then measure the output with frequency and rms, or read envelope,
 * pitch and gain straight from the voice pool. noteOn picks a preset by index, while the
 * channelNoteOn calls go through channel state such as pedal, bend and volume. Checks on
 * voices[0], voices[1] and so on rely on notes taking free slots in order.
 */
#include "instruments/sf2/Sf2Font.h"
#include "instruments/sf2/Sf2TestWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sf2test;

namespace
{
    // Converts seconds to timecents, where 0 is 1 s and each 1200 doubles the time: 2 s gives 1200
    // and 0.1 s gives -3986. The time must be above zero.
    int tc (double seconds)
    {
        return (int)std::lround (1200.0 * std::log2 (seconds));
    }

    // Returns null if the font does not load. Output is set to 44.1 kHz stereo spans unless a test
    // asks for another rate, and passing false for channels leaves the font without any, so that
    // only noteOn can start a voice.
    std::unique_ptr<Sf2Font> makeFont (const Font& font, float rate = 44100.0f, int voices = 16, bool channels = true)
    {
        const Bytes b = font.write();
        auto f = Sf2Font::loadFromMemory (b.data(), b.size());
        if (f == nullptr)
            return f;
        f->setOutput (Sf2Font::stereoSpans, rate, 0.0f);
        f->setMaxVoices (voices);
        if (channels)
            f->ensureChannels (16);
        return f;
    }

    // Renders frames in blocks of 64 and returns the left channel.
    std::vector<float> renderLeft (Sf2Font& f, int frames, int block = 64)
    {
        std::vector<float> left;
        std::vector<float> buf ((size_t)block * 2);
        for (int done = 0; done < frames; done += block)
        {
            const int n = std::min (block, frames - done);
            f.render (buf.data(), n);
            // In the span layout the left samples come first, so the first n values are the left
            // channel even when the last block is short: 4410 frames end with a block of 58.
            left.insert (left.end(), buf.begin(), buf.begin() + n);
        }
        return left;
    }

    // Counts whole periods between the first and the last rising crossing and divides by the time
    // between them. The skipped start keeps the onset out of the measurement. Fewer than two
    // crossings give 0.
    double frequency (const std::vector<float>& x, double rate, size_t skip = 2048)
    {
        // Linear-interpolated rising zero crossings.
        double first = -1, last = -1;
        int crossings = 0;
        for (size_t i = skip + 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                // Places the crossing between two samples: from -0.25 to 0.75 it lies 0.25 after
                // the first. The divisor cannot be zero, since the first value is below zero and
                // the second is not.
                const double t = (double)(i - 1) + x[i - 1] / (double)(x[i - 1] - x[i]);
                if (first < 0)
                    first = t;
                else
                    ++crossings;
                last = t;
            }
        return crossings > 0 ? crossings * rate / (last - first) : 0.0;
    }

    // The divisor is the length asked for, so any part of the window past the end of x counts as
    // silence.
    double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double s = 0;
        for (size_t i = from; i < to && i < x.size(); ++i)
            s += (double)x[i] * x[i];
        return std::sqrt (s / (double)std::max<size_t> (1, to - from));
    }

    // The pointer leads into the font's own pool and must not outlive the font. Null means that no
    // voice is sounding.
    const Sf2Voice* firstActive (const Sf2Font& f)
    {
        for (const auto& v : f.allVoices())
            if (!v.isFree())
                return &v;
        return nullptr;
    }
} // namespace

TEST (Sf2Voice, AmplitudeEnvelopeRunsThroughItsStages)
{
    const double attack = 0.1, hold = 0.05, decay = 0.2, release = 0.1;
    auto f = makeFont (
        singleZoneFont ({gen (gAttackVolEnv, tc (attack)), gen (gHoldVolEnv, tc (hold)), gen (gDecayVolEnv, tc (decay)),
                         gen (gSustainVolEnv, 60), gen (gReleaseVolEnv, tc (release)), gen (gSampleModes, 1)}));
    ASSERT_NE (f, nullptr);
    f->channelNoteOn (0, 69, 1.0f);
    const Sf2Voice* v = firstActive (*f);
    ASSERT_NE (v, nullptr);
    const double rate = 44100.0;
    // The sustain generator is an attenuation in tenths of a decibel: 60 is 6 dB, a level of about
    // 0.501.
    const float sustain = std::pow (10.0f, -0.3f);
    // The decay falls exponentially at a rate set by its full time, so it reaches the sustain
    // level early: ln(0.501) / -9.226 is about 0.075 of 8820 frames, or some 660 frames.
    const double decayToSustain = std::log (sustain) / (-9.226 / (decay * rate));

    struct Stage
    {
        uint8_t segment;
        double until; // seconds after note-on
    };
    const std::vector<Stage> stages = {{Sf2Envelope::attack, attack},
                                       {Sf2Envelope::hold, attack + hold},
                                       {Sf2Envelope::decay, attack + hold + decayToSustain / rate},
                                       {Sf2Envelope::sustain, 1.0}};
    int frame = 0;
    std::vector<float> buf (128);
    for (const auto& s : stages)
    {
        SCOPED_TRACE ((int)s.segment);
        // Allow one render block of slack at each boundary.
        while (frame + 64 < (int)(s.until * rate) - 64)
        {
            // Segment and level are read before the block is rendered, so they belong to the state
            // at exactly this frame. The attack is linear: at frame 2240 of 4410 the level should
            // be near 0.51.
            EXPECT_EQ (v->ampEnv.segment, s.segment) << "at frame " << frame;
            if (s.segment == Sf2Envelope::attack)
            {
                EXPECT_NEAR (v->ampEnv.level, frame / (attack * rate), 0.02);
            }
            f->render (buf.data(), 64);
            frame += 64;
        }
        // Crosses the boundary without checks and stops at least 64 frames after it, where the
        // next stage must have begun.
        while (frame < (int)(s.until * rate) + 64)
        {
            f->render (buf.data(), 64);
            frame += 64;
        }
    }
    EXPECT_EQ (v->ampEnv.segment, Sf2Envelope::sustain);
    EXPECT_FLOAT_EQ (v->ampEnv.level, sustain);

    // Output level in sustain: sample amplitude x sustain x centre pan gain.
    const auto sustained = renderLeft (*f, 4410);
    float peak = 0.0f;
    for (float x : sustained)
        peak = std::max (peak, std::fabs (x));
    // 0.488 x 0.501 x 0.707 gives about 0.173.
    EXPECT_NEAR (peak, 16000.0f / 32767.0f * sustain * std::sqrt (0.5f), 0.01);

    f->channelNoteOff (0, 69);
    // The segment changes with the note-off itself, before anything is rendered.
    EXPECT_EQ (v->ampEnv.segment, Sf2Envelope::release);
    int releaseFrames = 0;
    // The limit of one second keeps the test from hanging if the voice never becomes free.
    while (!v->isFree() && releaseFrames < 44100)
    {
        f->render (buf.data(), 64);
        releaseFrames += 64;
    }
    EXPECT_TRUE (v->isFree());
    // Time is counted in whole blocks, hence the tolerance of one block around 4410 frames.
    EXPECT_NEAR (releaseFrames, release * rate, 64);
}

TEST (Sf2Voice, ModulationEnvelopeAttackKeepsItsTimeAtEveryVelocityAndRisesConvexly)
{
    // A 1 second attack routed to pitch by an octave: the pitch in cents follows the standard's
    // convex curve 1 + (5/12) log10(t) of the attack's progress, not the linear ramp (which would
    // give 120 cents at 0.1 s), whatever the velocity.
    struct Row
    {
        double seconds, cents;
    };
    // At 0.1 s the curve gives 1 - 5/12 = 0.583 of 1200 cents, which is 700. The last row lies
    // after the attack, where the full octave must be reached.
    const Row rows[] = {{0.1, 700.0}, {0.3, 938.5}, {0.6, 1089.1}, {1.3, 1200.0}};
    // Full velocity and the lowest MIDI velocity, 1 of 127, must give the same times and pitches.
    for (const float velocity : {1.0f, 1.0f / 127.0f})
    {
        auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1), gen (gAttackModEnv, 0), gen (gModEnvToPitch, 1200)}));
        ASSERT_NE (f, nullptr);
        f->noteOn (0, 69, velocity);
        ASSERT_EQ (f->allVoices()[0].modEnv.segment, Sf2Envelope::attack);
        EXPECT_EQ (f->allVoices()[0].modEnv.samplesUntilNext, 44100) << velocity;
        const auto out = renderLeft (*f, (int)(1.4 * 44100));
        for (const auto& r : rows)
        {
            // A window of 20 ms around the moment. The pitch still moves by about 43 cents within
            // the first one, so the check allows 20 cents.
            const size_t centre = (size_t)(r.seconds * 44100), half = 441;
            const std::vector<float> part (out.begin() + (std::ptrdiff_t)(centre - half),
                                           out.begin() + (std::ptrdiff_t)(centre + half));
            // Nothing is skipped, as the window holds only 882 samples and starts well after the
            // onset.
            const double cents = 1200.0 * std::log2 (frequency (part, 44100.0, 0) / 441.0);
            EXPECT_NEAR (cents, r.cents, 20.0) << r.seconds << " s at velocity " << velocity * 127.0f;
        }
    }
    // The amplitude envelope keeps its time too.
    auto g = makeFont (singleZoneFont ({gen (gAttackVolEnv, 0)}));
    g->noteOn (0, 60, 1.0f / 127.0f);
    EXPECT_EQ (g->allVoices()[0].ampEnv.samplesUntilNext, 44100);
}

TEST (Sf2Voice, KeyToHoldScalesTheHoldTime)
{
    // hold 1 s at key 60, 100 timecents per key: an octave up is half as long... per 12 keys 1200 cents.
    auto f = makeFont (singleZoneFont ({gen (gHoldVolEnv, 0), gen (gKeyToVolEnvHold, 100)}));
    ASSERT_NE (f, nullptr);
    f->noteOn (0, 60, 1.0f);
    f->noteOn (0, 72, 1.0f);
    const auto& voices = f->allVoices();
    // No delay or attack is set, so the voice is already in its hold stage at note-on. Key 72 is
    // 12 keys above 60, which takes 1200 timecents off the hold: 0.5 s, or 22050 samples.
    EXPECT_EQ (voices[0].ampEnv.segment, Sf2Envelope::hold);
    EXPECT_EQ (voices[0].ampEnv.samplesUntilNext, 44100);
    EXPECT_EQ (voices[1].ampEnv.samplesUntilNext, 22050);
}

TEST (Sf2Voice, PitchFollowsKeyTuningAndSampleRate)
{
    struct Case
    {
        const char* name;
        std::vector<Gen> gens;
        int key;
        float outputRate;
        double hz;
    };
    // Expected pitches start from the 441 Hz sample with root key 69. Key 81 is 12 semitones up,
    // so half tracking gives 6 semitones, a factor of 2^0.5. A root key of 57 puts key 69 an
    // octave above it, hence 882 Hz.
    const std::vector<Case> cases = {
        {"root key", {}, 69, 44100.0f, 441.0},
        {"octave up", {}, 81, 44100.0f, 882.0},
        {"octave down", {}, 57, 44100.0f, 220.5},
        {"other output rate", {}, 69, 48000.0f, 441.0},
        {"coarse tune", {gen (gCoarseTune, 2)}, 69, 44100.0f, 441.0 * std::pow (2.0, 2.0 / 12.0)},
        {"fine tune", {gen (gFineTune, 50)}, 69, 44100.0f, 441.0 * std::pow (2.0, 0.5 / 12.0)},
        {"half key tracking", {gen (gScaleTuning, 50)}, 81, 44100.0f, 441.0 * std::pow (2.0, 0.5)},
        {"no key tracking", {gen (gScaleTuning, 0)}, 81, 44100.0f, 441.0},
        {"overriding root key", {gen (gRootKey, 57)}, 69, 44100.0f, 882.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto gens = c.gens;
        // The loop is needed because an octave up uses the one-second sample in half a second,
        // while a full second is rendered.
        gens.push_back (gen (gSampleModes, 1));
        auto f = makeFont (singleZoneFont (gens), c.outputRate);
        ASSERT_NE (f, nullptr);
        f->noteOn (0, c.key, 1.0f);
        const auto out = renderLeft (*f, (int)c.outputRate);
        const double hz = frequency (out, c.outputRate);
        EXPECT_NEAR (1200.0 * std::log2 (hz / c.hz), 0.0, 2.0) << hz; // within 2 cents
    }
}

TEST (Sf2Voice, PitchWheelBendsHeldVoicesButNotReleasingOnes)
{
    // A release of 1 s keeps the first note in the pool, still releasing, while the wheel moves.
    auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1), gen (gReleaseVolEnv, 0)}));
    ASSERT_NE (f, nullptr);
    f->channelNoteOn (0, 60, 1.0f);
    f->channelNoteOn (0, 64, 1.0f);
    f->channelNoteOff (0, 60);
    const auto& voices = f->allVoices();
    // Copied as numbers, because voices refers to the live pool and its pitches change below.
    const double releasingPitch = voices[0].pitch, heldPitch = voices[1].pitch;
    f->setChannelPitchRange (0, 2.0f);
    // 16383 is the top of the 14-bit wheel range, so a range of 2 semitones gives +200 cents.
    f->setChannelPitchWheel (0, 16383);
    EXPECT_DOUBLE_EQ (voices[0].pitch, releasingPitch);
    EXPECT_NEAR (voices[1].pitch, heldPitch + 200.0, 0.01);
    // A full bend of 2 semitones sounds 2 semitones higher.
    f->channelNoteOff (0, 64);
    // 6400 frames, about 0.15 s, let the released notes fade so that the new one decides the zero
    // crossings.
    for (int i = 0; i < 100; ++i)
        renderLeft (*f, 64);
    // The wheel has not moved back, so a note started now must take the bend from the channel at
    // note-on.
    f->channelNoteOn (0, 69, 1.0f);
    const auto out = renderLeft (*f, 44100);
    EXPECT_NEAR (1200.0 * std::log2 (frequency (out, 44100.0) / (441.0 * std::pow (2.0, 2.0 / 12.0))), 0.0, 3.0);
}

TEST (Sf2Voice, NoteOffEndsOnlyTheOldestMatchingNote)
{
    auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1)}));
    ASSERT_NE (f, nullptr);
    f->noteOn (0, 60, 1.0f);
    f->noteOn (0, 60, 1.0f);
    // Both voices match this key and preset, yet one note-off may release just one of them, the
    // one started first.
    f->noteOff (0, 60);
    const auto& voices = f->allVoices();
    EXPECT_TRUE (voices[0].isReleasing());
    EXPECT_FALSE (voices[1].isReleasing());
    f->noteOff (0, 60);
    EXPECT_TRUE (voices[1].isReleasing());
}

TEST (Sf2Voice, SustainPedalHoldsNotesUntilLifted)
{
    auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1)}));
    ASSERT_NE (f, nullptr);
    const auto& voices = f->allVoices();
    f->channelNoteOn (0, 60, 1.0f);
    // Controller 64 is the sustain pedal. While it is down, a note-off only marks the voice as
    // held and its envelope goes on.
    f->channelControl (0, 64, 127);
    f->channelNoteOff (0, 60);
    EXPECT_FALSE (voices[0].isReleasing());
    EXPECT_EQ (voices[0].pedalHeld, 1);
    f->channelControl (0, 64, 100); // no change
    EXPECT_FALSE (voices[0].isReleasing());
    // Lifting the pedal carries out the note-off that was put off.
    f->channelControl (0, 64, 0);
    EXPECT_TRUE (voices[0].isReleasing());
    // The first voice is still releasing, so this note takes the second slot. With the pedal up,
    // its note-off acts at once.
    f->channelNoteOn (0, 62, 1.0f);
    f->channelNoteOff (0, 62);
    EXPECT_TRUE (voices[1].isReleasing());
}

TEST (Sf2Voice, LoopModes)
{
    struct Case
    {
        const char* name;
        int sampleModes;
        bool playsToEndAfterRelease;
    };
    // In mode 3 the voice leaves the loop on release and runs through the rest of the sample, here
    // from 4400 to 4410, so it ends long before its 4 s release does. In mode 1 it keeps looping
    // and is still sounding after 8820 frames.
    for (const Case c : {Case{"loop until release", 3, true}, Case{"continuous loop", 1, false}})
    {
        SCOPED_TRACE (c.name);
        // 0.1 s sample, a release of 4 s (longer than anything here).
        auto f = makeFont (
            singleZoneFont ({gen (gSampleModes, c.sampleModes), gen (gReleaseVolEnv, 2400)}, {}, 441.0, 69, 4410));
        ASSERT_NE (f, nullptr);
        f->noteOn (0, 69, 1.0f);
        const Sf2Voice& v = f->allVoices()[0];
        renderLeft (*f, 44100); // ten times the sample's length
        ASSERT_FALSE (v.isFree()) << "loops while held";
        f->noteOff (0, 69);
        renderLeft (*f, 8820);
        EXPECT_EQ (v.isFree(), c.playsToEndAfterRelease);
    }
    // Without a loop the voice ends at the sample end.
    auto f = makeFont (singleZoneFont ({}, {}, 441.0, 69, 4410));
    f->noteOn (0, 69, 1.0f);
    // At the root key one frame uses one sample, so the 4410 samples are over by then, with two
    // blocks to spare.
    renderLeft (*f, 4410 + 128);
    EXPECT_EQ (f->activeVoiceCount(), 0);
}

TEST (Sf2Voice, ExclusiveClassCutsEarlierNotesButNotItsOwnZones)
{
    Font font = singleZoneFont ({});
    // The ready-made zone is replaced by two that share a class and are panned apart, like the
    // halves of a stereo sound. Neither has a key range, so every note starts both.
    font.instruments[0].bags.clear();
    font.instruments[0].bags.push_back ({{gen (gExclusiveClass, 1), gen (gPan, -500), gen (gSampleModes, 1),
                                          gen (gReleaseVolEnv, 1200), sampleGen (0)}});
    font.instruments[0].bags.push_back ({{gen (gExclusiveClass, 1), gen (gPan, 500), gen (gSampleModes, 1),
                                          gen (gReleaseVolEnv, 1200), sampleGen (0)}});
    auto f = makeFont (font);
    ASSERT_NE (f, nullptr);
    const auto& voices = f->allVoices();
    f->noteOn (0, 42, 1.0f);
    // The second zone starts after the first within the same note and must not cut it off.
    EXPECT_EQ (f->activeVoiceCount(), 2);
    EXPECT_FALSE (voices[0].isReleasing());
    EXPECT_FALSE (voices[1].isReleasing());
    f->noteOn (0, 46, 1.0f);
    // Four, because the voices that were cut still count while they fade out.
    EXPECT_EQ (f->activeVoiceCount(), 4);
    for (int i : {0, 1})
    {
        EXPECT_TRUE (voices[(size_t)i].isReleasing());
        EXPECT_EQ (voices[(size_t)i].ampEnv.samplesUntilNext, 441); // 10 ms instead of the 2 s release
    }
    EXPECT_FALSE (voices[2].isReleasing());
    EXPECT_FALSE (voices[3].isReleasing());
}

TEST (Sf2Voice, FullPoolTakesTheMostAdvancedReleaseOrDropsTheNote)
{
    auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1), gen (gReleaseVolEnv, 0)}), 44100.0f, 2);
    ASSERT_NE (f, nullptr);
    f->noteOn (0, 60, 1.0f);
    f->noteOn (0, 62, 1.0f);
    // Both voices are held, so the note is dropped: the pool neither grows nor takes a voice from
    // a held key.
    f->noteOn (0, 64, 1.0f); // no voice free or releasing
    EXPECT_EQ (f->activeVoiceCount(), 2);
    EXPECT_EQ (f->allVoices().size(), 2u);
    f->noteOff (0, 60);
    // These 640 frames put the first release ahead of the second, which decides the slot that the
    // next note takes over.
    renderLeft (*f, 640);
    f->noteOff (0, 62);
    f->noteOn (0, 64, 1.0f);
    const auto& voices = f->allVoices();
    EXPECT_EQ (voices[0].key, 64); // the release that had run longer
    EXPECT_EQ (voices[1].key, 62);
}

TEST (Sf2Voice, ControllersChangeChannelState)
{
    auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1)}));
    ASSERT_NE (f, nullptr);
    // Registered parameter 0, data MSB 12 and LSB 50: a bend range of 12.5 semitones.
    f->channelControl (0, 101, 0);
    f->channelControl (0, 100, 0);
    f->channelControl (0, 6, 12);
    f->channelControl (0, 38, 50);
    EXPECT_FLOAT_EQ (f->channelAt (0)->bendRange, 12.5f);
    // Coarse tuning (parameter 2) by 3 semitones.
    f->channelControl (0, 100, 2);
    // Coarse tuning is centred on 64, so 67 means +3. Controller 101 is still 0 from above, so
    // only 100 had to be sent again.
    f->channelControl (0, 6, 67);
    EXPECT_FLOAT_EQ (f->channelAt (0)->tuning, 3.0f);
    // A non-registered parameter switches data entry off.
    f->channelControl (0, 99, 0);
    // If this value were still taken as coarse tuning, it would set 30 - 64 = -34 semitones.
    f->channelControl (0, 6, 30);
    EXPECT_FLOAT_EQ (f->channelAt (0)->tuning, 3.0f);
    EXPECT_FLOAT_EQ (f->channelAt (0)->bendRange, 12.5f);

    // Volume 0 gives -100 dB; raising it again restores the voice's gain.
    f->channelNoteOn (1, 60, 1.0f);
    // A reference into the pool, so the checks below see controller changes reach a voice that is
    // already sounding, with no rendering in between.
    const Sf2Voice& v = f->allVoices()[0];
    const float gain = v.noteGain;
    f->channelControl (1, 7, 0);
    EXPECT_FLOAT_EQ (f->channelAt (1)->gainDb, -100.0f);
    EXPECT_NEAR (v.noteGain, gain - 100.0f, 1e-3);
    f->channelControl (1, 7, 127);
    EXPECT_NEAR (v.noteGain, gain, 1e-3);

    // Pan hard left.
    f->channelControl (1, 10, 0);
    EXPECT_FLOAT_EQ (v.panLeft, 1.0f);
    EXPECT_FLOAT_EQ (v.panRight, 0.0f);

    // Reset controllers puts bend range and tuning back.
    f->channelControl (0, 121, 0);
    EXPECT_FLOAT_EQ (f->channelAt (0)->bendRange, 2.0f);
    EXPECT_FLOAT_EQ (f->channelAt (0)->tuning, 0.0f);

    // All notes off releases, all sound off ends quickly.
    f->channelControl (1, 123, 0);
    EXPECT_TRUE (v.isReleasing());
    // The voice on channel 1 is still releasing, so this one takes the second slot. All sound off
    // must give it the 10 ms fade, 441 samples, in place of its own release.
    f->channelNoteOn (2, 60, 1.0f);
    f->channelControl (2, 120, 0);
    EXPECT_TRUE (f->allVoices()[1].isReleasing());
    EXPECT_EQ (f->allVoices()[1].ampEnv.samplesUntilNext, 441);
}

TEST (Sf2Voice, NoteOnsForMissingPresetsOrChannelsDoNothing)
{
    auto f = makeFont (singleZoneFont ({}), 44100.0f, 8, false);
    ASSERT_NE (f, nullptr);
    // The font has a single preset, index 0, so 5 is past the end and -1 is before the start.
    f->noteOn (5, 60, 1.0f);
    f->noteOn (-1, 60, 1.0f);
    f->channelNoteOn (3, 60, 1.0f); // no channels created
    EXPECT_EQ (f->activeVoiceCount(), 0);
    f->noteOn (0, 60, 1.0f);
    EXPECT_EQ (f->activeVoiceCount(), 1);
    // Started by preset index, the voice belongs to no channel, which is marked by -1.
    EXPECT_EQ (f->allVoices()[0].channel, -1);
}

TEST (Sf2Voice, LowPassFilterDampsAboveItsCutoff)
{
    // Each level comes from a new font, so no filter state carries over. The first 2205 frames, 50
    // ms, are left out to let the filter settle.
    auto level = [] (int cutoff)
    {
        auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1), gen (gFilterFc, cutoff)}));
        f->noteOn (0, 81, 1.0f); // 882 Hz
        const auto out = renderLeft (*f, 8820);
        return rms (out, 2205, 8820);
    };
    // Cutoffs are in cents above 8.176 Hz. 13500 is close to 20 kHz and leaves the tone alone,
    // while 4800 is four octaves up, far below the 882 Hz tone.
    const double open = level (13500), closed = level (4800); // about 135 Hz
    // The open level should be about 0.488 x 0.707 / sqrt(2) = 0.244.
    EXPECT_GT (open, 0.2);
    EXPECT_LT (closed, open * 0.1);
}

TEST (Sf2Voice, OutputModesCarryTheSameSignal)
{
    auto render = [] (int mode)
    {
        auto f = makeFont (singleZoneFont ({gen (gSampleModes, 1), gen (gPan, -200)}));
        // Replaces the layout set by makeFont, before any note starts.
        f->setOutput (mode, 44100.0f, 0.0f);
        f->noteOn (0, 69, 1.0f);
        std::vector<float> out (256);
        f->render (out.data(), 128);
        std::vector<float> left (128), right (128);
        for (int i = 0; i < 128; ++i)
        {
            // Spans hold 128 left samples and then 128 right ones, while the interleaved layout
            // alternates left and right.
            left[(size_t)i] = mode == Sf2Font::stereoSpans ? out[(size_t)i] : out[2 * (size_t)i];
            right[(size_t)i] = mode == Sf2Font::stereoSpans ? out[128 + (size_t)i] : out[2 * (size_t)i + 1];
        }
        return std::make_pair (left, right);
    };
    const auto spans = render (Sf2Font::stereoSpans), interleaved = render (Sf2Font::stereoInterleaved);
    // Compared for exact equality: the mode may change only where samples are stored, not their
    // values.
    EXPECT_EQ (spans.first, interleaved.first);
    EXPECT_EQ (spans.second, interleaved.second);
    // Pan -0.2: left louder than right by sqrt(0.7 / 0.3).
    EXPECT_NEAR (rms (spans.first, 0, 128) / rms (spans.second, 0, 128), std::sqrt (0.7 / 0.3), 1e-3);
}

TEST (Sf2Voice, VibratoLfoSwingsThePitchAfterItsDelay)
{
    // 8.176 Hz vibrato of 50 cents; measure the pitch over windows of a quarter of its cycle.
    auto spread = [] (int delayTimecents, double from, double to)
    {
        // Generator 24 is the vibrato frequency, where 0 means 8.176 Hz, and 23 is its delay in
        // timecents.
        auto f = makeFont (
            singleZoneFont ({gen (gSampleModes, 1), gen (gVibLfoToPitch, 50), gen (24, 0), gen (23, delayTimecents)}));
        f->noteOn (0, 69, 1.0f);
        const auto out = renderLeft (*f, (int)(to * 44100));
        double lo = 1e9, hi = 0;
        // 1378 frames are about 31 ms of a 122 ms cycle. A much longer window would average the
        // swing away.
        const size_t window = 44100 / 32;
        for (size_t a = (size_t)(from * 44100); a + window <= out.size(); a += window)
        {
            const std::vector<float> part (out.begin() + (std::ptrdiff_t)a,
                                           out.begin() + (std::ptrdiff_t) (a + window));
            const double hz = frequency (part, 44100.0, 0);
            lo = std::min (lo, hz);
            hi = std::max (hi, hz);
        }
        // Distance in cents from the lowest to the highest window. The full swing is 100, but
        // averaging within each window makes the measured value smaller.
        return 1200.0 * std::log2 (hi / lo);
    };
    // -12000 timecents is about 1 ms. The other two calls use a delay of 1 s and measure on either
    // side of it, ending at 0.9 s and starting at 1.1 s.
    EXPECT_GT (spread (-12000, 0.0, 1.0), 40.0); // no delay: swings most of +-50 cents
    EXPECT_LT (spread (0, 0.0, 0.9), 3.0);       // a 1 s delay: steady before it
    EXPECT_GT (spread (0, 1.1, 2.0), 40.0);
}
