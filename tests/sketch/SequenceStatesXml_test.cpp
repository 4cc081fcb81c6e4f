/*
 * Checks the parts of a sketch that surround its notes and lanes: a sequence's saved states, the
 * notes clip with its SHA-256 digest, the sketch's identity and its tempo. State tests fill a
 * NoteSequence, write it with writeSequenceStates and load the result into another one, or feed
 * literal XML to readSequenceStates and look at ids, current state and next id. Clip tests pin the
 * exact text, since the digest is taken over it and one changed character gives another digest.
 * The remaining tests cover small readers that decide between keeping, replacing and refusing a
 * stored value.
 */
#include "sketch/CCLaneXml.h"
#include "sketch/SequenceStatesXml.h"

#include "SketchTestData.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quillotone;
using sketchtest::parse;

namespace
{
    // Notes as stored, without the ids a sequence hands out.
    std::vector<NoteData> withoutIds (std::vector<NoteData> notes)
    {
        // The list is passed by value, so only the copy loses its ids. Without this, notes equal
        // in content would compare unequal because each sequence numbers its own.
        for (auto& n : notes)
            n.id = 0;
        return notes;
    }

    std::vector<int> stateIds (NoteSequence& s)
    {
        std::vector<int> ids;
        // The list may be null, which counts here as having no states. Ids come out in stored
        // order, so a test can check order too.
        if (auto states = s.getStates())
            for (const auto& st : *states)
                ids.push_back (st.id);
        return ids;
    }

    // SHA-256 of a file's bytes by a second, independent implementation.
    std::string pythonSha256 (const std::filesystem::path& file)
    {
        // Arguments go in as an array, so the path reaches Python as one argument even if it
        // contains spaces.
        juce::ChildProcess python;
        juce::StringArray args{"/usr/bin/python3", "-c",
                               "import hashlib,sys;print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())",
                               juce::String (file.string())};
        // An empty result means Python could not be started; the caller checks for 64 characters
        // before it trusts the digest.
        if (!python.start (args))
            return {};
        // Python's print ends with a newline, which must be trimmed before the hex text can be
        // compared.
        return python.readAllProcessOutput().trim().toStdString();
    }
} // namespace

TEST (SequenceStatesXml, StatesSurviveWriteAndRead)
{
    NoteSequence source;
    sketchtest::Random r (5);
    std::vector<std::vector<NoteData>> expectedNotes;
    std::vector<std::vector<CCAutomationLane>> expectedLanes;
    for (int s = 0; s < 3; ++s)
    {
        std::vector<NoteData> notes;
        // The count is drawn once, before the loop, and may be 0, so states without notes are
        // covered as well.
        for (int i = 0, count = r.integer (0, 4); i < count; ++i)
            notes.push_back (sketchtest::randomNote (r));
        std::vector<CCAutomationLane> lanes;
        // The middle state gets no lanes, so that the missing section can be checked below.
        if (s != 1)
            lanes.push_back (sketchtest::randomLane (r, s + 1));
        source.setNotes (notes);
        source.setCCLanes (lanes);
        // A state takes the sequence's notes and lanes as they are at this moment, so both must be
        // set first. The names carry quotes, angle brackets and a non-ASCII letter to exercise XML
        // escaping, and the last one is empty.
        ASSERT_GT (source.addState (s == 2 ? "" : "State \"" + std::to_string (s) + "\" <é>"), 0);
        // Read back from the sequence, so the expectation matches what the state was made from,
        // including anything setNotes may have changed.
        expectedNotes.push_back (withoutIds (source.getNotes()));
        expectedLanes.push_back (lanes);
    }

    auto written = writeSequenceStates (source);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getIntAttribute ("current"), source.getCurrentStateId());
    EXPECT_EQ (written->getIntAttribute ("next"), source.getNextStateId());
    // A state without lanes writes no "CCLanes".
    EXPECT_EQ (written->getChildElement (1)->getChildByName ("CCLanes"), nullptr);

    NoteSequence target;
    // The parsed element is a temporary that lives until the end of this statement, long enough
    // for the raw pointer passed in.
    readSequenceStates (target, sketchtest::throughText (*written).get());
    auto before = source.getStates();
    auto after = target.getStates();
    ASSERT_EQ (after->size(), before->size());
    for (std::size_t i = 0; i < after->size(); ++i)
    {
        const auto& a = (*after)[i];
        const auto& b = (*before)[i];
        EXPECT_EQ (a.id, b.id);
        EXPECT_EQ (a.name, b.name);
        EXPECT_TRUE (a.userCreated);
        ASSERT_NE (a.notes, nullptr);
        // Must hold for the middle state too: a missing "CCLanes" reads as an empty list, not as a
        // null pointer.
        ASSERT_NE (a.ccLanes, nullptr);
        EXPECT_TRUE (withoutIds (*a.notes) == expectedNotes[i]) << "state " << i;
        EXPECT_TRUE (*a.ccLanes == expectedLanes[i]) << "state " << i;
    }
    EXPECT_EQ (target.getCurrentStateId(), source.getCurrentStateId());
    EXPECT_EQ (target.getNextStateId(), source.getNextStateId());
}

