/*
 * Checks the time-signature helpers and the pattern bank: how ids and counters are handed out,
 * where cleared patterns go, and how a pattern is bound to a note sequence it does not own. Banks
 * are built fresh inside the tests, so the expected ids follow from the order of calls within one
 * test. Clearing moves patterns to a removed list, and binding moves a pattern's own sequence to a
 * retired list, so raw pointers taken earlier stay usable; some tests hold such pointers on
 * purpose. Tests with a table run one body per row.
 */
#include "model/Patterns.h"
#include "model/TimeSignature.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace
{
    // Keeps list order, so a single comparison checks both which patterns are present and how they
    // are ordered.
    std::vector<int> idsOf (const PatternBank::PatternList& list)
    {
        std::vector<int> ids;
        for (const auto& p : list)
            ids.push_back (p->id);
        return ids;
    }

    // One such note is enough to make a sequence count as holding content.
    NoteData someNote()
    {
        NoteData n;
        n.startBeat = 1.0;
        return n;
    }
} // namespace

// ---- Time signatures ----

TEST (TimeSignature, PacksAndMeasures)
{
    struct Case
    {
        int numerator, denominator;
        std::uint32_t packed;
        double bar, unit;
    };
    // The numerator sits in the high 16 bits and the denominator in the low 16, so 7/8 packs to 7
    // * 65536 + 8 = 0x00070008. Lengths are in quarter-note beats: a unit of 7/8 is 4 / 8 = 0.5
    // and the bar is 7 * 0.5 = 3.5.
    const Case cases[] = {
        {7, 8, 0x00070008u, 3.5, 0.5},     {4, 4, 0x00040004u, 4.0, 1.0}, {6, 8, 0x00060008u, 3.0, 0.5},
        {32, 32, 0x00200020u, 4.0, 0.125}, {1, 1, 0x00010001u, 4.0, 4.0}, {3, 2, 0x00030002u, 6.0, 2.0},
    };
    for (const auto& c : cases)
    {
        const auto packed = packTimeSignature (c.numerator, static_cast<std::uint16_t> (c.denominator));
        EXPECT_EQ (packed, c.packed) << c.numerator << "/" << c.denominator;
        const auto [n, d] = unpackTimeSignature (packed);
        EXPECT_EQ (n, c.numerator);
        EXPECT_EQ (d, c.denominator);
        EXPECT_DOUBLE_EQ (beatsPerBar (n, d), c.bar);
        EXPECT_DOUBLE_EQ (beatsPerTimeSigUnit (n, d), c.unit);
    }
}

TEST (TimeSignature, Validity)
{
    struct Case
    {
        int numerator;
        // 32 bits wide, so that 65540 = 65536 + 4 reaches the check uncut.
        std::uint32_t denominator;
        bool valid;
    };
    // The numerator may run from 1 to 32; 0, 33 and -4 are refused. Denominators 1, 4, 16 and 32
    // pass, while 3 (no power of two), 64 (too large) and 0 fail.
    const Case cases[] = {
        {4, 4, true},  {32, 32, true}, {1, 1, true},  {7, 16, true},  {0, 4, false},     {33, 4, false},
        {3, 3, false}, {4, 64, false}, {4, 0, false}, {-4, 4, false}, {4, 65540, false}, // 4 in the low 16 bits must
                                                                                         // not pass
    };
    for (const auto& c : cases)
        EXPECT_EQ (isValidTimeSignature (c.numerator, c.denominator), c.valid) << c.numerator << "/" << c.denominator;
}

// ---- Patterns and ids ----

TEST (PatternBank, ResetToDefault)
{
    struct Case
    {
        double beats, expectedLength;
    };
    // The default pattern is at least 4 beats long: 2.0 and -1.0 are raised to 4.0, and 16.0 is
    // kept.
    for (const auto& c : {Case{2.0, 4.0}, Case{16.0, 16.0}, Case{-1.0, 4.0}})
    {
        PatternBank bank;
        // Fill the bank first, so that each check after the reset would fail if old content
        // survived. `changed` is cleared to prove that the reset itself sets it.
        bank.addPattern ("old", 8.0);
        bank.addTrack ("old track");
        bank.markers().push_back (Marker{});
        bank.armed = 3;
        bank.changed = false;

        bank.resetToDefault (c.beats);
        ASSERT_EQ (bank.patterns().size(), 1u);
        const auto& p = *bank.patterns()[0];
        EXPECT_EQ (p.id, 1);
        EXPECT_EQ (p.name, "Pattern 1");
        EXPECT_DOUBLE_EQ (p.lengthBeats, c.expectedLength);
        EXPECT_TRUE (p.ownsSequence());
        // `sequence` is the pointer in use and `ownedSequence` holds the ownership; they agree
        // until the pattern is bound elsewhere.
        EXPECT_EQ (p.sequence, p.ownedSequence.get());
        ASSERT_EQ (bank.tracks().size(), 1u);
        EXPECT_EQ (bank.tracks()[0].id, 1);
        EXPECT_EQ (bank.tracks()[0].name, "MAIN");
        EXPECT_TRUE (bank.tracks()[0].clips.empty());
        EXPECT_TRUE (bank.markers().empty());
        EXPECT_EQ (bank.armed, 0);
        EXPECT_TRUE (bank.changed);
        // The counters restart as well: the default pattern and track each took id 1, and no clip
        // was made.
        EXPECT_EQ (bank.nextPatternId(), 2);
        EXPECT_EQ (bank.nextTrackId(), 2);
        EXPECT_EQ (bank.nextClipId(), 1);
    }
}

