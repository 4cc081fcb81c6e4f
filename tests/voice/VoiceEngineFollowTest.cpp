// A held voice note following the sung pitch: leaps, bends, plain-note switches, Staccato, quiet
// frames, feedback and implausible frames.

#include "voice/VoiceEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace voiceengine;

namespace
{
    // A note started at 60 in Instant mode (three frames), then some frames at 60.
    void startAt60 (Rig& rig, int extraFrames = 2)
    {
        // The Instant window is three frames, so the note-on falls on the third one; the extra
        // frames let the note settle before the pitch moves.
        rig.feed (sung (60.0f), 3 + extraFrames);
        ASSERT_EQ (rig.engine.getHeldNote(), 60);
    }

    // The split interval itself still belongs to the held note: 12 semitones either way are bent,
    // 13 end the note and start another.
    TEST (VoiceEngineFollow, LeapOfExactlyTheSplitIntervalBendsOneMoreSplits)
    {
        struct Case
        {
            float to;
            bool splits;
        };
        for (const auto& c : {Case{72.0f, false}, Case{73.0f, true}, Case{48.0f, false}, Case{47.0f, true}})
        {
            Rig rig;
            rig.engine.splitInterval.exchange (12.0f);
            startAt60 (rig);
            const int from = rig.frame;
            rig.feed (sung (c.to), 2); // the leap is confirmed on its second frame
            const int offs = rig.count (&Sent::isNoteOff, from);
            EXPECT_EQ (offs, c.splits ? 1 : 0) << c.to;
            if (c.splits)
            {
                // The confirming frame ends the old note and already counts as the first of the
                // new onset, so three more frames are enough to fill the Instant window.
                EXPECT_EQ (rig.engine.getHeldNote(), -1);
                EXPECT_EQ (rig.engine.getNoteState().onsetFrames, 1) << "a fresh onset";
                rig.feed (sung (c.to), 3);
                EXPECT_EQ (rig.last (&Sent::isNoteOn)->data1, (int)c.to);
            }
            else
            {
                rig.feed (sung (c.to), 10);
                EXPECT_EQ (rig.engine.getHeldNote(), 60);
                // With a bend range of 48 semitones, 12 up are 12 / 48 * 8192 = 2048 steps, so 72
                // expects 10240 and 48 expects 6144.
                const int expected = (int)std::lround ((c.to - 60.0) / 48.0 * 8192.0) + 8192;
                EXPECT_EQ (rig.last (&Sent::isBend)->bendValue(), expected) << "the bend reaches the sung pitch";
            }
        }
    }

    // Nine tenths of a range of 10 is 9 semitones: from 60, a sung 69 is still bent, while 69.05
    // asks for 9.05 and ends the note.
    TEST (VoiceEngineFollow, BendUpToNineTenthsOfTheRangeIsSentBeyondItTheNoteEnds)
    {
        struct Case
        {
            float to;
            bool ends;
        };
        for (const auto& c : {Case{69.0f, false}, Case{69.05f, true}})
        {
            Rig rig;
            rig.begin (10.0); // a synth bending 10 semitones: 9 is the most a note bends
            startAt60 (rig);
            rig.feed (sung (c.to), 2); // confirmed on the second frame
            if (c.ends)
            {
                EXPECT_EQ (rig.count (&Sent::isNoteOff), 1);
                EXPECT_TRUE (rig.engine.getNoteState().renotePending);
                // The next note starts from a new onset and is logged as a continuation.
                rig.feed (sung (c.to), 4);
                EXPECT_EQ (rig.engine.getHeldNote(), 69);
                const auto& log = rig.engine.display;
                // The log is a ring of 64 entries and its newest entry sits one behind the
                // counter: counter 1 gives slot 0, and counter 65 gives slot 0 again.
                const auto entry = (log.eventCounter.load() - 1) % 64;
                EXPECT_EQ (log.eventLog[entry].kind.load(), 2);
            }
            else
            {
                rig.feed (sung (c.to), 10);
                EXPECT_EQ (rig.count (&Sent::isNoteOff), 0);
                EXPECT_EQ (rig.last (&Sent::isBend)->bendValue(), (int)std::lround (0.9 * 8192) + 8192);
            }
        }
    }

