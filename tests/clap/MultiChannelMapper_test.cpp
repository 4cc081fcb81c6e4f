/*
 * Checks how note channels coming from the engine are moved onto a configured range of output
 * channels. The tests describe MIDI as small Ev records, turn them into a buffer, let the mapper
 * rewrite that buffer in place and read it back as records. The mapper keeps state from block to
 * block: the current output of each input channel, the notes sounding on each output, a rotation
 * position and which outputs already got a bend range. Several tests therefore send blocks in a
 * fixed order and would give other results if these were swapped.
 */
#include "processor/playengine/MultiChannelMapper.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

using quillotone::MemberChannelPool;
using quillotone::MultiChannelMapper;

namespace
{
    // One MIDI message as plain integers. The status byte b0 includes the channel, so comparing
    // two records also compares where a message was sent, and the defaulted equality lets whole
    // vectors be compared.
    struct Ev
    {
        int sample;
        int b0, b1, b2;
        bool operator== (const Ev&) const = default;
    };

    // Lets a failed comparison print the status byte in hex, where the last digit is the channel
    // minus one: 91 is a note-on for channel 2.
    std::ostream& operator<< (std::ostream& os, const Ev& e)
    {
        return os << "{" << e.sample << ": " << std::hex << e.b0 << " " << std::dec << e.b1 << " " << e.b2 << "}";
    }

    // MIDI channel numbers 1..16 throughout, as in the mapper.
    Ev noteOn (int sample, int ch, int key, int vel = 100)
    {
        return {sample, 0x90 | (ch - 1), key, vel};
    }
    Ev noteOff (int sample, int ch, int key)
    {
        return {sample, 0x80 | (ch - 1), key, 0};
    }
    Ev bend (int sample, int ch, int value)
    {
        // Splits the 14-bit bend into its low and high seven bits, in the order MIDI sends them.
        // The value 9000 becomes 40 and 70, and the centre 8192 becomes 0 and 64.
        return {sample, 0xE0 | (ch - 1), value & 127, value >> 7};
    }
    Ev cc (int sample, int ch, int number, int value)
    {
        return {sample, 0xB0 | (ch - 1), number, value};
    }

    juce::MidiBuffer makeBuffer (const std::vector<Ev>& events)
    {
        juce::MidiBuffer b;
        // Reserves room up front, since mapping can put more events into a block than came in.
        b.ensureSize (8192);
        for (const auto& e : events)
        {
            const std::uint8_t bytes[3] = {(std::uint8_t)e.b0, (std::uint8_t)e.b1, (std::uint8_t)e.b2};
            const int type = e.b0 & 0xF0;
            // Program change and channel pressure carry one data byte, so their messages are two
            // bytes long; the other channel messages have three.
            b.addEvent (bytes, type == 0xD0 || type == 0xC0 ? 2 : 3, e.sample);
        }
        return b;
    }

    // Reads a buffer back in its playing order. Bytes that a short message lacks become 0, so a
    // one-byte clock compares equal to {3, 0xF8, 0, 0}.
    std::vector<Ev> events (const juce::MidiBuffer& b)
    {
        std::vector<Ev> out;
        for (const auto m : b)
            out.push_back (
                {m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : 0, m.numBytes > 2 ? m.data[2] : 0});
        return out;
    }

    // Skips note-ons with velocity 0, which MIDI treats as note-offs.
    std::vector<Ev> noteOnsOf (const std::vector<Ev>& all)
    {
        std::vector<Ev> out;
        for (const auto& e : all)
            if ((e.b0 & 0xF0) == 0x90 && e.b2 > 0)
                out.push_back (e);
        return out;
    }

    int channelOf (const Ev& e)
    {
        return (e.b0 & 0x0F) + 1;
    }

