// Note starts, releases and the MIDI of the voice engine, from scripted analysis frames.

#include "voice/VoiceEngineTestSupport.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

using namespace voiceengine;

namespace
{
    // Both limits are strict. Each case keeps one value well clear of its limit and puts the other
    // on it or just above, so a failure shows which limit moved. Thirty frames far exceed the
    // onset window, so a missing note is not merely late.
    TEST (VoiceEngineNotes, ExactlyAtTheGateOrAtTheSensitivityStartsNothing)
    {
        struct Case
        {
            float confidence, peak;
            bool starts;
        };
        // The test does not set these limits on the engine, so they have to match the values a new
        // Rig runs with.
        const float gate = 0.126f, sens = 0.45f;
        for (const auto& c : {Case{0.9f, gate, false}, Case{sens, 0.4f, false}, Case{0.9f, gate + 0.001f, true},
                              Case{sens + 0.01f, 0.4f, true}})
        {
            Rig rig;
            rig.feed (sung (60.0f, c.confidence, c.peak), 30);
            EXPECT_EQ (rig.count (&Sent::isNoteOn) > 0, c.starts) << c.confidence << " / " << c.peak;
            if (c.starts)
            {
                EXPECT_EQ (rig.engine.getHeldNote(), 60);
                for (const auto& s : rig.sent)
                    EXPECT_EQ (s.status & 0x0F, 0x0F) << "every voice message by default is on channel 16";
            }
        }
    }

    // Frame indexes count from zero, so a window of n frames puts the note-on at index n - 1: 16
    // frames for Melody give index 15.
    TEST (VoiceEngineNotes, OnsetWindowsAndTheFramesANoteWaitsFor)
    {
        struct Case
        {
            int mode, window, firstNoteFrame;
        };
        // At 5.8 ms: Instant 6 ms -> 1, raised to 3; Smooth 46 -> 8; Melody 93 -> 16; Staccato 14
        // -> 2, raised to 3. A 15 ms velocity look-ahead needs 3 frames outside Staccato.
        for (const auto& c : {Case{0, 3, 2}, Case{1, 8, 7}, Case{2, 16, 15}, Case{3, 3, 2}})
        {
            Rig rig;
            rig.engine.noteEntryMode.exchange (c.mode);
            EXPECT_EQ (rig.engine.onsetWindowFrames(), c.window) << "mode " << c.mode;
            rig.feed (sung (62.0f), 40);
            EXPECT_EQ (rig.firstFrame ([] (const Sent& s) { return s.isNoteOn(); }), c.firstNoteFrame) << "mode " << c.mode;
        }
        Rig slow;
        // 40 / 5.8 = 6.9 rounds to 7. A note waits for the longer of its onset window and the
        // look-ahead, so it starts at index 6 instead of 2.
        slow.engine.velLookaheadMs.exchange (40.0f); // 7 frames beat the Instant window
        slow.feed (sung (62.0f), 20);
        EXPECT_EQ (slow.firstFrame ([] (const Sent& s) { return s.isNoteOn(); }), 6);
        Rig staccato;
        staccato.engine.noteEntryMode.exchange (3);
        staccato.engine.velLookaheadMs.exchange (40.0f); // Staccato does not wait for it
        staccato.feed (sung (62.0f), 20);
        EXPECT_EQ (staccato.firstFrame ([] (const Sent& s) { return s.isNoteOn(); }), 2);
    }

    TEST (VoiceEngineNotes, FirstUnpitchedNoteSoundsAtFortyEightPlusTheTransposition)
    {
        struct Case
        {
            int octave, semitone, note;
        };
        // Both shifts are added to the base note: one octave gives 48 + 12 = 60, three semitones
        // down give 48 - 3 = 45.
        for (const auto& c : {Case{0, 0, 48}, Case{1, 0, 60}, Case{0, -3, 45}})
        {
            Rig rig;
            rig.engine.octaveShift.exchange (c.octave);
            rig.engine.semitoneShift.exchange (c.semitone);
            rig.feed (noise(), 2);
            const auto* on = rig.last (&Sent::isNoteOn);
            ASSERT_NE (on, nullptr);
            EXPECT_EQ (on->data1, c.note);
            EXPECT_EQ (on->frame, 1) << "the second noisy frame starts it";
            EXPECT_TRUE (rig.engine.getNoteState().noiseNote);
        }
    }

