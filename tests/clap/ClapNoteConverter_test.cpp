/*
 * Feeds hand-built MIDI blocks to the note converter and checks the events it pushes into a
 * recording queue: their kind, order, time, note id and value. Most tests start from a fixture
 * whose first call opens the note output and throws away the opening burst, so that later blocks
 * show just their own events. The converter remembers held notes, bends and expressions between
 * calls, so blocks run on the same fixture build on each other. The last test goes through the
 * whole processor instead.
 */
#include "processor/playengine/ClapNoteEvents.h"
#include "processor/ProcessorIdentity.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace quillotone;

namespace
{
    // One pushed event, flattened for comparison.
    struct Rec
    {
        // A value of -1 marks a field that the event's kind does not fill: a MIDI event keeps
        // noteId -1, and a note event keeps expression -1.
        int type = -1;
        std::uint32_t time = 0;
        int noteId = -1;
        int channel = -1;
        int key = -1;
        double value = 0.0; // velocity or expression value
        int expression = -1;
        std::uint8_t midi[3]{};
    };

    class RecordingQueue : public clap::OutputEventQueue
    {
    public:
        // The reserved room is also the limit that tryPush keeps to, so push_back never has to
        // grow the vector. The allocation test relies on this, and clear() keeps the capacity.
        RecordingQueue() { events.reserve (4096); }

        bool tryPush (const clap::EventHeader& h) noexcept override
        {
            // Checked on every push, so each test also verifies the header fields without asking
            // for it.
            EXPECT_EQ (h.spaceId, 0);
            EXPECT_EQ (h.flags, 0u);
            // A full queue answers false and records nothing, instead of reallocating.
            if (refuse || events.size() == events.capacity())
                return false;
            Rec r;
            r.type = h.type;
            r.time = h.time;
            if (h.type == clap::noteOn || h.type == clap::noteOff)
            {
                EXPECT_EQ (h.size, sizeof (clap::NoteEvent));
                clap::NoteEvent e;
                // The header is the start of the complete event, so copying sizeof e bytes from
                // its address brings the remaining fields along. The size check just above covers
                // the length that is read.
                std::memcpy (static_cast<void*> (&e), &h, sizeof e);
                EXPECT_EQ (e.portIndex, 0);
                r.noteId = e.noteId;
                r.channel = e.channel;
                r.key = e.key;
                r.value = e.velocity;
            }
            else if (h.type == clap::noteExpression)
            {
                EXPECT_EQ (h.size, sizeof (clap::NoteExpressionEvent));
                clap::NoteExpressionEvent e;
                std::memcpy (static_cast<void*> (&e), &h, sizeof e);
                EXPECT_EQ (e.portIndex, 0);
                r.noteId = e.noteId;
                r.channel = e.channel;
                r.key = e.key;
                r.value = e.value;
                r.expression = e.expressionId;
            }
            else if (h.type == clap::midi)
            {
                EXPECT_EQ (h.size, sizeof (clap::MidiEvent));
                clap::MidiEvent e;
                std::memcpy (static_cast<void*> (&e), &h, sizeof e);
                std::memcpy (r.midi, e.data, 3);
            }
            events.push_back (r);
            return true;
        }

        std::vector<Rec> ofType (int type) const
        {
            // The copies keep the order in which events were pushed, so indices and back() can be
            // used to check sequence, and they stay valid after events is cleared.
            std::vector<Rec> out;
            for (const auto& e : events)
                if (e.type == type)
                    out.push_back (e);
            return out;
        }

        std::vector<Rec> events;
        bool refuse = false;
    };