TEST (PatternBank, AddPatternNamesAndClampsLength)
{
    PatternBank bank;
    bank.resetToDefault (2.0);
    // The reset used id 1, so this pattern gets 2 and an empty name is built from that id. The
    // length of 0.1 is raised to the floor of 0.25 beats.
    const Pattern* p = bank.addPattern ("", 0.1);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->id, 2);
    EXPECT_EQ (p->name, "Pattern 2");
    EXPECT_DOUBLE_EQ (p->lengthBeats, 0.25);
    const Pattern* named = bank.addPattern ("Verse", 12.0);
    EXPECT_EQ (named->name, "Verse");
    EXPECT_EQ (named->id, 3);
    EXPECT_NE (named->sequence, p->sequence) << "every pattern gets its own sequence";
}

TEST (PatternBank, ExplicitIdsRaiseTheCounterAndAreChecked)
{
    PatternBank bank;
    // An explicit id moves the counter just past itself, here to 8, so a later addPattern cannot
    // collide with it.
    ASSERT_NE (bank.addPatternWithId (7, "", 4.0), nullptr);
    EXPECT_EQ (bank.patterns().back()->name, "") << "the reader's name is taken as it is";
    EXPECT_EQ (bank.nextPatternId(), 8);
    EXPECT_EQ (bank.addPattern ("", 4.0)->id, 8);
    // A free id below the counter is accepted and leaves the counter alone: the larger of 9 and 3
    // + 1 is 9.
    ASSERT_NE (bank.addPatternWithId (3, "Three", 4.0), nullptr);
    EXPECT_EQ (bank.nextPatternId(), 9);

    struct Case
    {
        const char* name;
        int id;
    };
    // INT_MAX is refused because the counter would have to become INT_MAX + 1, which overflows an
    // int.
    const Case refused[] = {{"duplicate", 7},
                            {"duplicate of a counted id", 8},
                            {"zero", 0},
                            {"negative", -5},
                            {"no room for a next id", INT_MAX}};
    for (const auto& c : refused)
    {
        // Cleared per row, so a refused call is shown to leave no trace: no pattern added, counter
        // unmoved, flag still false.
        bank.changed = false;
        EXPECT_EQ (bank.addPatternWithId (c.id, "x", 4.0), nullptr) << c.name;
        EXPECT_EQ (bank.patterns().size(), 3u) << c.name;
        EXPECT_EQ (bank.nextPatternId(), 9) << c.name;
        EXPECT_FALSE (bank.changed) << c.name;
    }
    // The largest id that can be given by hand. It leaves the counter at INT_MAX, which is not
    // handed out itself, so addPattern can return null and callers must be ready for that.
    ASSERT_NE (bank.addPatternWithId (INT_MAX - 1, "top", 4.0), nullptr);
    EXPECT_EQ (bank.nextPatternId(), INT_MAX);
    EXPECT_EQ (bank.addPattern ("", 4.0), nullptr) << "the counter has no id left to give";
}

TEST (PatternBank, FindById)
{
    PatternBank bank;
    bank.addPatternWithId (4, "a", 4.0);
    bank.addPatternWithId (9, "b", 4.0);
    ASSERT_NE (findPatternById (bank.patterns(), 9), nullptr);
    EXPECT_EQ (findPatternById (bank.patterns(), 9)->name, "b");
    EXPECT_EQ (findPatternById (bank.patterns(), 5), nullptr);
    EXPECT_EQ (findPatternById ({}, 1), nullptr);
}

