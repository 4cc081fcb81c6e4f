#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;
using quillotone::MemberChannelPool;

namespace
{
    // Starts a note on every channel the pool hands out, in allocation order.
    void fillPool (MemberChannelPool& pool, juce::MidiBuffer& out)
    {
        for (int k = 0; k < MemberChannelPool::numChannels; ++k)
        {
            const int index = pool.allocate (out, 0);
            ASSERT_GE (index, 0);
            pool.startNote (index, k + 1, 60 + k, 0.0, 1.0);
        }
    }

    std::vector<int> channelsOf (const Events& noteOns)
    {
        std::vector<int> channels;
        for (const auto& e : noteOns)
            channels.push_back ((e.bytes[0] & 0x0F) + 1);
        return channels;
    }
} // namespace

TEST (MemberChannelPool, AfterResetChannelsAreHandedOutInRotationOrder)
{
    Driver d;
    for (int k = 0; k < 15; ++k)
        d.notes.push_back (makeNote (k + 1, 60 + k, (k + 1) / 32.0, 4.0));
    const auto ons = only (d.call (0.0, 1.0, 100), {0x90});

    // 14 notes get channels 2..15 in order; the 15th finds every channel started in this call.
    ASSERT_EQ (ons.size(), 14u);
    std::vector<int> expected;
    for (int ch = 2; ch <= 15; ++ch)
        expected.push_back (ch);
    EXPECT_EQ (channelsOf (ons), expected);
    EXPECT_EQ (ons.back().bytes[1], 73);
    EXPECT_EQ (d.engine.getActiveCount(), 14);
    // Nothing was stolen for it.
    EXPECT_TRUE (only (d.call (1.0, 2.0, 100), {0x80}).empty());
}

TEST (MemberChannelPool, FifteenthNoteInALaterCallStealsTheOldestNoteAtItsPreSample)
{
    Driver d;
    for (int k = 0; k < 14; ++k)
        d.notes.push_back (makeNote (k + 1, 60 + k, (k + 1) / 32.0, 10.0));
    d.call (0.0, 1.0, 100);
    d.notes.push_back (makeNote (15, 80, 1.5, 1.0));

    const auto second = d.call (1.0, 2.0, 100);
    // The first-started note (channel 2) makes room one sample before the new note-on.
    EXPECT_EQ (onChannel (second, 2), (Events{noteOff (2, 60, 0, 49), bend (2, 8192, 49), pressure (2, 127, 49),
                                              cc (2, 74, 64, 49), cc (2, 10, 63, 49), noteOn (2, 80, 100, 50)}));
    EXPECT_EQ (only (second, {0x80, 0x90}), (Events{noteOff (2, 60, 0, 49), noteOn (2, 80, 100, 50)}));
    EXPECT_EQ (d.engine.getActiveCount(), 14);

    // The next steal takes the next-oldest note, channel 3.
    d.notes.push_back (makeNote (16, 81, 2.25, 1.0));
    EXPECT_EQ (only (d.call (2.0, 3.0, 100), {0x80, 0x90}), (Events{noteOff (3, 61, 0, 24), noteOn (3, 81, 100, 25)}));
}

TEST (MemberChannelPool, FreeChannelReleasedLongestAgoWinsOverRotation)
{
    MemberChannelPool pool;
    juce::MidiBuffer out;
    fillPool (pool, out);
    ASSERT_EQ (pool.getRotation(), 0);

    pool.release (out, 1, 0, 0); // channel 3 first
    pool.release (out, 0, 0, 0); // then channel 2, where the rotation points
    EXPECT_EQ (pool.allocate (out, 0), 1);
    EXPECT_EQ (pool.getRotation(), 2);
    pool.startNote (1, 99, 50, 0.0, 1.0);
    EXPECT_EQ (pool.allocate (out, 0), 0);
}