    // CLAP channel index 0..15 here, as in the events.
    void add (juce::MidiBuffer& b, int sample, int b0, int b1, int b2 = -1)
    {
        // A negative b2 stands for a two-byte message. The max() puts 0 in the unused third byte
        // rather than -1 cast to 255, and the length passed below leaves that byte out.
        const std::uint8_t bytes[3] = {(std::uint8_t)b0, (std::uint8_t)b1, (std::uint8_t)std::max (b2, 0)};
        b.addEvent (bytes, b2 < 0 ? 2 : 3, sample);
    }
    void on (juce::MidiBuffer& b, int s, int ch, int key, int vel = 127)
    {
        // The status byte joins message kind and zero-based channel: channel 1 gives 0x91.
        add (b, s, 0x90 | ch, key, vel);
    }
    void off (juce::MidiBuffer& b, int s, int ch, int key, int vel = 0)
    {
        add (b, s, 0x80 | ch, key, vel);
    }
    void ctrl (juce::MidiBuffer& b, int s, int ch, int n, int v)
    {
        add (b, s, 0xB0 | ch, n, v);
    }
    void bend (juce::MidiBuffer& b, int s, int ch, int v)
    {
        // The 14-bit value goes out low seven bits first: 12000 becomes 96 and 93, and the centre
        // 8192 becomes 0 and 64.
        add (b, s, 0xE0 | ch, v & 127, v >> 7);
    }

    // A converter whose note output has been opened (and the all-notes-off burst cleared away).
    struct Open
    {
        Open()
        {
            juce::MidiBuffer empty;
            // The fourth argument turns the note output on, the fifth suspends conversion. An
            // empty block is enough to open the output, and clearing the queue removes the sixteen
            // all-notes-off messages this pushes.
            conv.addOutboundEvents (q, empty, 0, true, false, settings);
            q.events.clear();
        }
        void run (const juce::MidiBuffer& b, int offset = 0)
        {
            conv.addOutboundEvents (q, b, offset, true, false, settings);
        }
        ClapNoteConverter conv;
        RecordingQueue q;
        ClapConversionSettings settings;
    };
} // namespace

// With the note output off, messages of up to three bytes are passed on with the block offset
// added to their time: sample 3 at offset 10 arrives at 13. Of the three messages two come out, as
// the four-byte sysex is left out, and the program change gets 0 as its third byte.
TEST (ClapNoteConverter, PlainPathPassesShortMessagesAsMidi)
{
    ClapNoteConverter conv;
    RecordingQueue q;
    juce::MidiBuffer b;
    on (b, 3, 1, 60, 90);
    add (b, 4, 0xC2, 7); // program change: two bytes
    const std::uint8_t sysex[] = {0xF0, 0x7E, 0x01, 0xF7};
    b.addEvent (sysex, 4, 5);
    conv.addOutboundEvents (q, b, 10, false, false, {});

    ASSERT_EQ (q.events.size(), 2u);
    EXPECT_EQ (q.events[0].type, clap::midi);
    EXPECT_EQ (q.events[0].time, 13u);
    EXPECT_EQ (q.events[0].midi[0], 0x91);
    EXPECT_EQ (q.events[0].midi[2], 90);
    EXPECT_EQ (q.events[1].midi[0], 0xC2);
    EXPECT_EQ (q.events[1].midi[1], 7);
    EXPECT_EQ (q.events[1].midi[2], 0);
    EXPECT_FALSE (conv.isOutputOpen());
}

// The first call with the output on pushes controller 123 on all sixteen channels at the block's
// offset, 7, ahead of the block's own note at 2 + 7 = 9. The two further events are the note-on
// and its initial tuning.
TEST (ClapNoteConverter, SwitchingOnSendsAllNotesOffOnEveryChannelFirst)
{
    ClapNoteConverter conv;
    RecordingQueue q;
    juce::MidiBuffer b;
    on (b, 2, 1, 60);
    conv.addOutboundEvents (q, b, 7, true, false, {});
    ASSERT_EQ (q.events.size(), 16u + 2u);
    for (int ch = 0; ch < 16; ++ch)
    {
        const auto& e = q.events[(size_t)ch];
        EXPECT_EQ (e.type, clap::midi);
        EXPECT_EQ (e.time, 7u);
        EXPECT_EQ (e.midi[0], 0xB0 | ch);
        EXPECT_EQ (e.midi[1], 123);
    }
    EXPECT_EQ (q.events[16].type, clap::noteOn);
    EXPECT_EQ (q.events[16].time, 9u);
    EXPECT_TRUE (conv.isOutputOpen());
}

