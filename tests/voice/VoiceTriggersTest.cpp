// Percussion triggers: scripted hits into processFrame, the notes they fire on channel 16, the
// verdicts and the records the panel and the audio callback read.

#include "voice/VoiceEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace voiceengine;

namespace
{
    // A band shape with its energy low (kick-like) or high (hat-like).
    std::array<float, 16> shape (bool low)
    {
        std::array<float, 16> b{};
        for (size_t k = 0; k < 16; ++k)
            b[k] = low ? (k < 4 ? 1.0f : 0.05f) : (k >= 12 ? 1.0f : 0.05f);
        return b;
    }

    PitchTracker::Frame hitFrame (float peak, const std::array<float, 16>& bands, float confidence = 0.1f)
    {
        auto f = sung (0.0f, confidence, peak, peak * 0.5f);
        f.bands = bands;
        f.bandsValid = true;
        f.brightness = 0.5f;
        return f;
    }

    struct TriggerRig : Rig
    {
        TriggerRig() { engine.triggersActive.exchange (1); }

        // An armed entry without takes, matched on its band shape; published with the next frames.
        VoiceTriggerEntry& arm (int index, bool low, int noteNumber)
        {
            auto& e = table[(size_t)index];
            e = VoiceTriggerEntry{};
            e.defaultShape = shape (low);
            e.note = noteNumber;
            e.armed = true;
            entries = std::max (entries, index + 1);
            dirty = true;
            return e;
        }

        void feed (const PitchTracker::Frame& f, int count = 1)
        {
            if (dirty)
                engine.triggerTable.publish (table.data(), entries);
            dirty = false;
            Rig::feed (f, count);
        }

        std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries> table{};
        int entries = 0;
        bool dirty = false;

        // A hit of `frames` loud frames followed by quiet.
        void hit (float peak, const std::array<float, 16>& bands, int frames = 3, float confidence = 0.1f)
        {
            feed (hitFrame (peak, bands, confidence), frames);
        }
        void quiet (int frames) { feed (hitFrame (0.001f, shape (true)), frames); }

        int verdict() const { return (int)engine.triggerRecords.decision[5].load(); }
        bool noteOnFor (int noteNumber) const
        {
            for (const auto& s : sent)
                if (s.isNoteOn() && s.data1 == noteNumber)
                    return true;
            return false;
        }
    };
} // namespace

TEST (VoiceTriggers, MatchingHitFiresItsNoteForSevenFrames)
{
    TriggerRig rig;
    rig.arm (0, true, 36);
    rig.hit (0.5f, shape (true), 3);
    ASSERT_EQ (rig.verdict(), (int)TriggerVerdict::fire);
    const int on = rig.firstFrame ([] (const Sent& s) { return s.isNoteOn() && s.data1 == 36; });
    ASSERT_EQ (on, 2) << "trigWait 2: decided on the second frame after the opening one";
    EXPECT_EQ (rig.sent[0].status, 0x9F);
    EXPECT_EQ (rig.sent[0].data2, 127) << "-6 dB is above the loud level";
    rig.quiet (10);
    const int off = rig.firstFrame ([] (const Sent& s) { return s.isNoteOff() && s.data1 == 36; });
    EXPECT_EQ (off - on, 6) << "the countdown of 7 runs down in the firing frame too";
    EXPECT_EQ (rig.engine.triggerRecords.fireCounter.load(), 1u);
    EXPECT_EQ (rig.engine.triggerRecords.lastFired.load(), 0);
    // The audio callback's hit record.
    EXPECT_EQ (rig.engine.triggerEventCounter.load(), 1u);
    EXPECT_EQ (rig.engine.triggerPadIndex.load(), 0);
    EXPECT_EQ (rig.engine.triggerVelocity.load(), 127);
    EXPECT_FALSE (rig.engine.getTriggerState().hitOpen) << "three quiet frames close the hit";
}