    // The four controllers that set a channel's pitch bend range: 101 and 100 select registered
    // parameter 0, then 6 carries the semitones and 38 the remaining cents. The order matters,
    // because the data applies to whichever parameter was selected last.
    std::vector<Ev> rangeSetting (int sample, int ch, int value)
    {
        return {cc (sample, ch, 101, 0), cc (sample, ch, 100, 0), cc (sample, ch, 6, value), cc (sample, ch, 38, 0)};
    }

    // An empty list of played notes. No note can then name its own output channel, so the rotation
    // decides.
    std::vector<NoteData> noNotes;
} // namespace

// The limits are held within 1 to 15, and an upper limit below the lower one is raised to it, so
// 9..2 becomes 9..9. Channels 1 and 16 map to themselves. The rest wrap around the range: with
// 3..5, input 2 goes to 3, input 4 to 5 and input 5 to 3 again.
TEST (MultiChannelMapper, InitClampsTheRangeAndSpreadsTheStartingMap)
{
    struct Case
    {
        int lo, hi, expectLo, expectHi;
    };
    for (const auto& c :
         std::vector<Case>{{3, 5, 3, 5}, {0, 4, 1, 4}, {9, 2, 9, 9}, {12, 40, 12, 15}, {16, 16, 15, 15}})
    {
        MultiChannelMapper m;
        m.init (c.lo, c.hi);
        SCOPED_TRACE (testing::Message() << c.lo << ".." << c.hi);
        EXPECT_EQ (m.getLo(), c.expectLo);
        EXPECT_EQ (m.getHi(), c.expectHi);
        EXPECT_EQ (m.outputChannelFor (1), 1);
        EXPECT_EQ (m.outputChannelFor (16), 16);
        const int n = c.expectHi - c.expectLo + 1;
        for (int k = 2; k <= 15; ++k)
            EXPECT_EQ (m.outputChannelFor (k), c.expectLo + (k - 2) % n) << "input channel " << k;
    }
}

// Three notes fill the outputs 3, 4 and 5, and the fourth has to share. The rotation is an offset
// from the lower limit: four steps in a range of three leave it at 1, which points at channel 4.
TEST (MultiChannelMapper, FourNotesInARangeOfThreeRotateAndTheFourthShares)
{
    MultiChannelMapper m;
    m.init (3, 5);
    MemberChannelPool pool;
    auto io = makeBuffer ({noteOn (10, 2, 60), noteOn (10, 3, 62), noteOn (10, 4, 64), noteOn (10, 5, 65)});
    m.mapBlock (io, noNotes, 48, pool);

    const auto out = events (io);
    const auto ons = noteOnsOf (out);
    ASSERT_EQ (ons.size(), 4u);
    EXPECT_EQ (channelOf (ons[0]), 3);
    EXPECT_EQ (channelOf (ons[1]), 4);
    EXPECT_EQ (channelOf (ons[2]), 5);
    EXPECT_EQ (channelOf (ons[3]), 3); // none free: the rotation picks lo again
    EXPECT_EQ (m.getRotation(), 1);
    EXPECT_EQ (m.notesSounding (3), 2);

    // One range setting per output channel, one sample before its first note, none for the shared one.
    std::vector<Ev> expected;
    // The settings sit at sample 9, so a receiver has its bend range before the notes at sample 10
    // begin. Channel 3 appears once although it plays two notes.
    for (int ch : {3, 4, 5})
        for (const auto& e : rangeSetting (9, ch, 48))
            expected.push_back (e);
    for (const auto& e : ons)
        expected.push_back (e);
    EXPECT_EQ (out, expected);
}