// The same key struck twice without a release gives five events: note-on, tuning, a forced
// note-off, then the second note-on and its tuning. The forced note-off has the old id, velocity 0
// and the new note's time, so the old note is over before its key starts again under a new id.
TEST (ClapNoteConverter, RetriggeredKeyEndsTheOldNoteBeforeTheNewOne)
{
    Open o;
    juce::MidiBuffer b;
    on (b, 0, 1, 60, 100);
    on (b, 5, 1, 60, 64);
    o.run (b);

    ASSERT_EQ (o.q.events.size(), 5u);
    const auto& first = o.q.events[0];
    EXPECT_EQ (first.type, clap::noteOn);
    EXPECT_NEAR (first.value, 100.0 / 127.0, 1e-12);
    EXPECT_EQ (o.q.events[1].expression, clap::tuning);
    const auto& endOld = o.q.events[2];
    EXPECT_EQ (endOld.type, clap::noteOff);
    EXPECT_EQ (endOld.noteId, first.noteId);
    EXPECT_EQ (endOld.value, 0.0);
    EXPECT_EQ (endOld.time, 5u);
    const auto& second = o.q.events[3];
    EXPECT_EQ (second.type, clap::noteOn);
    EXPECT_NE (second.noteId, first.noteId);
    EXPECT_EQ (second.key, 60);
    // The tracker replaced the old entry, so a retriggered key is held once and a single release
    // empties the channel.
    EXPECT_EQ (o.conv.getTracker().channels[1].count, 1);

    // The release carries its velocity and finds the new id.
    juce::MidiBuffer r;
    off (r, 1, 1, 60, 127);
    o.q.events.clear();
    o.run (r);
    ASSERT_EQ (o.q.events.size(), 1u);
    EXPECT_EQ (o.q.events[0].noteId, second.noteId);
    EXPECT_DOUBLE_EQ (o.q.events[0].value, 1.0);
    EXPECT_EQ (o.conv.getTracker().channels[1].count, 0);
}

// A channel holds at most sixteen notes, oldest first. Keys 40 to 55 fill it, and key 56 at sample
// 16 forces out key 40 at that same time, leaving 41 in the first place and 56 in the last.
TEST (ClapNoteConverter, SeventeenthNoteOnAChannelEndsTheOldest)
{
    Open o;
    juce::MidiBuffer b;
    for (int k = 0; k < 17; ++k)
        on (b, k, 3, 40 + k);
    o.run (b);

    const auto ons = o.q.ofType (clap::noteOn);
    const auto offs = o.q.ofType (clap::noteOff);
    ASSERT_EQ (ons.size(), 17u);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0].noteId, ons[0].noteId);
    EXPECT_EQ (offs[0].key, 40);
    EXPECT_EQ (offs[0].time, 16u);
    const auto& held = o.conv.getTracker().channels[3];
    ASSERT_EQ (held.count, 16);
    EXPECT_EQ (held.notes[0].key, 41);
    EXPECT_EQ (held.notes[15].key, 56);
    EXPECT_EQ (o.conv.getNoteOnCount(), 17u);
}