TEST (VoiceTriggers, VerdictsThatFireNothing)
{
    struct Case
    {
        const char* what;
        int armed; // 0 none, 1 one low entry, 2 two low entries
        float peak, confidence;
        bool hatShape;
        TriggerVerdict expected;
    };
    const Case cases[] = {
        {"no armed entry", 0, 0.5f, 0.1f, false, TriggerVerdict::noEntry},
        {"below the similarity floor", 1, 0.5f, 0.1f, true, TriggerVerdict::belowFloor},
        {"two entries alike", 2, 0.5f, 0.1f, false, TriggerVerdict::ambiguous},
        {"a sung tone", 1, 0.5f, 0.85f, false, TriggerVerdict::sungTone},
        {"too quiet", 1, 0.021f, 0.1f, false, TriggerVerdict::tooQuiet},
    };
    for (const auto& c : cases)
    {
        TriggerRig rig;
        if (c.armed >= 1)
            rig.arm (0, true, 36).quietMarginDb = c.peak < 0.05f ? 0.0f : 20.0f; // -33.6 dB under -30
        if (c.armed >= 2)
            rig.arm (1, true, 38);
        rig.hit (c.peak, shape (!c.hatShape), 3, c.confidence);
        rig.quiet (4);
        EXPECT_EQ (rig.engine.triggerRecords.decisionCounter.load(), 2u) << c.what;
        EXPECT_EQ (rig.verdict(), (int)c.expected) << c.what;
        EXPECT_EQ (rig.count (&Sent::isNoteOn), 0) << c.what;
        EXPECT_EQ (rig.engine.triggerRecords.fireCounter.load(), 0u) << c.what;
    }
    // With no armed entry the opening threshold is 0.1: a 0.09 peak opens no hit at all.
    TriggerRig rig;
    rig.hit (0.09f, shape (true), 3);
    EXPECT_FALSE (rig.engine.getTriggerState().hitOpen);
}

// Two entries alike in band shape, the hit's brightness 0.5: an entry whose brightness window
// leaves the hit out neither wins it nor makes it ambiguous for the one whose window holds it;
// with both windows holding it (or neither) the two stay alike and nothing fires.
TEST (VoiceTriggers, OnlyEntriesWhoseWindowsHoldTheHitCompete)
{
    struct Case
    {
        const char* what;
        float firstMax, secondMin;
        TriggerVerdict expected;
        bool secondFires;
    };
    const Case cases[] = {
        {"only the second's window holds it", 0.2f, 0.4f, TriggerVerdict::fire, true},
        {"both windows hold it", 1.0f, 0.0f, TriggerVerdict::ambiguous, false},
        {"neither window holds it", 0.2f, 0.7f, TriggerVerdict::ambiguous, false},
    };
    for (const auto& c : cases)
    {
        TriggerRig rig;
        rig.arm (0, true, 36).brightnessMax = c.firstMax; // within the margin of 0.08 or not
        rig.arm (1, true, 38).brightnessMin = c.secondMin;
        rig.hit (0.5f, shape (true), 3);
        rig.quiet (4);
        EXPECT_EQ (rig.verdict(), (int)c.expected) << c.what;
        EXPECT_EQ (rig.noteOnFor (38), c.secondFires) << c.what;
        EXPECT_FALSE (rig.noteOnFor (36)) << c.what;
    }
}

TEST (VoiceTriggers, TheBestOfTwoFiresAndVelocityFollowsTheLevel)
{
    TriggerRig rig;
    rig.arm (0, true, 36);
    rig.arm (1, false, 42);
    rig.hit (0.05f, shape (false), 3); // -26 dB: t = (−26 + 6 + 30) / 24
    rig.quiet (4);
    ASSERT_TRUE (rig.noteOnFor (42));
    EXPECT_FALSE (rig.noteOnFor (36));
    ASSERT_NE (rig.last (&Sent::isNoteOn), nullptr);
    EXPECT_EQ (rig.last (&Sent::isNoteOn)->data2, 67);
    EXPECT_EQ (rig.engine.triggerRecords.lastFired.load(), 1);
}