    // Policy 1 is the plain-note setting, but Staccato behaves alike under both policies: it bends
    // during the preview, then neither bends nor switches.
    TEST (VoiceEngineFollow, StaccatoBendsOnlyInItsPreviewAndNeverSwitches)
    {
        for (const int policy : {0, 1})
        {
            Rig rig;
            rig.engine.noteEntryMode.exchange (3);
            rig.engine.bendPolicy.exchange (policy);
            rig.engine.attackHoldMs.exchange (30); // preview: 30 ms, about 5 frames
            rig.feed (sung (60.0f), 3);
            ASSERT_EQ (rig.engine.getHeldNote(), 60);
            rig.feed (sung (60.8f), 3);
            // The note starts on frame 2 and the frames at 60.8 fed so far are 3 to 5, so this is
            // frame 9. The preview of about 5 frames is over by then, and any bend from here on
            // would break the freeze.
            const int afterPreview = rig.frame + 3;
            rig.feed (sung (60.8f), 3);
            rig.feed (sung (62.0f), 30); // a whole tone away: plain notes would switch
            EXPECT_EQ (rig.count (&Sent::isNoteOn), 1) << "policy " << policy;
            EXPECT_EQ (rig.count (&Sent::isNoteOff), 0) << "policy " << policy;
            EXPECT_EQ (rig.count (&Sent::isBend, afterPreview), 0) << "the preview bend stays frozen";
            EXPECT_GT (rig.last (&Sent::isBend)->bendValue(), 8192) << "the preview bent toward 60.8";
        }
    }

    // A switch needs a second qualifying frame and a note that is old enough. With no settling
    // frames the first 62 is frame 3 and the switch comes on frame 7; after six settling frames
    // the age is reached already, and the second 62, frame 10, switches.
    TEST (VoiceEngineFollow, PlainNotesSwitchOnTheSecondQualifyingFrameAndNotBeforeFourFrames)
    {
        struct Case
        {
            bool legato;
            int settleFrames; // frames at 60 after the start
            int switchAfter;  // frames at 62 before the switch frame
        };
        for (const auto& c : {Case{true, 0, 4}, Case{true, 6, 1}, Case{false, 6, 1}})
        {
            Rig rig;
            rig.engine.bendPolicy.exchange (1);
            rig.engine.renoteLegato.exchange (c.legato ? 1 : 0);
            rig.feed (sung (60.0f), 3 + c.settleFrames);
            ASSERT_EQ (rig.engine.getHeldNote(), 60);
            const int from = rig.frame;
            rig.feed (sung (62.0f), 12);
            const int switched = rig.firstFrame ([] (const Sent& s) { return s.isNoteOff(); }, from);
            EXPECT_EQ (switched - from, c.switchAfter) << (c.legato ? "legato" : "detached") << " " << c.settleFrames;
            if (c.legato)
            {
                // The new note sounds before the old one ends.
                const auto on = std::find_if (rig.sent.begin(), rig.sent.end(),
                                              [&] (const Sent& s) { return s.frame >= from && s.isNoteOn(); });
                const auto off = std::find_if (rig.sent.begin(), rig.sent.end(),
                                               [&] (const Sent& s) { return s.frame >= from && s.isNoteOff(); });
                // Frame numbers cannot order two messages of the same frame, so positions in the
                // sent list are compared. This check has to come before the iterator is
                // dereferenced.
                ASSERT_NE (on, rig.sent.end());
                EXPECT_LT (on - rig.sent.begin(), off - rig.sent.begin());
                EXPECT_EQ (on->data1, 62);
                EXPECT_EQ (rig.engine.getHeldNote(), 62);
            }
            else
            {
                // Detached, the pitch at 62 has to pass a whole onset again; the ten frames left
                // after the switch are ample for the three of the Instant window.
                EXPECT_TRUE (rig.count (&Sent::isNoteOn, switched) == 1) << "a new onset starts the next note";
                EXPECT_EQ (rig.engine.getHeldNote(), 62);
            }
            for (const auto& s : rig.sent)
            {
                if (s.isBend())
                {
                    EXPECT_EQ (s.bendValue(), 8192) << "plain notes never bend";
                }
            }
        }
    }

    TEST (VoiceEngineFollow, GridSwitchesFallOnFreeClockBeatsWhileTheHostIsStopped)
    {
        struct Case
        {
            double bpm;
        };
        for (const auto& c : {Case{120.0}, Case{90.0}, Case{5.0}})
        {
            Rig rig;
            rig.engine.bendPolicy.exchange (1);
            rig.engine.renoteStepBeats.exchange (1.0);
            rig.engine.hostBpm.store (c.bpm);
            rig.engine.hostPlaying.store (false);
            rig.feed (sung (60.0f), 3);
            const int from = rig.frame;
            // 800 frames cover the slowest case, which needs 518 to reach beat 1.
            rig.feed (sung (62.0f), 800);
            // The free clock moves 5.8 ms of beats at the tempo (never below 20 BPM) per frame; the
            // switch comes with the frame whose position crosses beat 1.
            const double perFrame = 5.8 * 0.001 * std::max (c.bpm, 20.0) / 60.0;
            // The model clock starts at zero on the first frame after the note-on and advances
            // before it is tested. At 120 BPM a frame is 0.0116 beats, so beat 1 is crossed at
            // index 86; 5 BPM is raised to 20 and crosses at index 517.
            int crossing = 0;
            double clock = 0.0;
            for (int i = 0; i < 800; ++i)
            {
                clock += perFrame;
                if (std::floor (clock) >= 1.0)
                {
                    crossing = i;
                    break;
                }
            }
            const int switched = rig.firstFrame ([] (const Sent& s) { return s.isNoteOn(); }, from);
            EXPECT_EQ (switched - from, crossing) << c.bpm << " BPM";
        }
        // While the host plays, its position is the clock.
        Rig hosted;
        hosted.engine.bendPolicy.exchange (1);
        hosted.engine.renoteStepBeats.exchange (1.0);
        hosted.engine.hostPlaying.store (true);
        hosted.engine.hostPpq.store (3.5);
        hosted.feed (sung (60.0f), 3);
        const int from = hosted.frame;
        // Twenty frames are far more than a plain note needs to qualify, so it is the beat grid
        // that holds the switch back.
        hosted.feed (sung (62.0f), 20);
        EXPECT_EQ (hosted.count (&Sent::isNoteOn, from), 0) << "still in beat 3";
        hosted.engine.hostPpq.store (4.01);
        hosted.feed (sung (62.0f), 1);
        EXPECT_EQ (hosted.count (&Sent::isNoteOn, from), 1);
    }