TEST (ClapNoteConverter, TimbreAndPanDependOnTheManagerChannelOfTheLayout)
{
    struct Case
    {
        const char* what;
        int channel;
        int outputMode;
        bool multi;
        int controller;
        bool expectMidi;
    };
    // Channel 0 acts as manager just when outputMode is 0 and multiChannel is false, and there
    // CC74 and CC10 stay MIDI. In the other two layouts channel 0 is treated like a member, so its
    // CC74 becomes a note expression.
    const std::vector<Case> cases = {
        {"CC74 on the manager channel", 0, 0, false, 74, true},
        {"CC74 on a member channel", 1, 0, false, 74, false},
        {"CC74 on channel 1 in multi-channel output", 0, 0, true, 74, false},
        {"CC74 on channel 1 in single-channel output", 0, 1, false, 74, false},
        {"CC10 on the manager channel", 0, 0, false, 10, true},
        {"CC10 on a member channel", 5, 0, false, 10, false},
        {"CC7 is always MIDI", 1, 0, false, 7, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Open o;
        o.settings.outputMode = c.outputMode;
        o.settings.multiChannel = c.multi;
        juce::MidiBuffer b;
        on (b, 0, c.channel, 60);
        ctrl (b, 1, c.channel, c.controller, 100);
        o.run (b);
        const auto midi = o.q.ofType (clap::midi);
        const auto expr = o.q.ofType (clap::noteExpression);
        if (c.expectMidi)
        {
            ASSERT_EQ (midi.size(), 1u);
            EXPECT_EQ (midi[0].midi[0], 0xB0 | c.channel);
            EXPECT_EQ (midi[0].midi[1], c.controller);
            EXPECT_EQ (expr.size(), 1u); // only the note's initial tuning
        }
        else
        {
            EXPECT_TRUE (midi.empty());
            // The first expression is the tuning that comes with each new note; the second is the
            // converted controller.
            ASSERT_EQ (expr.size(), 2u);
            EXPECT_EQ (expr[1].expression, c.controller == 74 ? clap::brightness : clap::pan);
            EXPECT_EQ (expr[1].channel, c.channel);
        }
    }
}

TEST (ClapNoteConverter, PanLawMapsTheControllerRangeOntoZeroToOne)
{
    // The centre and both ends have to be exact. Dividing by 127 would put 64 at about 0.504, and
    // dividing by 128 would leave 127 at about 0.992; either misses the tolerance.
    for (const auto& [value, expected] :
         std::vector<std::pair<int, double>>{{0, 0.0}, {32, 0.25}, {64, 0.5}, {127, 1.0}})
    {
        Open o;
        juce::MidiBuffer b;
        on (b, 0, 2, 60);
        ctrl (b, 1, 2, 10, value);
        o.run (b);
        const auto expr = o.q.ofType (clap::noteExpression);
        ASSERT_EQ (expr.size(), 2u);
        EXPECT_NEAR (expr[1].value, expected, 1e-12) << value;
    }
}

TEST (ClapNoteConverter, TuningAddsTheManagerBendAndClampsAt120)
{
    struct Case
    {
        double memberRange;
        int managerValue; // 14-bit, or -1 for none
        int memberValue;
        double expected;
    };
    // Each bend is (value - 8192) / 8192 times its range, which is 2 semitones for the manager. In
    // the fourth case 119.985 + 1.9998 passes the limit and becomes 120; in the last, -120 - 2
    // becomes -120.
    const std::vector<Case> cases = {
        {48.0, -1, 16383, 48.0 * 8191.0 / 8192.0},
        {48.0, 16383, 16383, 48.0 * 8191.0 / 8192.0 + 2.0 * 8191.0 / 8192.0},
        {48.0, 0, 8192, -2.0},
        {120.0, 16383, 16383, 120.0},
        {120.0, -1, 16383, 120.0 * 8191.0 / 8192.0},
        {120.0, 0, 0, -120.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.memberRange << " " << c.managerValue << " " << c.memberValue);
        Open o;
        o.settings.memberBendRange = c.memberRange;
        juce::MidiBuffer b;
        // The note comes first because bends retune held notes. The member bend comes last, so the
        // final tuning event contains both bends.
        on (b, 0, 4, 60);
        if (c.managerValue >= 0)
            bend (b, 1, 0, c.managerValue);
        bend (b, 2, 4, c.memberValue);
        o.run (b);
        const auto expr = o.q.ofType (clap::noteExpression);
        ASSERT_FALSE (expr.empty());
        EXPECT_EQ (expr.back().expression, clap::tuning);
        EXPECT_NEAR (expr.back().value, c.expected, 1e-9);
    }
}

TEST (ClapNoteConverter, ManagerBendRetunesEveryHeldNoteAndNothingWithoutNotes)
{
    Open o;
    juce::MidiBuffer lone;
    bend (lone, 0, 0, 12000);
    o.run (lone);
    // A bend with no note held has nothing to retune, so no event goes out.
    EXPECT_TRUE (o.q.events.empty());

    juce::MidiBuffer b;
    on (b, 0, 1, 60);
    on (b, 0, 2, 64);
    bend (b, 1, 2, 8192 + 4096); // member 2: +24 at range 48
    o.q.events.clear();
    o.run (b);
    o.q.events.clear();
    juce::MidiBuffer m;
    // The new manager bend replaces the earlier one rather than adding to it. Both notes follow: 0
    // - 2 = -2 on channel 1 and 24 - 2 = 22 on channel 2, in channel order.
    bend (m, 3, 0, 0); // manager fully down: -2 (manager bend was 12000 before)
    o.run (m);
    const auto expr = o.q.ofType (clap::noteExpression);
    ASSERT_EQ (expr.size(), 2u);
    EXPECT_NEAR (expr[0].value, -2.0, 1e-12);
    EXPECT_NEAR (expr[1].value, 22.0, 1e-12);
}

TEST (ClapNoteConverter, StoredExpressionsFollowANewNotesTuning)
{
    Open o;
    juce::MidiBuffer b;
    // Pressure and CC74 arrive while no note is held, so they are kept for the channel and sent
    // right after the next note's tuning, pressure before brightness.
    add (b, 0, 0xD5, 64); // pressure before any note
    ctrl (b, 0, 5, 74, 127);
    on (b, 1, 5, 70);
    o.run (b);
    std::vector<int> order;
    for (const auto& e : o.q.ofType (clap::noteExpression))
        order.push_back (e.expression);
    EXPECT_EQ (order, (std::vector<int>{clap::tuning, clap::pressure, clap::brightness}));

    // Reset-all-controllers forgets them.
    juce::MidiBuffer r;
    ctrl (r, 0, 5, 121, 0);
    on (r, 1, 5, 72);
    o.q.events.clear();
    o.run (r);
    // Just the tuning of key 72 is left. The reset also sends no expression for key 70, which is
    // still held.
    EXPECT_EQ (o.q.ofType (clap::noteExpression).size(), 1u);
}

TEST (ClapNoteConverter, ResetRequestEndsEveryHeldNoteBeforeConverting)
{
    Open o;
    juce::MidiBuffer b;
    on (b, 0, 1, 60);
    on (b, 0, 7, 62);
    o.run (b);
    // The request takes no queue, so the note-offs wait for the next call. They are sent at its
    // block offset, 100, before the new note at 104.
    o.conv.requestReset();
    o.q.events.clear();
    juce::MidiBuffer next;
    on (next, 4, 1, 65);
    o.run (next, 100);
    ASSERT_GE (o.q.events.size(), 3u);
    EXPECT_EQ (o.q.events[0].type, clap::noteOff);
    EXPECT_EQ (o.q.events[1].type, clap::noteOff);
    EXPECT_EQ (o.q.events[0].time, 100u);
    EXPECT_EQ (o.q.events[2].type, clap::noteOn);
    EXPECT_EQ (o.q.events[2].time, 104u);
}

TEST (ClapNoteConverter, SwitchingOffEndsHeldNotesAndKeepsEventsSupportedUntilThen)
{
    Open o;
    juce::MidiBuffer b;
    on (b, 0, 1, 60);
    on (b, 0, 1, 61);
    o.run (b);
    // The processor's flag goes off between blocks: the writer must still get the next call.
    EXPECT_TRUE (clapcaps::supportsOutboundEvents (false, o.conv.isOutputOpen()));
    o.q.events.clear();
    juce::MidiBuffer next;
    on (next, 2, 1, 62);
    // This call closes the output: both held notes end first, then the block's own note-on goes
    // out as plain MIDI. Without those note-offs the host would be left with two sounding notes.
    o.conv.addOutboundEvents (o.q, next, 0, false, false, o.settings);
    ASSERT_EQ (o.q.events.size(), 3u);
    EXPECT_EQ (o.q.events[0].type, clap::noteOff);
    EXPECT_EQ (o.q.events[1].type, clap::noteOff);
    EXPECT_EQ (o.q.events[2].type, clap::midi);
    EXPECT_FALSE (o.conv.isOutputOpen());
    EXPECT_FALSE (clapcaps::supportsOutboundEvents (false, o.conv.isOutputOpen()));
}

TEST (ClapNoteConverter, ControllersEndNotesOrAreSwallowed)
{
    Open o;
    juce::MidiBuffer b;
    on (b, 0, 2, 60);
    on (b, 0, 3, 60);
    // These controllers select registered and non-registered parameters and carry their data. They
    // are neither passed on as MIDI nor turned into note-offs.
    for (int n : {98, 99, 100, 101, 6, 38})
        ctrl (b, 1, 2, n, 1);
    // All-notes-off ends the note on its own channel and is not forwarded itself; the same key on
    // channel 3 stays held.
    ctrl (b, 2, 2, 123, 0);
    o.run (b);
    EXPECT_TRUE (o.q.ofType (clap::midi).empty());
    const auto offs = o.q.ofType (clap::noteOff);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0].channel, 2);
    EXPECT_EQ (o.conv.getTracker().channels[3].count, 1);
}