TEST (PatternBank, RemovedPatternsKeepTheNewest64Alive)
{
    PatternBank bank;
    NoteSequence* firstRemovedSequence = nullptr;
    int made = 0;
    // 30 + 25 + 15 = 70 patterns against a limit of 64. The first two rounds leave 55 in the list,
    // so the limit is crossed only in the third and has to hold across calls, not per call.
    for (int round : {30, 25, 15})
    {
        for (int i = 0; i < round; ++i)
        {
            auto* p = bank.addPattern ("", 4.0);
            ++made;
            // Pattern 70 is the last one made, so its sequence must be among the 64 kept.
            if (made == 70)
                firstRemovedSequence = p->sequence;
        }
        // Unlike clearAll, this leaves the id counter running, so ids go on from 1 to 70 over the
        // rounds.
        bank.clearPatterns();
        EXPECT_TRUE (bank.patterns().empty());
    }
    ASSERT_EQ (bank.removedPatterns().size(), 64u);
    std::vector<int> expected;
    // The oldest six, ids 1 to 6, were dropped; the rest keep the order in which they were made.
    for (int id = 7; id <= 70; ++id)
        expected.push_back (id);
    EXPECT_EQ (idsOf (bank.removedPatterns()), expected);

    // A removed pattern's sequence is still usable (ASan would flag a freed one).
    ASSERT_NE (firstRemovedSequence, nullptr);
    firstRemovedSequence->insertNote (someNote());
    EXPECT_EQ (firstRemovedSequence->getNoteCount(), 1);

    // Comes last, since the raw sequence pointer held above cannot be relied on once the removed
    // patterns are freed.
    bank.freeRetired();
    EXPECT_TRUE (bank.removedPatterns().empty());
}

TEST (PatternBank, ClearAllResetsCounters)
{
    PatternBank bank;
    bank.addPatternWithId (5, "p", 4.0);
    auto& t = bank.addTrack ("");
    EXPECT_EQ (t.name, "Track 1");
    // Clip id 12 pushes the clip counter beyond 1, so the check after clearAll is a real one.
    bank.addClip (bank.tracks()[0], 12, 5);
    bank.armed = 2;
    bank.clearAll();
    EXPECT_TRUE (bank.patterns().empty());
    EXPECT_TRUE (bank.tracks().empty());
    EXPECT_EQ (bank.nextPatternId(), 1);
    EXPECT_EQ (bank.nextTrackId(), 1);
    EXPECT_EQ (bank.nextClipId(), 1);
    EXPECT_EQ (bank.armed, 0);
    // The removed pattern is still held although the counter is back at 1, so a later pattern may
    // carry the same id as a removed one.
    EXPECT_EQ (bank.removedPatterns().size(), 1u);
}

// ---- Tracks and clips ----

TEST (PatternBank, TracksAndClips)
{
    PatternBank bank;
    EXPECT_EQ (bank.addTrack ("").name, "Track 1");
    // Unlike addPatternWithId, an empty name is filled in from the id here.
    ASSERT_NE (bank.addTrackWithId (5, ""), nullptr);
    EXPECT_EQ (bank.tracks().back().name, "Track 5");
    EXPECT_EQ (bank.nextTrackId(), 6);
    EXPECT_EQ (bank.addTrackWithId (5, "again"), nullptr);
    EXPECT_EQ (bank.addTrackWithId (0, "zero"), nullptr);
    EXPECT_EQ (bank.addTrack ("Drums").id, 6);

    bank.changed = false;
    // The arguments after the track are the clip id and the pattern id. The bank holds no pattern
    // 3, so addClip does not require the pattern to exist.
    Clip& c = bank.addClip (bank.tracks()[0], 10, 3);
    EXPECT_TRUE (bank.changed);
    EXPECT_EQ (c.id, 10);
    EXPECT_EQ (c.patternId, 3);
    EXPECT_EQ (c.kind, 0);
    EXPECT_DOUBLE_EQ (c.lengthBeats, 4.0);
    EXPECT_DOUBLE_EQ (c.takeLengthBeats, 4.0);
    EXPECT_EQ (c.loopCount, 1);
    EXPECT_TRUE (c.cues.empty());
    EXPECT_EQ (bank.nextClipId(), 11);
    bank.addClip (bank.tracks()[0], 4, 3);
    EXPECT_EQ (bank.nextClipId(), 11) << "the counter never goes down";

    const Cue cue;
    EXPECT_EQ (cue.index, -1);
    EXPECT_DOUBLE_EQ (cue.releaseBeat, -1.0);
    EXPECT_EQ (cue.velocity, 100);

    // A clip can store a length below 0.25; the floor is applied when the effective length is
    // asked for.
    Clip shortClip;
    shortClip.lengthBeats = 0.1;
    EXPECT_DOUBLE_EQ (shortClip.effectiveLengthBeats(), 0.25);
}