TEST (SequenceStatesXml, NoStatesNoSection)
{
    NoteSequence s;
    EXPECT_EQ (writeSequenceStates (s), nullptr);
    ASSERT_GT (s.addState ("x"), 0);
    // A null section means the file had no states, and reading it has to clear those already
    // present, not leave them: the current id returns to 0 and the next id to 1.
    readSequenceStates (s, nullptr);
    EXPECT_TRUE (stateIds (s).empty());
    EXPECT_EQ (s.getCurrentStateId(), 0);
    EXPECT_EQ (s.getNextStateId(), 1);
}

TEST (SequenceStatesXml, ReaderKeepsOnlyUsableStates)
{
    struct Case
    {
        const char* xml;
        std::vector<int> ids;
        int current;
        int next;
    };
    // Ids of 0 or below and 2147483647 are dropped, as is a repeated id, and at most eight states
    // are kept. A current id naming no kept state becomes 0, as 7 does in row three. The next id
    // is raised above the highest kept one, so a stored 2 beside states 3 and 5 becomes 6, and a
    // huge one is cut to 16777217.
    const Case cases[] = {
        {R"(<States current="3" next="4"><State id="0"/><State id="-2"/><State id="3"/></States>)", {3}, 3, 4},
        {R"(<States current="3" next="2"><State id="3" name="a"/><State id="3" name="b"/><State id="5"/></States>)",
         {3, 5},
         3,
         6},
        {R"(<States current="7" next="1"><State id="2"/></States>)", {2}, 0, 3},
        {R"(<States><Other id="4"/><State id="4"/></States>)", {4}, 0, 5},
        {R"(<States next="99999999999"><State id="2147483647"/><State id="6"/></States>)", {6}, 0, (1 << 24) + 1},
        {R"(<States><State id="1"/><State id="2"/><State id="3"/><State id="4"/><State id="5"/><State id="6"/>
            <State id="7"/><State id="8"/><State id="9"/><State id="10"/></States>)",
         {1, 2, 3, 4, 5, 6, 7, 8},
         0,
         9},
    };
    for (const auto& c : cases)
    {
        NoteSequence s;
        auto e = parse (c.xml);
        ASSERT_NE (e, nullptr);
        readSequenceStates (s, e.get());
        EXPECT_EQ (stateIds (s), c.ids) << c.xml;
        EXPECT_EQ (s.getCurrentStateId(), c.current) << c.xml;
        EXPECT_EQ (s.getNextStateId(), c.next) << c.xml;
    }

    NoteSequence s;
    auto e = parse (R"(<States><State id="3" name="a"/><State id="3" name="b"/></States>)");
    readSequenceStates (s, e.get());
    // The table compares ids only and cannot tell which of two equal ids won; the name shows it is
    // the first.
    EXPECT_EQ (s.getStates()->at (0).name, "a");
}

