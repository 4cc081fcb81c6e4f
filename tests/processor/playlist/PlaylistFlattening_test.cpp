// The arrangement flattened into one note list: windows per repeat, notes cut at the clip's end,
// offsets that keep a note's true start for its curves, and ids that stay between flattenings.
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/playlist/PlaylistFlattening.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // One pattern, one track and the state a flattening leaves behind. `out` and `ids` live as
    // long as the arrangement, so a second flatten() builds on the first, which the test of
    // lasting ids relies on.
    struct Arrangement
    {
        PatternBank bank;
        Track* track = nullptr;
        Pattern* pattern = nullptr;
        NoteSequence out;
        PlaylistIdMap ids;

        explicit Arrangement (double patternBeats = 4.0)
        {
            pattern = bank.addPattern ("P", patternBeats);
            track = &bank.addTrack ("T");
        }
        void note (int number, double start, double length) { pattern->sequence->addNote (number, start, length); }
        Clip& clip (double start, double length, double offset = 0.0, int repeat = 1, int patternId = -1)
        {
            // The counter is shared by all arrangements of the run, so no two clips made here get
            // the same id, even in different banks.
            static int nextId = 100;
            // A negative patternId stands for the arrangement's own pattern; a number such as 999
            // names one the bank does not hold.
            auto& c = bank.addClip (*track, ++nextId, patternId < 0 ? pattern->id : patternId);
            c.startBeat = start;
            c.lengthBeats = length;
            c.patternOffsetBeats = offset;
            c.loopCount = repeat;
            return c;
        }
        NoteSequence::NoteList flatten (bool kindOne = false)
        {
            flattenPlaylist (ids, bank, out, kindOne);
            auto notes = out.getNotes();
            // The checks index notes by position, so the start beat fixes the order here.
            // std::sort is not stable: notes with equal starts would have no defined order, so a
            // test needs distinct starts.
            std::sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.startBeat < b.startBeat; });
            return notes;
        }
    };
} // namespace

TEST (PlaylistFlattening, UnknownPatternsAndShortClips)
{
    Arrangement a;
    a.note (60, 0.0, 1.0);
    a.note (62, 1.5, 2.0); // crosses the clip's end
    a.note (64, 3.0, 1.0); // starts after it
    a.clip (0.0, 4.0, 0.0, 1, 999);
    EXPECT_TRUE (a.flatten().empty()) << "a pattern that does not exist contributes nothing";

    a.track->clips.clear();
    // The clip covers beats 8 to 10.5, which is pattern beats 0 to 2.5. Note 62 lands on 8 + 1.5 =
    // 9.5 and would sound until 11.5, so its end is overridden; note 64 at pattern beat 3 falls
    // outside.
    a.clip (8.0, 2.5);
    const auto notes = a.flatten();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 8.0);
    EXPECT_DOUBLE_EQ (notes[0].referenceEndBeat, -1.0);
    EXPECT_DOUBLE_EQ (notes[1].startBeat, 9.5);
    EXPECT_DOUBLE_EQ (notes[1].lengthBeats, 2.0) << "the length stays";
    EXPECT_DOUBLE_EQ (notes[1].referenceEndBeat, 10.5) << "the end override at the clip's end";
}

TEST (PlaylistFlattening, AnOffsetNoteStartsAtTheWindowWithItsTrueStartForItsCurves)
{
    Arrangement a;
    a.note (60, 0.5, 2.0);
    // The offset puts pattern beat 1 on beat 4. The note's true start is 4 - 1 + 0.5 = 3.5, and it
    // still sounds when the window opens, so it is kept.
    a.clip (4.0, 3.0, 1.0);
    const auto notes = a.flatten();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 4.0);
    EXPECT_DOUBLE_EQ (notes[0].referenceStartBeat, 3.5);
}

TEST (PlaylistFlattening, RepeatsAndTheirLimits)
{
    struct Case
    {
        const char* what;
        double patternBeats, clipLength, offset;
        int repeat;
        size_t expected;
        double secondStart;
    };
    // With repeat 0 the count is the clip length over the step between windows: 40 / 4 = 10 and
    // 0.5 / 0.0625 = 8. In the third row 1000 / 0.25 would give 4000, so the limit decides.
    const Case cases[] = {
        {"repeat 3 on a long clip: three times", 4.0, 40.0, 0.0, 3, 3, 4.0},
        {"repeat 0: to the clip's end", 4.0, 40.0, 0.0, 0, 10, 4.0},
        {"never more than 512 repeats", 0.25, 1000.0, 0.0, 0, 512, 0.25},
        {"a pattern shorter than the offset advances a sixteenth", 0.25, 0.5, 1.0, 0, 8, 0.0625},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Arrangement a (c.patternBeats);
        // A note at the offset, long enough to sound in every window.
        a.note (60, c.offset, 0.01);
        a.clip (0.0, c.clipLength, c.offset, c.repeat);
        const auto notes = a.flatten();
        EXPECT_EQ (notes.size(), c.expected);
        if (notes.size() > 1)
        {
            EXPECT_NEAR (notes[1].startBeat, c.secondStart, 1e-9);
        }
    }
}