    // The two waits run side by side. With the 100 ms guard the next note comes 19 frames after
    // the note-off, where 7 and 17 in a row would already take 24.
    TEST (VoiceEngineNotes, AfterATimedReleaseOnsetsWaitForTheHoldoffAndTheRetriggerGuard)
    {
        struct Case
        {
            int guardMs, framesToNextNote;
        };
        // The release hold-off is trunc(45 / 5.8) = 7 frames; the guard counts down with it, in
        // frames of the hop the pitch correction last saw (5.8 ms here): 40 ms -> 7, 100 ms -> 17.
        for (const auto& c : {Case{40, 10}, Case{100, 19}})
        {
            Rig rig;
            // Pitch correction is turned on because the guard is converted to frames with the hop
            // it last saw.
            rig.engine.autoTuneAmount.exchange (1.0f);
            rig.engine.retrigGuardMs.exchange (c.guardMs);
            rig.feed (sung (60.0f), 10);
            const int releaseStart = rig.frame;
            // Silence is fed one frame at a time so that the loop stops right on the note-off;
            // more frames would count the guard down before it is read. The limit of 20 frames
            // ends the loop if no note-off comes.
            while (rig.engine.getHeldNote() >= 0 && rig.frame < releaseStart + 20)
                rig.feed (silence());
            const int off = rig.firstFrame ([] (const Sent& s) { return s.isNoteOff(); });
            ASSERT_EQ (off, releaseStart + 5) << "30 ms of release at 5.8 ms hops: the sixth frame";
            EXPECT_EQ (rig.engine.getNoteState().retrigGuardFrames, std::lround (c.guardMs / 5.8));
            rig.feed (sung (64.0f), 30);
            const int on = rig.firstFrame ([] (const Sent& s) { return s.isNoteOn(); }, off + 1);
            EXPECT_EQ (on - off, c.framesToNextNote) << c.guardMs << " ms guard";
        }
    }

    TEST (VoiceEngineNotes, ReleaseTimeIsAtLeastTenMilliseconds)
    {
        struct Case
        {
            float releaseMs;
            int frames; // frames of silence until the note-off, counting the one that sends it
        };
        // The note-off comes on the first frame at which the silence reaches the release time: 2
        // frames are 11.6 ms, 4 are 23.2 and 6 are 34.8. Without the lower limit a setting of 5 ms
        // would end after one frame of 5.8 ms.
        for (const auto& c : {Case{5.0f, 2}, Case{10.0f, 2}, Case{20.0f, 4}, Case{30.0f, 6}})
        {
            Rig rig;
            rig.engine.releaseMs.exchange (c.releaseMs);
            rig.feed (sung (60.0f), 6);
            const int from = rig.frame;
            rig.feed (silence(), 8);
            EXPECT_EQ (rig.firstFrame ([] (const Sent& s) { return s.isNoteOff(); }) - from + 1, c.frames) << c.releaseMs;
            // The bend goes back to the centre with the note-off.
            EXPECT_EQ (rig.last (&Sent::isBend)->bendValue(), 8192);
        }
    }

    TEST (VoiceEngineNotes, ScaleTargets)
    {
        VoiceEngine engine;
        struct Case
        {
            int mask, root;
            double x;
            int snapped;
        };
        // Bit n stands for the note n semitones above the root. With root 2, note 61 lies 11 above
        // a root and bit 11 is set, so it stays; with root 0 it needs bit 1, which is clear, and
        // the tie between 60 and 62 goes to the lower note.
        const int major = 0xAB5; // C D E F G A B
        for (const auto& c : {Case{0, 0, 60.6, 61}, Case{0, 0, 60.4, 60}, Case{major, 0, 61.2, 62},
                              Case{major, 0, 60.9, 60}, Case{major, 2, 61.0, 61}, Case{major, 0, 61.0, 60}})
        {
            engine.tuneScaleMask.exchange ((std::uint16_t)c.mask);
            engine.scaleRoot.exchange (c.root);
            EXPECT_EQ (engine.snapToScale (c.x), c.snapped) << c.mask << " " << c.x;
        }
        // Mask 0: the nearest target is plain rounding too, with no hysteresis.
        engine.tuneScaleMask.exchange (0);
        EXPECT_EQ (engine.nearestTuneTarget (60.4), 60);
        EXPECT_EQ (engine.nearestTuneTarget (60.6), 61);
        // With a scale the last target is kept until another is clearly nearer.
        engine.tuneScaleMask.exchange ((std::uint16_t)major);
        engine.scaleRoot.exchange (0);
        // These three calls depend on their order, because the engine remembers its last target.
        // At 63.05 the distances to 62 and 64 are 1.05 and 0.95, too close to leave 62; at 63.3
        // they are 1.3 and 0.7, and the target moves.
        EXPECT_EQ (engine.nearestTuneTarget (62.9), 62);
        EXPECT_EQ (engine.nearestTuneTarget (63.05), 62) << "0.05 past the middle stays";
        EXPECT_EQ (engine.nearestTuneTarget (63.3), 64);

        struct Weight
        {
            float flex;
            double e, w;
        };
        // With flex 0.5 the weight has fallen to one half at 0.45; with flex 0 even 0.5 keeps the
        // full weight.
        for (const auto& c : {Weight{0.5f, 0.2, 1.0}, Weight{0.5f, 0.6, 0.0}, Weight{0.5f, 0.45, 0.5}, Weight{0.0f, 0.5, 1.0}})
        {
            engine.flexAmount.exchange (c.flex);
            EXPECT_NEAR (engine.tuneWeight (c.e), c.w, 1e-9) << c.flex << " " << c.e;
        }
    }