TEST (SequenceStatesXml, StateTakesItsFirstNotesAndOnlyRealLanes)
{
    NoteSequence s;
    auto e = parse (R"(<States><State id="1">
        <Notes><Note nn="61"/><Anything nn="62"/></Notes><Notes><Note nn="70"/></Notes>
        <CCLanes><Note nn="5"/></CCLanes>
    </State></States>)");
    readSequenceStates (s, e.get());
    const auto& state = s.getStates()->at (0);
    // Two notes means that only the first "Notes" section was read and that its child with an
    // unknown tag still counted. Lanes are stricter: a "Note" inside "CCLanes" gives no lane.
    ASSERT_EQ (state.notes->size(), 2u);
    EXPECT_EQ ((*state.notes)[0].noteNumber, 61);
    EXPECT_EQ ((*state.notes)[1].noteNumber, 62);
    EXPECT_TRUE (state.ccLanes->empty());
    // Stored notes get ids of their own from the sequence.
    EXPECT_NE ((*state.notes)[0].id, (*state.notes)[1].id);
}

TEST (Sha256Hex, KnownVectors)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    // The lengths exercise the padding to 64-byte blocks. 56 bytes leave no room for the marker
    // byte and the 8-byte length, so a second block is needed. A million bytes fill exactly 15625
    // blocks, so the padding takes a block of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string (1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Only the first 20 characters are printed on failure, to keep the million-letter input out of
    // the log.
    for (const auto& c : cases)
        EXPECT_EQ (sha256Hex (c.input.data(), c.input.size()), juce::String (c.digest)) << c.input.substr (0, 20);
}

TEST (NotesClip, TextIsTheFrameworksDefaultXmlForm)
{
    NoteData a;
    a.noteNumber = 64;
    a.startBeat = 1.5;
    NoteData b;
    b.velocity = 90;
    b.pitchPoints = {PitchPoint{0.5, 2.0}};

    NotesClipInfo info;
    info.appVersion = "0.9.10.4";
    info.patternName = "Verse";
    info.tempo = 120.0;
    info.meterNumerator = 7;
    info.meterDenominator = 8;

    // The key is left unset and must not appear in the text, while "scope" is written without
    // being asked for. Line ends are CR LF, and a change in spacing or wrapping changes the digest
    // of every clip.
    const juce::String text = writeNotesClip ({a, b}, info);
    // Attributes wrap once a line passes 60 characters, under the tag name plus one space.
    const char* expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "\r\n"
                           "<QuillotoneNotes format=\"quillotone-notes/v1\" app_version=\"0.9.10.4\" bpm=\"120.0\"\r\n"
                           "                 meter=\"7/8\" pattern=\"Verse\" scope=\"live\" note_count=\"2\">\r\n"
                           "  <Notes>\r\n"
                           "    <Note nn=\"64\" start=\"1.5\" len=\"1.0\" vel=\"100\" relVel=\"64\"/>\r\n"
                           "    <Note nn=\"60\" start=\"0.0\" len=\"1.0\" vel=\"90\" relVel=\"64\">\r\n"
                           "      <PP t=\"0.5\" p=\"2.0\"/>\r\n"
                           "    </Note>\r\n"
                           "  </Notes>\r\n"
                           "</QuillotoneNotes>\r\n";
    EXPECT_EQ (text, juce::String (expected));

    // The digest of that text, by a second implementation.
    const auto file = testenv::makeTempSubfolder ("clip") / "clip.qonotes";
    {
        // Binary mode keeps each CR LF as it is, so the file holds the same bytes as the literal.
        // The inner block closes the stream, which flushes it before Python opens the file.
        std::ofstream out (file, std::ios::binary);
        out << expected;
    }
    const auto reference = pythonSha256 (file);
    ASSERT_EQ (reference.size(), 64u) << "python3 did not answer";
    EXPECT_EQ (sha256Hex (text), juce::String (reference));
}