// Follows the rotation over four blocks. Three notes bring it back to 3; the search then passes
// the busy 3, takes the freed 4 and leaves the rotation at 5. That is why the last note, which
// finds no free channel, shares 5.
TEST (MultiChannelMapper, ReleasedChannelsAreReusedAndBusyOnesShared)
{
    MultiChannelMapper m;
    m.init (3, 5);
    MemberChannelPool pool;
    auto first = makeBuffer ({noteOn (0, 2, 60), noteOn (0, 3, 62), noteOn (0, 4, 64)});
    m.mapBlock (first, noNotes, 48, pool);
    ASSERT_EQ (m.outputChannelFor (3), 4);

    // Input channel 3's note ends; the next note finds output 4 free even though the rotation points at 3.
    auto release = makeBuffer ({noteOff (5, 3, 62)});
    m.mapBlock (release, noNotes, 48, pool);
    EXPECT_EQ (events (release), (std::vector<Ev>{noteOff (5, 4, 62)}));
    auto second = makeBuffer ({noteOn (20, 6, 70)});
    m.mapBlock (second, noNotes, 48, pool);
    const auto ons = noteOnsOf (events (second));
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (channelOf (ons[0]), 4);
    EXPECT_EQ (m.notesSounding (4), 1);
    // No second range setting for a channel that already had one.
    EXPECT_EQ (events (second).size(), 1u);

    // All three busy again: the next one shares the channel the rotation points at.
    auto third = makeBuffer ({noteOn (0, 7, 72)});
    m.mapBlock (third, noNotes, 48, pool);
    EXPECT_EQ (channelOf (noteOnsOf (events (third)).at (0)), 5);
}

