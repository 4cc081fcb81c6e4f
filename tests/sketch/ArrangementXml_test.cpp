/*
 * Checks that a whole arrangement, with its patterns, tracks, clips, takes, markers and id
 * counters, survives being written to XML and read back, and that bad XML still gives a usable
 * bank. Reading replaces what the bank held and works into a live sequence supplied by the caller.
 * A pattern either owns its notes or adopts that live sequence, and an adopted one is stored as a
 * mark without notes. Numbers out of range are clamped or replaced by defaults, and clashing ids
 * are given new values.
 */
#include "sketch/ArrangementXml.h"

#include "SketchTestData.h"

#include <gtest/gtest.h>

using namespace quillotone;
using sketchtest::parse;

namespace
{
    // Note ids are set to 0 on both sides, so that notes compare by content. The list is taken by
    // value, which leaves the caller's notes as they were.
    std::vector<NoteData> withoutIds (std::vector<NoteData> notes)
    {
        for (auto& n : notes)
            n.id = 0;
        return notes;
    }

    // A bank with something in every field the section stores.
    void buildBank (PatternBank& bank, NoteSequence& live)
    {
        // A fixed seed gives the same notes and lanes in each run, so a failure can be repeated.
        sketchtest::Random r (21);
        bank.clearAll();
        auto* adopted = bank.addPattern ("Live", 16.0);
        // The pattern points at the caller's sequence and does not own it, so that sequence has to
        // outlive the bank.
        adopted->bindSequence (live);
        adopted->colour = (int)0xFF22C55E;

        // The quotes and the accented letter need escaping and correct encoding to come back
        // unchanged.
        auto* verse = bank.addPatternWithId (7, "Verse \"é\"", 8.5);
        verse->trigger = true;
        verse->colour = 0x00000010; // alpha 0 is still a colour
        std::vector<NoteData> notes;
        for (int i = 0; i < 5; ++i)
            notes.push_back (sketchtest::randomNote (r));
        verse->sequence->setNotes (notes);
        verse->sequence->setCCLanes ({sketchtest::randomLane (r, 3)});
        EXPECT_GT (verse->sequence->addState ("Alt"), 0);

        bank.addPattern ("", 2.0); // own, empty sequence

        auto& main = bank.addTrack ("MAIN");
        main.colour = -5;
        main.solo = true;
        // Each clip is filled in before the next is added, so no reference is used after a call
        // that may grow the track's list.
        auto& c1 = bank.addClip (main, 3, 7);
        c1.name = "Intro";
        c1.colour = 9;
        c1.startBeat = 0.0;
        c1.lengthBeats = 8.5;
        c1.patternOffsetBeats = 0.5;
        c1.loopCount = 3;
        // Carries a take with two cues, one with a negative pitch-side value, while its source
        // pattern 7 differs from the pattern 1 the clip itself refers to. Swapping the two
        // references on reading would show.
        auto& c2 = bank.addClip (main, 4, 1);
        c2.kind = 1;
        c2.hasTake = true;
        c2.takeSourcePattern = 7;
        c2.takeLengthBeats = 6.0;
        c2.cues = {Cue{0, 0.5, 1.5, 60, 2, 90}, Cue{1, 2.0, -1.0, 62, 2, 100}};
        c2.startBeat = 16.0;
        c2.muted = true;
        auto& c3 = bank.addClip (main, 9, 7);
        c3.startBeat = 24.0;
        c3.hasTake = true; // a take without cues
        auto* second = bank.addTrackWithId (5, "Keys");
        second->muted = true;

        bank.markers().push_back ({0.0, "Start", 4, 4});
        bank.markers().push_back ({32.0, "", 7, 8});
        bank.armed = 2;
    }
} // namespace

