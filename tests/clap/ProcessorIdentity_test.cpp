/*
 * Checks the plug-in's name and tail length, the detection of Bitwig Studio from a path, the CLAP
 * capabilities that depend on it, and the routines that send CLAP note events. The capability
 * functions take the host answer as an argument, so both cases can be tested in any process. For
 * the note routines, a tracker holds the sounding notes and a queue stores what is pushed:
 * releasing sends note-offs and empties the tracker, while expression leaves the notes held.
 */
#include "processor/ProcessorIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quillotone;

TEST (ProcessorIdentity, NamesAndTail)
{
    EXPECT_EQ (processorName (false), "Quillotone");
    EXPECT_EQ (processorName (true), "Quillotone MIDI FX");
    EXPECT_DOUBLE_EQ (processorTailLengthSeconds(), 10.0);
}

// The match is on part of the path and respects case. A lower-case folder alone is not enough: the
// first path passes through its capitalised file name, and the fourth, with the same folder,
// fails.
TEST (ProcessorIdentity, BitwigIsRecognisedByItsInstallPath)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/opt/bitwig-studio/Bitwig Studio", true},
        {"C:\\Program Files\\Bitwig Studio\\5.1\\bin\\BitwigPluginHost-X64-SSE41.exe", true},
        {"/usr/bin/reaper", false},
        {"/opt/bitwig-studio/bitwig studio", false}, // the framework's test is case-sensitive too
        {"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ (hostPathIsBitwig (path), expected) << path;
}

TEST (ProcessorIdentity, HostAnswerIsStableForTheProcess)
{
    const bool first = isHostBitwig();
    EXPECT_FALSE (first); // the test runner is no Bitwig Studio
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (isHostBitwig(), first);
}

// Goes through each combination of flags. The first argument marks an input port, and inputs turn
// the note dialect down even in Bitwig. An output there supports it, but prefers it only when note
// output is on as well.
TEST (ClapCapabilities, NoteDialectOnlyOnTheOutputPortInBitwig)
{
    for (bool bitwig : {false, true})
        for (bool noteOutput : {false, true})
        {
            SCOPED_TRACE (testing::Message() << "bitwig " << bitwig << " note output " << noteOutput);
            EXPECT_FALSE (clapcaps::supportsClapNoteDialect (true, bitwig));
            EXPECT_FALSE (clapcaps::prefersClapNoteDialect (true, bitwig, noteOutput));
            EXPECT_EQ (clapcaps::supportsClapNoteDialect (false, bitwig), bitwig);
            EXPECT_EQ (clapcaps::prefersClapNoteDialect (false, bitwig, noteOutput), bitwig && noteOutput);
        }
    for (bool noteOutput : {false, true})
        for (bool open : {false, true})
            EXPECT_EQ (clapcaps::supportsOutboundEvents (noteOutput, open), noteOutput || open);
    EXPECT_TRUE (clapcaps::isInputMainPort (0));
    EXPECT_FALSE (clapcaps::isInputMainPort (1));
    EXPECT_FALSE (clapcaps::isInputMainPort (-1));
}

namespace
{
    // Holds a copy of one pushed event. The header is stored separately so the type can be read
    // before choosing between note and expr.
    struct Pushed
    {
        clap::EventHeader header;
        clap::NoteEvent note;
        clap::NoteExpressionEvent expr;
    };

    class Queue : public clap::OutputEventQueue
    {
    public:
        // The parameter refers to the header at the front of a larger event, so the type must be
        // checked first to know how many bytes may be copied. A copy is needed because the
        // sender's event may be gone once the call returns.
        bool tryPush (const clap::EventHeader& h) noexcept override
        {
            Pushed p{};
            p.header = h;
            if (h.type == clap::noteExpression)
                std::memcpy (static_cast<void*> (&p.expr), &h, sizeof p.expr);
            else
                std::memcpy (static_cast<void*> (&p.note), &h, sizeof p.note);
            events.push_back (p);
            return true;
        }
        std::vector<Pushed> events;
    };