TEST (PlaylistFlattening, IdsStayAcrossFlatteningsAndANewClipGetsNewOnes)
{
    Arrangement a;
    a.note (60, 0.0, 1.0);
    a.note (64, 2.0, 1.0);
    a.clip (0.0, 4.0);
    std::vector<int> first;
    for (const auto& n : a.flatten())
        first.push_back (n.id);
    std::vector<int> again;
    for (const auto& n : a.flatten())
        again.push_back (n.id);
    EXPECT_EQ (first, again);

    a.clip (8.0, 4.0);
    const auto notes = a.flatten();
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[0].id, first[0]);
    EXPECT_EQ (notes[1].id, first[1]);
    // The last two notes come from the same pattern notes as the first two, so an id has to depend
    // on the clip as well as on the pattern note.
    EXPECT_NE (notes[2].id, first[0]);
    EXPECT_NE (notes[3].id, first[1]);
    EXPECT_NE (notes[2].id, notes[3].id);
}

TEST (PlaylistFlattening, TheProcessorRebuildsItsPlaylistSequenceWhenThePlaylistPlays)
{
    QuillotoneAudioProcessor p;
    auto& bank = p.getPatternBank();
    auto* pattern = bank.addPattern ("P", 4.0);
    pattern->sequence->addNote (60, 1.0, 1.0);
    auto& track = bank.addTrack ("T");
    auto& clip = bank.addClip (track, 1, pattern->id);
    clip.startBeat = 8.0;
    bank.changed = true;
    // This refresh must leave the change pending: nothing marks the bank again before the second
    // refresh, which still has to pick it up.
    p.refreshPlaylistSequence();
    EXPECT_EQ (p.getPlaylistSequence().getNoteCount(), 0) << "the playlist is off";

    p.getPlaylistFlags().playlistMode.store (true);
    p.refreshPlaylistSequence();
    const auto notes = p.getPlaylistSequence().getNotes();
    ASSERT_EQ (notes.size(), 1u) << "changed while it was off: rebuilt once it is on";
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 9.0);
    EXPECT_FALSE (p.isPlaylistTrivial()) << "a clip later than beat 0";
}

// What an export or a render takes: the sketch's notes while the playlist is off or adds nothing,
// the arrangement flattened afresh while it plays patterns, without rebuilding what plays.
TEST (PlaylistFlattening, RenderNotesAreTheArrangementOnlyWhileThePlaylistAddsSomething)
{
    QuillotoneAudioProcessor p;
    p.getLiveSequence().addNote (50, 0.0, 1.0);
    auto& bank = p.getPatternBank();
    auto* pattern = bank.addPattern ("P", 4.0);
    pattern->sequence->addNote (60, 1.0, 1.0);
    auto& clip = bank.addClip (bank.addTrack ("T"), 1, pattern->id);
    struct Case
    {
        const char* name;
        bool playlistOn;
        double clipStart;
        int key;
        double start;
    };
    // The key tells the source: 50 is the live sequence's note, 60 the pattern's. The second row
    // has a clip in place and the playlist on, yet still expects the live note.
    const Case cases[] = {
        {"playlist off", false, 8.0, 50, 0.0},
        {"one plain clip adds nothing", true, 0.0, 50, 0.0},
        {"a clip at beat 8", true, 8.0, 60, 9.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clip.startBeat = c.clipStart;
        p.getPlaylistFlags().playlistMode.store (c.playlistOn);
        std::vector<NoteData> notes;
        p.getRenderNotes (notes);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].noteNumber, c.key);
        EXPECT_DOUBLE_EQ (notes[0].startBeat, c.start);
        // Nothing in this test calls refreshPlaylistSequence, so the sequence stays empty unless
        // getRenderNotes itself writes to it.
        EXPECT_EQ (p.getPlaylistSequence().getNoteCount(), 0) << "what plays is not rebuilt";
    }
}