TEST (VoiceTriggers, WaitSettingsCooldownAndHoldoff)
{
    // trigWait 1 may fire one frame earlier; 3 waits for a longer window when unsure.
    for (const auto& [wait, expectedFrame] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 2}})
    {
        TriggerRig rig;
        rig.engine.trigWait.exchange (wait);
        rig.arm (0, true, 36);
        rig.hit (0.5f, shape (true), 4);
        EXPECT_EQ (rig.firstFrame ([] (const Sent& s) { return s.isNoteOn(); }), expectedFrame) << "trigWait " << wait;
    }

    // Cooldown: a second hit right after the first is judged while the trigger cools down.
    TriggerRig rig;
    rig.arm (0, true, 36).cooldownFrames = 40;
    rig.hit (0.5f, shape (true), 3);
    rig.quiet (3);
    rig.hit (0.5f, shape (true), 3);
    rig.quiet (3);
    EXPECT_EQ (rig.verdict(), (int)TriggerVerdict::coolingDown);
    EXPECT_EQ (rig.count (&Sent::isNoteOn), 1);

    // A fire blocks sung note starts for 14 frames.
    TriggerRig sung14;
    sung14.arm (0, true, 36);
    sung14.hit (0.5f, shape (true), 3); // fires on frame 2
    sung14.feed (sung (60.0f), 60);
    const int voiced = sung14.firstFrame ([] (const Sent& s) { return s.isNoteOn() && s.data1 != 36; });
    ASSERT_GT (voiced, 0) << "the sung note starts after the hold-off";
    EXPECT_GE (voiced, 2 + 14);
}

TEST (VoiceTriggers, AnotherFireOrAResetEndsTheTriggerNote)
{
    TriggerRig rig;
    rig.engine.trigWait.exchange (1);
    rig.arm (0, true, 36).cooldownFrames = 1;
    rig.arm (1, false, 42);
    rig.hit (0.5f, shape (true), 2); // fires on frame 1
    rig.quiet (3);
    rig.hit (0.5f, shape (false), 2); // fires on frame 6, before the first note's countdown ends
    ASSERT_TRUE (rig.noteOnFor (42));
    const int offFirst = rig.firstFrame ([] (const Sent& s) { return s.isNoteOff() && s.data1 == 36; });
    const int onSecond = rig.firstFrame ([] (const Sent& s) { return s.isNoteOn() && s.data1 == 42; });
    EXPECT_EQ (offFirst, onSecond) << "the next fire ends the sounding trigger note first";

    rig.engine.resetRequested.exchange (true);
    rig.quiet (1);
    EXPECT_EQ (rig.count (&Sent::isNoteOff), 2);
    EXPECT_TRUE (rig.engine.getTriggerState().hitResolved);
    EXPECT_EQ (rig.engine.getTriggerState().triggerNote, -1);
    rig.quiet (10);
    EXPECT_EQ (rig.count (&Sent::isNoteOff), 2) << "the reset's note-off is the only one";
}

TEST (VoiceTriggers, MutedTriggersLogButSendNothing)
{
    TriggerRig rig;
    rig.arm (0, true, 36);
    rig.engine.triggersMuted.exchange (true);
    rig.engine.hostPpq.store (8.5);
    rig.hit (0.5f, shape (true), 3);
    rig.quiet (10);
    EXPECT_EQ (rig.count (&Sent::isNoteOn) + rig.count (&Sent::isNoteOff), 0);
    EXPECT_EQ (rig.engine.triggerEventCounter.load(), 0u);
    EXPECT_EQ (rig.engine.triggerRecords.fireCounter.load(), 1u);
    double positions[256];
    std::int32_t notes[256], velocities[256];
    ASSERT_EQ (rig.engine.collectTriggerHits (positions, notes, velocities, 8.0), 1);
    EXPECT_EQ (positions[0], 8.5);
    EXPECT_EQ (notes[0], 36);
    EXPECT_EQ (rig.engine.collectTriggerHits (positions, notes, velocities, 9.0), 0);
}

TEST (VoiceTriggers, CaptureModeRecordsATakeAndStaysDeafForForty)
{
    TriggerRig rig;
    rig.engine.triggersActive.exchange (0);
    rig.engine.triggerCaptureArmed.exchange (true);
    rig.hit (0.05f, shape (false), 4); // above the capture threshold of 0.02
    rig.quiet (8);
    EXPECT_EQ (rig.engine.triggerRecords.captureCounter.load(), 2u);
    EXPECT_EQ (rig.count (&Sent::isNoteOn), 0);
    EXPECT_NEAR (rig.engine.triggerRecords.capturedTake[32].load(), 0.05f, 1e-6f);
    EXPECT_GT (rig.engine.triggerRecords.capturedTake[15].load(), 0.5f) << "the identity's mean bands";
    rig.hit (0.05f, shape (true), 3);
    EXPECT_FALSE (rig.engine.getTriggerState().hitOpen) << "40 frames of deafness after a take";
    rig.quiet (40);
    rig.hit (0.05f, shape (true), 1);
    EXPECT_TRUE (rig.engine.getTriggerState().hitOpen);
}