TEST (Track, SortClipsIsStable)
{
    Track t;
    // Clips 1 and 3 both start at 8.0 and must keep their relative order, which gives 2 (0.0), 4
    // (4.0), 1, 3.
    const double starts[] = {8.0, 0.0, 8.0, 4.0};
    for (int i = 0; i < 4; ++i)
    {
        Clip c;
        c.id = i + 1;
        c.startBeat = starts[i];
        t.clips.push_back (c);
    }
    t.sortClips();
    std::vector<int> ids;
    for (const auto& c : t.clips)
        ids.push_back (c.id);
    EXPECT_EQ (ids, (std::vector<int>{2, 4, 1, 3}));
}

// ---- Binding ----

TEST (PatternBinding, OwnSequenceStaysAliveAfterBinding)
{
    NoteSequence live;
    Pattern p (1, "Pattern 1", 4.0);
    NoteSequence* own = p.sequence;
    own->insertNote (someNote());
    p.runtimeFlag = true;

    // The pattern's own sequence moves to `retiredSequences` and is not destroyed, so `own` still
    // points at the same object with its note. The flag set above is cleared by the binding.
    p.bindSequence (live);
    EXPECT_EQ (p.sequence, &live);
    EXPECT_FALSE (p.ownsSequence());
    EXPECT_FALSE (p.runtimeFlag);
    ASSERT_EQ (p.retiredSequences.size(), 1u);
    EXPECT_EQ (p.retiredSequences[0].get(), own);
    EXPECT_EQ (own->getNoteCount(), 1) << "a reader may still hold the old sequence";

    // Binding once more retires nothing further.
    NoteSequence other;
    // `live` does not belong to the pattern, so replacing it leaves nothing to retire.
    p.bindSequence (other);
    EXPECT_EQ (p.sequence, &other);
    EXPECT_EQ (p.retiredSequences.size(), 1u);
}

TEST (PatternBinding, BindingToItsOwnSequenceKeepsIt)
{
    Pattern p (1, "Pattern 1", 4.0);
    NoteSequence* own = p.sequence;
    // Must not retire the sequence: the pattern would then use one it no longer counts as its own.
    p.bindSequence (*own);
    EXPECT_TRUE (p.ownsSequence());
    EXPECT_EQ (p.sequence, own);
    EXPECT_TRUE (p.retiredSequences.empty());
}

TEST (PatternBinding, EnsureBoundPatternNeverDropsContent)
{
    struct Case
    {
        const char* name;
        void (*prepare) (PatternBank&);
        std::size_t expectedPatterns;
        int expectedBoundId;
        double expectedLength;
    };
    // An empty bank gets a 16-beat default pattern. An empty first pattern is bound and keeps its
    // 8 beats. If that pattern has notes, a stored state or a CC lane, binding it would hide them,
    // so a second 16-beat pattern is added and bound.
    const Case cases[] = {
        {"empty bank gets its default", [] (PatternBank&) {}, 1, 1, 16.0},
        {"empty first pattern is bound", [] (PatternBank& b) { b.addPattern ("", 8.0); }, 1, 1, 8.0},
        {"first pattern with notes keeps them",
         [] (PatternBank& b) { b.addPattern ("", 8.0)->sequence->insertNote (someNote()); }, 2, 2, 16.0},
        {"first pattern with a stored state keeps it",
         [] (PatternBank& b) { b.addPattern ("", 8.0)->sequence->addState ("kept"); }, 2, 2, 16.0},
        {"first pattern with a CC lane keeps it",
         [] (PatternBank& b) { b.addPattern ("", 8.0)->sequence->setCCLanes ({CCAutomationLane{}}); }, 2, 2, 16.0},
    };
    for (const auto& c : cases)
    {
        PatternBank bank;
        NoteSequence live;
        c.prepare (bank);
        bank.changed = false;

        Pattern* bound = ensureBoundPattern (bank, live);
        ASSERT_NE (bound, nullptr) << c.name;
        EXPECT_TRUE (bank.changed) << c.name;
        EXPECT_EQ (bound->sequence, &live) << c.name;
        EXPECT_EQ (bound->id, c.expectedBoundId) << c.name;
        EXPECT_DOUBLE_EQ (bound->lengthBeats, c.expectedLength) << c.name;
        EXPECT_EQ (bank.patterns().size(), c.expectedPatterns) << c.name;
        EXPECT_EQ (bank.firstBoundPattern(), bound) << c.name;
        // Two patterns mean the first was passed over, so it must still use its own sequence.
        if (c.expectedPatterns == 2)
        {
            const auto& first = *bank.patterns()[0];
            EXPECT_TRUE (first.ownsSequence()) << c.name;
            EXPECT_EQ (bound->name, "Pattern 2") << c.name;
        }

        // A second call finds the binding and changes nothing.
        EXPECT_EQ (ensureBoundPattern (bank, live), bound) << c.name;
        EXPECT_EQ (bank.patterns().size(), c.expectedPatterns) << c.name;
    }
}