// A note's own output channel is used when the pool has a note active on the input channel, that
// note's id is in the played list and its channel is not 0. It may lie outside the range, as 9
// does for 1..4. Where one condition fails, the rotation starts at the lower limit, 1.
TEST (MultiChannelMapper, NoteOwnOutputChannelWinsWhenTheEngineChannelIsActive)
{
    struct Case
    {
        const char* what;
        int och;
        bool noteListed;
        bool channelActive;
        bool withoutNotes;
        int expected;
    };
    const std::vector<Case> cases = {
        {"och outside the range", 9, true, true, false, 9},
        {"och inside the range", 2, true, true, false, 2},
        {"no och", 0, true, true, false, 1},
        {"note not in the played list", 9, false, true, false, 1},
        {"engine channel not active", 9, true, false, false, 1},
        {"stop branch ignores och", 9, true, true, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MultiChannelMapper m;
        m.init (1, 4);
        MemberChannelPool pool;
        if (c.channelActive)
            pool.startNote (0, 77, 60, 0.0, 1.0); // input channel 2
        // The first entry has an unrelated id, so the mapper has to search for 77 and cannot
        // simply take the front of the list.
        std::vector<NoteData> notes (2);
        notes[0].id = 5;
        notes[1].id = c.noteListed ? 77 : 78;
        notes[1].outputChannel = c.och;

        auto io = makeBuffer ({noteOn (4, 2, 60)});
        if (c.withoutNotes)
            m.mapBlockWithoutNotes (io, 24);
        else
            m.mapBlock (io, notes, 24, pool);
        const auto out = events (io);
        std::vector<Ev> expected = rangeSetting (3, c.expected, 24);
        expected.push_back (noteOn (4, c.expected, 60));
        EXPECT_EQ (out, expected);
    }
}

// Covers two notes that meet on one input channel at sample 20. The old note's bend reset and
// note-off must still go to output 5, while expression at sample 19 already belongs to the new
// note and goes to 6. Sending it to 5 would bend the ending note, and moving the note-off to 6
// would leave the old one sounding.
TEST (MultiChannelMapper, NoteOffAtANewNoteStartGoesToTheOldNotesChannel)
{
    MultiChannelMapper m;
    m.init (5, 8);
    MemberChannelPool pool;
    auto first = makeBuffer ({noteOn (0, 2, 60)});
    m.mapBlock (first, noNotes, 48, pool);
    ASSERT_EQ (m.outputChannelFor (2), 5);

    // The engine ends the old note and starts a new one on the same member channel at sample 20:
    // the new note's expression one sample early, the old note's bend reset, the note-off, the note-on,
    // then the new note's own note-off later in the block.
    auto io = makeBuffer ({bend (19, 2, 9000), cc (19, 2, 74, 50), bend (20, 2, 8192), noteOff (20, 2, 60),
                           noteOn (20, 2, 67), bend (30, 2, 8500), noteOff (40, 2, 67)});
    m.mapBlock (io, noNotes, 48, pool);
    const std::vector<Ev> expected = {bend (19, 6, 9000), cc (19, 6, 74, 50), bend (20, 5, 8192), noteOff (20, 5, 60),
                                      cc (19, 6, 101, 0), cc (19, 6, 100, 0), cc (19, 6, 6, 48),  cc (19, 6, 38, 0),
                                      noteOn (20, 6, 67), bend (30, 6, 8500), noteOff (40, 6, 67)};
    // Compare per sample: the buffer orders by sample, keeping insertion order within one.
    auto sorted = expected;
    // The sort has to be stable: several messages share sample 19 or 20, and their order within
    // that sample is part of what is checked.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Ev& a, const Ev& b) { return a.sample < b.sample; });
    EXPECT_EQ (events (io), sorted);
    EXPECT_EQ (m.notesSounding (5), 0);
    EXPECT_EQ (m.notesSounding (6), 0);
    EXPECT_EQ (m.outputChannelFor (2), 6);
}

// The first four messages are the MPE configuration on channel 1, registered parameter 6 with 14
// member channels, and they vanish from the output. Bend and sustain on that same channel stay,
// and channel 16 is not remapped.
TEST (MultiChannelMapper, ManagerChannelConfigurationIsDroppedOtherMessagesPass)
{
    MultiChannelMapper m;
    m.init (4, 6);
    MemberChannelPool pool;
    juce::MidiBuffer io;
    for (const auto& e : std::vector<Ev>{cc (0, 1, 101, 0), cc (0, 1, 100, 6), cc (0, 1, 6, 14), cc (0, 1, 38, 0),
                                         bend (0, 1, 8192), cc (1, 1, 64, 127), noteOn (2, 16, 72)})
    {
        const std::uint8_t b[3] = {(std::uint8_t)e.b0, (std::uint8_t)e.b1, (std::uint8_t)e.b2};
        io.addEvent (b, 3, e.sample);
    }
    // A system message has no channel. Its low digit, 8, would read as channel 9 if the mapper
    // treated it like a note, so the byte must come out unchanged.
    const std::uint8_t clock = 0xF8;
    io.addEvent (&clock, 1, 3);

    m.mapBlock (io, noNotes, 48, pool);
    const std::vector<Ev> expected = {bend (0, 1, 8192), cc (1, 1, 64, 127), noteOn (2, 16, 72), {3, 0xF8, 0, 0}};
    EXPECT_EQ (events (io), expected);
}

// A bend range that the engine sends on one input channel has to hold for every output a later
// note might land on. The mapper moves the original to 5 and adds copies for 6 and 7, and all
// three then count as set.
TEST (MultiChannelMapper, EngineBendRangesReachEveryOutputChannelOfTheRange)
{
    MultiChannelMapper m;
    m.init (5, 7);
    MemberChannelPool pool;
    auto io = makeBuffer (rangeSetting (0, 2, 36));
    m.mapBlock (io, noNotes, 48, pool);
    const auto out = events (io);
    // Input channel 2 maps to 5 at first; 6 and 7 get the same value at the same sample.
    std::vector<Ev> expected = rangeSetting (0, 5, 36);
    for (int ch : {6, 7})
        for (const auto& e : rangeSetting (0, ch, 36))
            expected.push_back (e);
    EXPECT_EQ (out, expected);
    for (int ch = 5; ch <= 7; ++ch)
        EXPECT_TRUE (m.rangeWasSent (ch));

    // A note afterwards needs no further setting.
    auto next = makeBuffer ({noteOn (3, 2, 60)});
    m.mapBlock (next, noNotes, 48, pool);
    EXPECT_EQ (events (next).size(), 1u);
}

// Drives processBlock through a series of settings on one mapper, so each step depends on the one
// before. Switching on, changing the range while on and switching off each put resets in front of
// the block; a range change while off does not.
TEST (MultiChannelMapper, SettingChangesSendResetsFirst)
{
    MultiChannelMapper m;
    MemberChannelPool pool;
    std::vector<Ev> resets;
    // Resets cover channels 1 to 15 whatever the range is: all notes off, then bend to the centre,
    // at sample 0 and so before the note at sample 8.
    for (int ch = 1; ch <= 15; ++ch)
    {
        resets.push_back (cc (0, ch, 123, 0));
        resets.push_back (bend (0, ch, 8192));
    }

    struct Step
    {
        bool active;
        int lo, hi;
        bool expectResets;
        int expectNoteChannel; // where a note on input channel 2 lands
    };
    const std::vector<Step> steps = {
        {false, 3, 5, false, 2}, // off from the start: untouched
        {true, 3, 5, true, 3},   // switched on
        {true, 3, 5, false, 4},  // unchanged; output 3 is still busy
        {true, 6, 9, true, 6},   // range changed: fresh layout
        {false, 6, 9, true, 2},  // switched off: resets, then the engine's channels again
        {false, 1, 2, false, 2}, // range changes while off do nothing
    };
    int key = 40;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& s = steps[i];
        SCOPED_TRACE (testing::Message() << "step " << i);
        auto io = makeBuffer ({noteOn (8, 2, ++key)});
        m.processBlock (io, s.active, s.lo, s.hi, noNotes, 48, pool);
        const auto out = events (io);
        const size_t numResets = s.expectResets ? resets.size() : 0;
        ASSERT_GE (out.size(), numResets + 1);
        for (size_t k = 0; k < numResets; ++k)
            EXPECT_EQ (out[k], resets[k]) << k;
        if (!s.expectResets)
        {
            // The note keys run from 41 to 46 and the range setting uses other controller numbers,
            // so 123 in this byte can only come from a reset.
            for (const auto& e : out)
                EXPECT_NE (e.b1, 123) << "unexpected reset";
        }
        // The note is the last event of the block because any resets and range settings are placed
        // at earlier samples.
        EXPECT_EQ (channelOf (out.back()), s.expectNoteChannel);
        EXPECT_EQ ((out.back().b0 & 0xF0), 0x90);
    }
}