    // Builds a tracker with notes already held. Ids start at 100 and follow the order of the list,
    // not the channel: {2, 60}, {2, 64}, {5, 70} become 100, 101 and 102.
    clap::NoteTracker trackerWith (std::initializer_list<std::pair<int, int>> channelAndKey)
    {
        clap::NoteTracker t;
        int id = 100;
        for (const auto& [ch, key] : channelAndKey)
        {
            auto& c = t.channels[(size_t)ch];
            c.notes[(size_t)c.count++] = {id++, (std::int16_t)key};
        }
        return t;
    }
} // namespace

// The size of 40 follows from the layout: the velocity starts at byte 32 and is an eight-byte
// double. The note id at 16 comes right after the header.
TEST (ClapNoteRoutines, EventsAreFilledAsTheStandardLaysThemOut)
{
    Queue q;
    sendClapNoteEvent (q, clap::noteOn, 77, 5, 3, 64, 0.25);
    ASSERT_EQ (q.events.size(), 1u);
    const auto& e = q.events[0].note;
    EXPECT_EQ (e.header.size, 40u);
    EXPECT_EQ (e.header.time, 77u);
    EXPECT_EQ (e.header.spaceId, 0);
    EXPECT_EQ (e.header.type, 0);
    EXPECT_EQ (e.header.flags, 0u);
    EXPECT_EQ (e.noteId, 5);
    EXPECT_EQ (e.portIndex, 0);
    EXPECT_EQ (e.channel, 3);
    EXPECT_EQ (e.key, 64);
    EXPECT_DOUBLE_EQ (e.velocity, 0.25);
    // Offsets a host reads them at.
    EXPECT_EQ (offsetof (clap::NoteEvent, noteId), 16u);
    EXPECT_EQ (offsetof (clap::NoteEvent, velocity), 32u);
    EXPECT_EQ (offsetof (clap::NoteExpressionEvent, value), 32u);
    EXPECT_EQ (offsetof (clap::MidiEvent, data), 18u);
}

// Releasing sends one note-off with velocity 0 for each held note and sets the channel's count to
// 0. The second release then finds only key 70, which shows that channel 2 is not released twice.
TEST (ClapNoteRoutines, ReleasingOneChannelLeavesTheOthers)
{
    auto t = trackerWith ({{2, 60}, {2, 64}, {5, 70}});
    Queue q;
    releaseClapNotesOfChannel (t, q, 9, 2);
    ASSERT_EQ (q.events.size(), 2u);
    for (const auto& p : q.events)
    {
        EXPECT_EQ (p.note.header.type, clap::noteOff);
        EXPECT_EQ (p.note.channel, 2);
        EXPECT_EQ (p.note.velocity, 0.0);
    }
    EXPECT_EQ (q.events[0].note.noteId, 100);
    EXPECT_EQ (q.events[1].note.key, 64);
    EXPECT_EQ (t.channels[2].count, 0);
    EXPECT_EQ (t.channels[5].count, 1);

    q.events.clear();
    releaseAllClapNotes (t, q, 9);
    ASSERT_EQ (q.events.size(), 1u);
    EXPECT_EQ (q.events[0].note.key, 70);
    EXPECT_EQ (t.channels[5].count, 0);
}

// A channel-wide value becomes one event per held note, each with that note's own id and key.
// Channel 6 gets nothing, and the count stays at 2 because the notes go on sounding.
TEST (ClapNoteRoutines, ChannelExpressionReachesEveryHeldNoteAndKeepsThem)
{
    auto t = trackerWith ({{4, 60}, {4, 67}, {6, 70}});
    Queue q;
    sendClapChannelExpression (t, q, 3, 4, clap::pressure, 0.75);
    ASSERT_EQ (q.events.size(), 2u);
    EXPECT_EQ (q.events[0].expr.expressionId, clap::pressure);
    EXPECT_EQ (q.events[0].expr.noteId, 100);
    EXPECT_EQ (q.events[1].expr.noteId, 101);
    EXPECT_EQ (q.events[1].expr.key, 67);
    EXPECT_DOUBLE_EQ (q.events[1].expr.value, 0.75);
    EXPECT_EQ (t.channels[4].count, 2);
}