TEST (ClapNoteConverter, SuspendedConversionPushesNothing)
{
    Open o;
    juce::MidiBuffer b;
    on (b, 0, 1, 60);
    // While suspended, the note is not tracked either, so no later note-off can appear for a note
    // the host never got.
    o.conv.addOutboundEvents (o.q, b, 0, true, true, o.settings);
    EXPECT_TRUE (o.q.events.empty());
    EXPECT_EQ (o.conv.getTracker().channels[1].count, 0);
}

TEST (ClapNoteConverter, NoteIdsWrapToZeroAndNegativeTimesClamp)
{
    Open o;
    // The id after the largest 32-bit value is 0, because CLAP ids must not be negative: -1 stands
    // for an unspecified note. The offset of -5 turns sample 2 into -3, which is clamped to 0, and
    // sample 9 into 4.
    o.conv.setNextNoteIdForTesting (std::numeric_limits<std::int32_t>::max());
    juce::MidiBuffer b;
    on (b, 2, 1, 60);
    on (b, 9, 1, 61);
    o.run (b, -5);
    const auto ons = o.q.ofType (clap::noteOn);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].noteId, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ (ons[1].noteId, 0);
    EXPECT_EQ (ons[0].time, 0u);
    EXPECT_EQ (ons[1].time, 4u);
}