TEST (ArrangementXml, BankSurvivesWriteAndRead)
{
    // Declared before the bank, so it is destroyed after the bank that points to it.
    NoteSequence live;
    PatternBank bank;
    buildBank (bank, live);

    auto written = writeArrangement (bank);
    EXPECT_EQ (written->getStringAttribute ("fmt"), "1");
    EXPECT_EQ (written->getIntAttribute ("armed"), 2);
    const auto* adoptedElement = written->getChildElement (0);
    EXPECT_EQ (adoptedElement->getStringAttribute ("adopt"), "1");
    // The live notes do not belong to the arrangement, so the adopted pattern writes no children.
    EXPECT_EQ (adoptedElement->getNumChildElements(), 0);
    // Element 2 is the empty pattern. It still writes a Notes element, and its colour was never
    // set, so no colour attribute appears.
    EXPECT_NE (written->getChildElement (2)->getChildByName ("Notes"), nullptr);
    EXPECT_FALSE (written->getChildElement (2)->hasAttribute ("col"));

    NoteSequence otherLive;
    PatternBank back;
    // Must be gone after reading; if it stayed, the pattern counts below would differ.
    back.addPattern ("stale", 4.0);
    readArrangement (back, *sketchtest::throughText (*written), otherLive);

    ASSERT_EQ (back.patterns().size(), bank.patterns().size());
    for (std::size_t i = 0; i < bank.patterns().size(); ++i)
    {
        const auto& a = *bank.patterns()[i];
        const auto& b = *back.patterns()[i];
        EXPECT_EQ (b.id, a.id);
        EXPECT_EQ (b.name, a.name);
        EXPECT_EQ (b.colour, a.colour);
        EXPECT_EQ (b.lengthBeats, a.lengthBeats);
        EXPECT_EQ (b.trigger, a.trigger);
        EXPECT_EQ (b.ownsSequence(), a.ownsSequence());
        if (!a.ownsSequence())
        {
            // The adopted pattern must point at the sequence passed to this read, not at the one
            // used when writing. Its contents were not stored, so the note comparison is skipped.
            EXPECT_EQ (b.sequence, &otherLive);
            continue;
        }
        EXPECT_TRUE (withoutIds (b.sequence->getNotes()) == withoutIds (a.sequence->getNotes())) << "pattern " << i;
        EXPECT_TRUE (b.sequence->getCCLanes() == a.sequence->getCCLanes()) << "pattern " << i;
        const auto sa = a.sequence->getStates(), sb = b.sequence->getStates();
        // The state list may be null, which counts as having none.
        ASSERT_EQ (sb ? sb->size() : 0, sa ? sa->size() : 0);
        if (sa && !sa->empty())
        {
            EXPECT_EQ ((*sb)[0].name, (*sa)[0].name);
            EXPECT_TRUE (withoutIds (*(*sb)[0].notes) == withoutIds (*(*sa)[0].notes));
        }
    }

    ASSERT_EQ (back.tracks().size(), bank.tracks().size());
    for (std::size_t i = 0; i < bank.tracks().size(); ++i)
    {
        const auto& a = bank.tracks()[i];
        const auto& b = back.tracks()[i];
        EXPECT_EQ (b.id, a.id);
        EXPECT_EQ (b.name, a.name);
        EXPECT_EQ (b.colour, a.colour);
        EXPECT_EQ (b.muted, a.muted);
        EXPECT_EQ (b.solo, a.solo);
        EXPECT_EQ (b.clips, a.clips);
    }
    EXPECT_EQ (back.markers(), bank.markers());
    EXPECT_EQ (back.armed, 2);
    EXPECT_TRUE (back.changed);
    // Counters never fall behind the ids that were read.
    EXPECT_GT (back.nextPatternId(), 8);
    EXPECT_GT (back.nextClipId(), 9);
    EXPECT_GT (back.nextTrackId(), 5);
}

TEST (ArrangementXml, StoredIdCountersAreRestoredButNeverBelowIdsInUse)
{
    struct Case
    {
        const char* counters;
        int pattern, track, clip;
    };
    // Ids in use: pattern 3, track 2, clip 4.
    const Case cases[] = {
        {R"(nextPat="40" nextTrack="12" nextClip="90")", 40, 12, 90}, // higher stored counters win
        {R"(nextPat="1" nextTrack="1" nextClip="1")", 4, 3, 5},       // never below what is in use
        {R"(nextPat="-7" nextTrack="nan" nextClip="2147483647")", 4, 3, 5},
        {"", 4, 3, 5},
    };
    // A stored counter is kept when it exceeds the highest id in use; otherwise the counter
    // becomes that id plus one, here 4, 3 and 5. The largest int is rejected as well, since
    // counting on from it would overflow.
    for (const auto& c : cases)
    {
        const std::string text = std::string ("<Arrangement ") + c.counters + R"(>
            <Pattern id="3" name="A"/><Track id="2" name="T"><Clip id="4" pat="3"/></Track></Arrangement>)";
        auto e = parse (text.c_str());
        NoteSequence live;
        PatternBank bank;
        readArrangement (bank, *e, live);
        EXPECT_EQ (bank.nextPatternId(), c.pattern) << c.counters;
        EXPECT_EQ (bank.nextTrackId(), c.track) << c.counters;
        EXPECT_EQ (bank.nextClipId(), c.clip) << c.counters;
    }
}