    TEST (VoiceEngineFollow, AQuietFrameKeepsTheBendAndNeverSwitches)
    {
        for (const int policy : {0, 1})
        {
            Rig rig;
            rig.engine.bendPolicy.exchange (policy);
            // Six extra frames take the note past the minimum age for a switch, so under policy 1
            // only the quietness of the later frames can prevent one.
            startAt60 (rig, 6);
            rig.feed (sung (60.5f), 4);
            const auto bendBefore = rig.engine.getNoteState().bendOffset;
            const int from = rig.frame;
            // Above the sustain gate, below 1.6 x of it: quiet.
            rig.feed (sung (62.0f, 0.9f, 0.07f, 0.05f), 10);
            EXPECT_EQ (rig.count (&Sent::isNoteOn, from), 0) << policy;
            EXPECT_EQ (rig.count (&Sent::isNoteOff, from), 0) << policy;
            EXPECT_EQ (rig.count (&Sent::isBend, from), 0) << policy;
            EXPECT_DOUBLE_EQ (rig.engine.getNoteState().bendOffset, bendBefore);
        }
    }

    TEST (VoiceEngineFollow, FeedbackLikeToneIsSuspectedUntilTheNextRun)
    {
        Rig rig;
        startAt60 (rig);
        rig.feed (sung (60.0f, 0.97f), 170); // 900 ms at 5.8 ms: 155 frames
        EXPECT_TRUE (rig.engine.feedbackSuspected.load());
        for (int i = 0; i < 200; ++i)
            rig.feed (sung (60.0f + 0.4f * (float)std::sin (i * 0.2), 0.8f));
        EXPECT_TRUE (rig.engine.feedbackSuspected.load()) << "only a new run clears it";
        rig.begin();
        EXPECT_FALSE (rig.engine.feedbackSuspected.load());

        Rig singer;
        startAt60 (singer);
        // The confidence is as high as in the feedback case and 400 frames last about 2.3 s, well
        // over the 900 ms. Only the movement of 0.3 semitones either way tells the two apart.
        for (int i = 0; i < 400; ++i)
            singer.feed (sung (60.0f + 0.3f * (float)std::sin (i * 0.2), 0.97f));
        EXPECT_FALSE (singer.engine.feedbackSuspected.load()) << "a living voice moves";
    }

    TEST (VoiceEngineFollow, ImplausibleFramesAndVibratoKeepOneNote)
    {
        Rig rig;
        startAt60 (rig);
        for (int i = 0; i < 300; ++i)
        {
            // Vibrato of 2.5 semitones either way, 6 Hz, with bursts of wild low-confidence frames.
            auto f = sung (60.0f + 2.5f * (float)std::sin (2.0 * 3.14159265 * 6.0 * i * 0.0058));
            // Four of every 40 frames jump to 75. Their confidence of 0.5 is above the 0.45 a note
            // start has to exceed, so that limit alone would not reject them.
            if (i % 40 >= 30 && i % 40 < 34)
                f = sung (75.0f, 0.5f);
            rig.feed (f);
        }
        EXPECT_EQ (rig.count (&Sent::isNoteOn), 1);
        EXPECT_EQ (rig.count (&Sent::isNoteOff), 0);
        EXPECT_EQ (rig.engine.getHeldNote(), 60);
        int widest = 8192;
        for (const auto& s : rig.sent)
            if (s.isBend())
                widest = std::max (widest, s.bendValue());
        // The vibrato peaks at 2.5 / 48 * 8192, about 427 steps, which lies between the 300 asked
        // for here and the 512 allowed below. Following a frame at 75 all the way would take 2560.
        EXPECT_GT (widest, 8192 + 300) << "the vibrato is bent";
        EXPECT_LT (widest, (int)std::lround (3.0 / 48.0 * 8192) + 8192) << "the wild frames are not";
    }
} // namespace