TEST (ClapNoteConverter, ConvertingABlockDoesNotAllocate)
{
    Open o;
    juce::MidiBuffer b;
    // Forty distinct keys spread over channels 1 to 14 leave two or three notes held on each,
    // under the limit of sixteen. The manager bend at the end then has all forty to retune.
    for (int k = 0; k < 40; ++k)
    {
        on (b, k, 1 + k % 14, 30 + k);
        bend (b, k, 1 + k % 14, 9000 + k);
        ctrl (b, k, 1 + k % 14, 74, k);
    }
    bend (b, 50, 0, 10000);
    // The block is built beforehand because adding to a MidiBuffer can allocate; just the
    // conversion is measured.
    EXPECT_NO_ALLOCATION (o.run (b));
    EXPECT_FALSE (o.q.events.empty());
}

TEST (ClapNoteConverter, ProcessorHandsItsBlockToTheHostAsMidiOutsideBitwig)
{
    // Outside Bitwig Studio the note output is never on: the block's short messages go out as MIDI,
    // and the capability answers keep the host on the MIDI dialect.
    QuillotoneAudioProcessor processor;
    RecordingQueue q;
    juce::MidiBuffer b;
    on (b, 3, 1, 60);
    bend (b, 5, 1, 9000);
    // The processor is used without prepareToPlay, so handing over a block does not depend on it.
    // The offset is added as in the converter tests: 3 + 100 = 103.
    processor.addOutboundEventsToQueue (q, b, 100);
    ASSERT_EQ (q.events.size(), 2u);
    EXPECT_EQ (q.events[0].type, clap::midi);
    EXPECT_EQ (q.events[0].time, 103u);
    EXPECT_EQ (q.events[0].midi[0], 0x91);
    EXPECT_EQ (q.events[1].time, 105u);

    EXPECT_FALSE (processor.supportsOutboundEvents());
    EXPECT_FALSE (processor.getClapNoteConverter().isOutputOpen());
    EXPECT_FALSE (processor.supportsClapNoteDialect (false));
    EXPECT_FALSE (processor.prefersClapNoteDialect (false));
    EXPECT_FALSE (processor.supportsClapNoteDialect (true));
    EXPECT_TRUE (processor.isInputMainPort (0));
    EXPECT_FALSE (processor.isInputMainPort (1));
}