TEST (MemberChannelPool, StealPicksTheSmallestNoteOnSequenceStartedBeforeTheCall)
{
    MemberChannelPool pool;
    juce::MidiBuffer out;
    fillPool (pool, out);
    // Restart channel 0 so that channel 1 now holds the oldest note.
    pool.release (out, 0, 0, 0);
    ASSERT_EQ (pool.allocate (out, 0), 0);
    pool.startNote (0, 50, 40, 0.0, 1.0);
    out.clear();

    pool.beginCall();
    EXPECT_EQ (pool.allocate (out, 17), 1);
    EXPECT_EQ (eventsOf (out), Events{noteOff (3, 61, 0, 17)});
    EXPECT_FALSE (pool.channel (1).active);
    EXPECT_EQ (pool.getRotation(), 2);

    // Notes started after beginCall are safe until the next call: the 13 older ones can be taken,
    // then nothing is left to steal.
    pool.startNote (1, 51, 41, 0.0, 1.0);
    for (int k = 0; k < 13; ++k)
    {
        const int index = pool.allocate (out, 0);
        ASSERT_GE (index, 0) << k;
        pool.startNote (index, 100 + k, 20, 0.0, 1.0);
    }
    EXPECT_EQ (pool.allocate (out, 0), -1);
    pool.beginCall();
    EXPECT_EQ (pool.allocate (out, 0), 1); // channel index 1 was restarted first, so it is now the oldest
}

TEST (MemberChannelPool, ReleasingATriggerSlotLeavesOtherSlotsAndUntaggedNotesSounding)
{
    quillotone::PlayEngine engine;
    juce::MidiBuffer out;
    out.ensureSize (16384);
    const auto tag = [] (int slot, int id) { return (slot << 20) | id; };
    const std::vector<NoteData> notes = {makeNote (tag (2, 1), 60, 0.0, 4.0), makeNote (tag (3, 2), 62, 0.0, 4.0),
                                         makeNote (5, 64, 0.0, 4.0), makeNote (tag (2, 4), 65, 0.0, 4.0),
                                         makeNote (tag (2, 4) + (1 << 23), 67, 0.0, 4.0)}; // pass 1 of slot 2
    engine.renderPlaybackEvents (out, notes, 0.0, 1.0, 100, true);
    ASSERT_EQ (engine.getActiveCount(), 5);

    out.clear();
    engine.releaseTriggerSlot (out, 7, 2);
    EXPECT_EQ (eventsOf (out), (Events{noteOff (2, 60, 0, 7), noteOff (5, 65, 0, 7), noteOff (6, 67, 0, 7)}));
    EXPECT_EQ (engine.getActiveCount(), 2);
    EXPECT_TRUE (engine.getPool().channel (1).active);
    EXPECT_TRUE (engine.getPool().channel (2).active);

    out.clear();
    engine.releaseAllChannels (out);
    EXPECT_EQ (eventsOf (out), (Events{noteOff (3, 62, 0, 0), noteOff (4, 64, 0, 0)}));
    EXPECT_EQ (engine.getActiveCount(), 0);
}

TEST (MemberChannelPool, ResetSendsNothingAndRestartsTheOrderButCountersKeepGrowing)
{
    MemberChannelPool pool;
    juce::MidiBuffer out;
    fillPool (pool, out);
    pool.release (out, 5, 0, 0);
    const auto notesBefore = pool.getNoteOnCounter();
    const auto releasesBefore = pool.getReleaseCounter();
    out.clear();

    pool.reset();
    EXPECT_TRUE (out.isEmpty());
    EXPECT_EQ (pool.countActive(), 0);
    EXPECT_EQ (pool.getActiveCount(), 0);
    EXPECT_EQ (pool.getNoteOnCounter(), notesBefore);
    EXPECT_EQ (pool.getReleaseCounter(), releasesBefore);
    EXPECT_EQ (pool.allocate (out, 0), 0);
    EXPECT_EQ (pool.channel (3).releaseSeq, 0u);
}