    TEST (VoiceEngineNotes, MutedNotesStillSendTheSlewedBendAndTheCentre)
    {
        Rig rig;
        rig.engine.notesMuted.exchange (true);
        rig.feed (sung (60.0f), 6);
        EXPECT_EQ (rig.engine.getHeldNote(), 60) << "the note is tracked";
        rig.feed (sung (61.0f), 6);
        rig.feed (silence(), 8);
        EXPECT_EQ (rig.count (&Sent::isNoteOn), 0);
        EXPECT_EQ (rig.count (&Sent::isNoteOff), 0);
        // One bend follows the voice towards 61 and another returns to the centre on the release,
        // hence at least two.
        EXPECT_GE (rig.count (&Sent::isBend), 2);
        EXPECT_EQ (rig.last (&Sent::isBend)->bendValue(), 8192);
        EXPECT_EQ (rig.engine.getHeldNote(), -1);
    }

    TEST (VoiceEngineNotes, VelocityFromLoudnessAttackSpeedOrTheirMean)
    {
        struct Case
        {
            int source, velocity;
        };
        // rms 0.1 is -20 dB: (-20 + 34) / 26 = 0.538 of the level span -> 79. Three frames after
        // silence the attack took 4 frames, 23.2 ms: 1 - ln (23.2 / 12) / ln (150 / 12) = 0.739
        // -> 100; their mean 0.639 -> 90.
        for (const auto& c : {Case{0, 79}, Case{1, 100}, Case{2, 90}})
        {
            Rig rig;
            rig.engine.velSource.exchange (c.source);
            // The attack time is counted from this silence. The three loud frames after it just
            // fill the Instant window, and the loudness comes from their rms of 0.1, not from the
            // peak of 0.5.
            rig.feed (silence(), 4);
            rig.feed (sung (60.0f, 0.9f, 0.5f, 0.1f), 3);
            const auto* on = rig.last (&Sent::isNoteOn);
            ASSERT_NE (on, nullptr) << c.source;
            EXPECT_EQ (on->data2, c.velocity) << "source " << c.source;
        }
    }

    TEST (VoiceEngineNotes, LevelMappings)
    {
        VoiceEngine engine;
        EXPECT_FLOAT_EQ (engine.levelToUnit (0.0f), 0.0f);
        // The span runs from -34 to -8 dB and 0.1 is -20 dB, hence 14 / 26. Silence and full scale
        // lie outside the span and are clamped to 0 and 1.
        EXPECT_NEAR (engine.levelToUnit (0.1f), 14.0f / 26.0f, 1e-6);
        EXPECT_FLOAT_EQ (engine.levelToUnit (1.0f), 1.0f);
        EXPECT_NEAR (engine.levelToUnitFixed (std::pow (10.0f, -32.0f / 20.0f)), 0.5f, 1e-5);
        engine.noiseMode.exchange (1);
        EXPECT_NEAR (engine.levelToUnitFixed (std::pow (10.0f, -25.0f / 20.0f)), 0.5f, 1e-5);
        EXPECT_FLOAT_EQ (VoiceEngine::unvoicedWeight (0.8f, 0.3f), 0.8f);
        EXPECT_FLOAT_EQ (VoiceEngine::unvoicedWeight (0.8f, 0.9f), 0.2f);
    }

    TEST (VoiceEngineNotes, AFrameAllocatesNothing)
    {
        Rig rig;
        // Messages are appended to this list while the guard is counting, so a list that had to
        // grow would be charged to the engine.
        rig.sent.reserve (100000);
        // Every route and the trigger detector run too.
        for (auto* on : {&rig.engine.jawRouteOn, &rig.engine.tongueRouteOn, &rig.engine.noiseRouteOn, &rig.engine.pitchRouteOn,
                         &rig.engine.growlRouteOn, &rig.engine.resoRouteOn, &rig.engine.bendRouteOn, &rig.engine.clipRouteOn,
                         &rig.engine.punchRouteOn, &rig.engine.cc14bit, &rig.engine.triggersActive})
            on->exchange (1);
        rig.engine.routeReleaseMs[0].exchange (50);
        VoiceTriggerEntry armed;
        armed.armed = true;
        rig.engine.triggerTable.publish (&armed, 1);
        long allocations = 0;
        auto frame = sung (60.0f);
        for (int i = 0; i < 2000; ++i)
        {
            frame.midiNote = 60.0f + 3.0f * (float)std::sin (i * 0.05);
            // Loud stretches of 250 frames alternate with 50 silent ones, so note starts and
            // releases both run under the guard, with seven loud stretches in 2000 frames.
            frame.peak = (i % 300) < 250 ? 0.4f : 0.0f;
            testenv::ScopedAllocationGuard guard;
            rig.engine.processFrame (frame);
            allocations += guard.allocations();
        }
        EXPECT_EQ (allocations, 0);
        // An idle engine would allocate nothing either, so the note count shows that the frames
        // really did start notes.
        EXPECT_GT (rig.count (&Sent::isNoteOn), 3);
    }
} // namespace