TEST (ArrangementXml, MarkerTimeSignaturesAreValidated)
{
    struct Case
    {
        const char* attributes;
        int numerator, denominator;
    };
    // The numerator has to be 1 to 32 and the denominator a power of two up to 32. One bad part
    // replaces the whole signature: 5/3 becomes 4/4 and not 5/4.
    const Case cases[] = {
        {R"(tsn="7" tsd="8")", 7, 8},
        {R"(tsn="5" tsd="3")", 4, 4},
        {R"(tsn="0" tsd="4")", 4, 4},
        {R"(tsn="33" tsd="4")", 4, 4},
        {R"(tsn="4" tsd="64")", 4, 4},
        {R"(tsn="4" tsd="0")", 4, 4},
        {R"(tsn="3" tsd="-4")", 4, 4},
        {R"(tsn="32" tsd="32")", 32, 32},
        {R"(tsn="1" tsd="1")", 1, 1},
        {R"(tsn="x")", 4, 4},
        {"", 4, 4},
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String ("<Arrangement><Marker beat=\"4\" ") + c.attributes + "/></Arrangement>";
        NoteSequence live;
        PatternBank bank;
        readArrangement (bank, *juce::parseXML (text), live);
        ASSERT_EQ (bank.markers().size(), 1u);
        EXPECT_EQ (bank.markers()[0].timeSigNumerator, c.numerator) << c.attributes;
        EXPECT_EQ (bank.markers()[0].timeSigDenominator, c.denominator) << c.attributes;
    }
}

TEST (ArrangementXml, HostileArrangementIsMadeUsable)
{
    // Each element breaks a different rule: repeated or negative ids, zero and non-numeric
    // lengths, values out of range, and a clip with two takes.
    auto e = parse (R"(<Arrangement armed="1">
        <Pattern id="2" name="A" len="0"><Notes><Note nn="500" len="0"/></Notes></Pattern>
        <Pattern id="2" name="B" len="nan"><Notes><Note nn="61"/></Notes></Pattern>
        <Pattern id="-4" name="C" adopt="1"><Notes><Note/></Notes></Pattern>
        <Track id="1" name="T">
            <Clip id="5" start="8" len="0" loop="0" kind="2"/>
            <Clip id="5" start="-3" loop="99999999"/>
            <Clip id="6" start="4"><Take srcPat="2" len="2"><Cue nn="300" vel="-5"/></Take><Take srcPat="3"><Cue/></Take></Clip>
        </Track>
        <Track id="1" name="U"/>
        <Marker beat="nan"/>
    </Arrangement>)");
    NoteSequence live;
    PatternBank bank;
    readArrangement (bank, *e, live);

    const auto& patterns = bank.patterns();
    ASSERT_EQ (patterns.size(), 3u);
    // A length of 0 is a number and is raised to the minimum of 0.25, whereas "nan" further down
    // is no number and gives the default of 4.
    EXPECT_EQ (patterns[0]->lengthBeats, 0.25);
    const auto notes = patterns[0]->sequence->getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 127);
    EXPECT_EQ (notes[0].lengthBeats, NoteData::kMinLengthBeats);
    // A second pattern with a taken id keeps its notes under a new id.
    EXPECT_EQ (patterns[1]->name, "B");
    EXPECT_NE (patterns[1]->id, 2);
    EXPECT_EQ (patterns[1]->lengthBeats, 4.0);
    EXPECT_EQ (patterns[1]->sequence->getNotes().at (0).noteNumber, 61);
    EXPECT_EQ (patterns[2]->sequence, &live);
    EXPECT_TRUE (live.getNotes().empty()) << "an adopting pattern's children are ignored";

    ASSERT_EQ (bank.tracks().size(), 2u);
    EXPECT_NE (bank.tracks()[1].id, bank.tracks()[0].id);
    const auto& clips = bank.tracks()[0].clips;
    ASSERT_EQ (clips.size(), 3u);
    // Sorted by start; every id distinct.
    EXPECT_EQ (clips[0].startBeat, 0.0);
    // In the text the clips start at 8, -3 and 4. The negative start becomes 0, and sorting gives
    // 0, 4 and 8, so the first clip written is now the last.
    EXPECT_EQ (clips[1].startBeat, 4.0);
    EXPECT_EQ (clips[2].startBeat, 8.0);
    EXPECT_TRUE (clips[0].id != clips[1].id && clips[1].id != clips[2].id && clips[0].id != clips[2].id);
    // Length 0 rises to 0.25, loop count 0 to 1, and the unknown kind 2 turns into 0. At the other
    // end, 99999999 loops are cut to 1024.
    EXPECT_EQ (clips[2].lengthBeats, 0.25);
    EXPECT_EQ (clips[2].loopCount, 1);
    EXPECT_EQ (clips[2].kind, 0);
    EXPECT_EQ (clips[0].loopCount, 1024);
    // With two Take elements the later one decides source and length: source 3, and the default
    // length 4 instead of the first take's 2. Cues add up across both, which gives two.
    const auto& take = clips[1];
    EXPECT_TRUE (take.hasTake);
    EXPECT_EQ (take.takeSourcePattern, 3);
    EXPECT_EQ (take.takeLengthBeats, 4.0);
    ASSERT_EQ (take.cues.size(), 2u);
    EXPECT_EQ (take.cues[0].noteNumber, 127);
    EXPECT_EQ (take.cues[0].velocity, 0);
    // A cue without attributes must equal a default-constructed one, so the reader's defaults have
    // to match those of the struct.
    EXPECT_EQ (take.cues[1], Cue{});
    EXPECT_EQ (bank.markers().at (0).beat, 0.0);
}