// Uses a dense block in which fourteen input channels share a smaller range, each with a bend one
// sample before its note. The note-offs start at sample 100, after the last note-on at 53.
TEST (MultiChannelMapper, MappingABlockDoesNotAllocate)
{
    MultiChannelMapper m;
    MemberChannelPool pool;
    std::vector<NoteData> notes (4);
    std::vector<Ev> evs;
    for (int i = 0; i < 14; ++i)
    {
        evs.push_back (bend (i * 4, 2 + i, 9000));
        evs.push_back (noteOn (i * 4 + 1, 2 + i, 50 + i));
    }
    for (int i = 0; i < 14; ++i)
        evs.push_back (noteOff (100 + i, 2 + i, 50 + i));
    auto io = makeBuffer (evs);
    auto io2 = makeBuffer (evs);
    m.processBlock (io2, true, 2, 9, notes, 48, pool); // first use swaps buffers in
    EXPECT_NO_ALLOCATION (m.mapBlock (io, notes, 48, pool));
    auto io3 = makeBuffer (evs);
    // The lower limit moves from 2 to 3, so this call also takes the path that adds the thirty
    // reset messages, and that must not allocate either.
    EXPECT_NO_ALLOCATION (m.processBlock (io3, true, 3, 9, notes, 48, pool));
    EXPECT_NO_ALLOCATION (m.mapBlockWithoutNotes (io3, 48));
}