TEST (NotesClip, EmptyClipAndWhatTheDigestFollows)
{
    NotesClipInfo info;
    const juce::String empty = writeNotesClip ({}, info);
    auto root = juce::parseXML (empty);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "QuillotoneNotes");
    EXPECT_EQ (root->getStringAttribute ("note_count"), "0");
    EXPECT_FALSE (root->hasAttribute ("pattern"));
    EXPECT_FALSE (root->hasAttribute ("key"));
    EXPECT_EQ (root->getStringAttribute ("meter"), "4/4");
    EXPECT_EQ (root->getStringAttribute ("bpm"), "120.0");
    // The "Notes" element is present even when there is nothing in it.
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getNumChildElements(), 0);

    std::vector<NoteData> notes (2);
    notes[1].noteNumber = 67;
    const auto base = sha256Hex (writeNotesClip (notes, info));
    // The same input has to give the same text each time, so nothing like a clock reading or
    // random id may enter the clip.
    EXPECT_EQ (base, sha256Hex (writeNotesClip (notes, info)));

    // Each entry makes one change to the notes or to the info, covering a plain field, a nested
    // point and attributes absent by default.
    std::vector<std::function<void (std::vector<NoteData>&, NotesClipInfo&)>> changes = {
        [] (auto& n, auto&) { n[0].velocity = 99; },  [] (auto& n, auto&) { n[1].pitchPoints.push_back ({}); },
        [] (auto&, auto& i) { i.tempo = 121.0; },     [] (auto&, auto& i) { i.meterDenominator = 8; },
        [] (auto&, auto& i) { i.patternName = "B"; }, [] (auto&, auto& i) { i.key = "C minor"; },
    };
    for (std::size_t k = 0; k < changes.size(); ++k)
    {
        // Fresh copies keep the changes apart, so each digest differs from the base by one change
        // alone.
        auto n = notes;
        auto i = info;
        changes[k](n, i);
        EXPECT_NE (sha256Hex (writeNotesClip (n, i)), base) << "change " << k;
    }
}

TEST (SketchIdentity, LoadedIdentityIsKeptOnlyWithASketchId)
{
    SketchIdentity loaded{"4e0b6a4e-1111-2222-3333-444455556666", "r", "p", "save", "2026-01-01T00:00:00.000Z"};
    EXPECT_EQ (makeSketchIdentity (loaded), loaded);

    // Both a missing identity and one with an empty sketch id lead to a new one. In the second
    // case the other four fields are filled on purpose: they must be dropped, not carried over to
    // the new id.
    for (const auto& source :
         {std::optional<SketchIdentity>{}, std::optional<SketchIdentity> ({"", "r", "p", "k", "t"})})
    {
        const auto fresh = makeSketchIdentity (source);
        // 32 hex digits plus 4 dashes make 36 characters, with the first dash at index 8.
        EXPECT_EQ (fresh.sketchId.length(), 36);
        EXPECT_TRUE (fresh.sketchId.containsOnly ("0123456789abcdef-"));
        EXPECT_EQ (fresh.sketchId.substring (8, 9), "-");
        EXPECT_TRUE (fresh.revisionId.isEmpty() && fresh.parentRevisionId.isEmpty() && fresh.revisionKind.isEmpty() &&
                     fresh.createdAt.isEmpty());
    }
    // Two calls without a loaded identity must not give the same id.
    EXPECT_NE (makeSketchIdentity ({}).sketchId, makeSketchIdentity ({}).sketchId);
}

TEST (SketchTempo, ReadAndClamped)
{
    struct Case
    {
        const char* xml;
        std::optional<double> tempo;
    };
    // A value that is not above 0 counts as no tempo and is not lifted to the minimum, so the test
    // for it has to come before clamping: 0 gives nothing while 12 gives 20.0. The upper limit is
    // 999, and a tempo in between, such as 97.5, is returned unchanged.
    const Case cases[] = {
        {R"(<Quillotone/>)", std::nullopt},
        {R"(<Quillotone tempoBpm="0"/>)", std::nullopt},
        {R"(<Quillotone tempoBpm="-5"/>)", std::nullopt},
        {R"(<Quillotone tempoBpm="fast"/>)", std::nullopt},
        {R"(<Quillotone tempoBpm="nan"/>)", std::nullopt},
        {R"(<Quillotone tempoBpm="12"/>)", 20.0},
        {R"(<Quillotone tempoBpm="1200"/>)", 999.0},
        {R"(<Quillotone tempoBpm="97.5"/>)", 97.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ (readSketchTempo (*parse (c.xml)), c.tempo) << c.xml;
}
