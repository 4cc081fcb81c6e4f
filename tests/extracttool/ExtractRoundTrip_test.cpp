// Sketch files written by the processor's own getStateInformation, probed and extracted by the
// built quillotone-extract, and the clips read back by the program's own note reader.
#include "ExtractTestSupport.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "sketch/NoteXml.h"

#include <gtest/gtest.h>

using namespace extracttest;

namespace
{
    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    NoteData noteAt (int noteNumber, double start)
    {
        NoteData n;
        n.noteNumber = noteNumber;
        n.startBeat = start;
        n.lengthBeats = 1.0;
        return n;
    }

    // A note with a pitch LFO and its curves: the deepest thing a "Note" element holds.
    NoteData lfoNote (int noteNumber, double start)
    {
        auto n = noteAt (noteNumber, start);
        // The pitch points sit at 0.0 and 0.5, the same times as the LFO below, whose anchors 0
        // and 1 are indexes into this list. Times and anchors must go on naming the same two
        // points, because the clip test expects anchors 0 and 1 back.
        n.pitchPoints = {point (0.0, 0.0), point (0.5, 1.0)};
        PitchLfo lfo;
        lfo.startTime = 0.0;
        lfo.endTime = 0.5;
        lfo.startAnchor = 0;
        lfo.endAnchor = 1;
        lfo.shapePoints = {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)};
        lfo.generatedPoints = {point (0.1, 0.2), point (0.3, -0.2)};
        n.pitchLfos = {lfo};
        return n;
    }

    CCAutomationLane lfoLane()
    {
        CCAutomationLane lane;
        lane.id = 1;
        lane.ccNumber = 74;
        // Anchors 0 and 1 of the lane's LFO index these two points, so its end time has to stay
        // equal to the second point's 4.0.
        lane.points = {point (0.0, 0.2), point (4.0, 0.8)};
        CCLaneLfo lfo;
        lfo.startAnchor = 0;
        lfo.endAnchor = 1;
        lfo.endTime = 4.0;
        lfo.shapePoints = {point (0.0, 0.5), point (1.0, 0.5)};
        lane.lfos = {lfo};
        return lane;
    }

    juce::StringArray args (std::initializer_list<juce::String> list)
    {
        juce::StringArray a;
        for (const auto& s : list)
            a.add (s);
        return a;
    }

    std::vector<NoteData> clipNotes (const juce::File& clip)
    {
        // An unparsable file or one without a "Notes" element yields an empty list, not a failure
        // here. The caller notices, since each of its cases expects at least one note.
        std::vector<NoteData> notes;
        const auto doc = juce::parseXML (clip);
        if (doc == nullptr)
            return notes;
        // Children are taken in document order with no check of their tag, so a stray element in
        // the section would raise the count.
        if (const auto* section = doc->getChildByName ("Notes"))
            for (const auto* e : section->getChildIterator())
                notes.push_back (quillotone::noteFromXml (*e));
        return notes;
    }

    // Builds a new processor for each test and saves it to a sketch file with two patterns, the
    // adopted one and Bass. In both, the live notes differ in number from those of the stored
    // state, so a test can tell which of the two the tool read.
    struct RoundTrip : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        juce::File sketch;
        int bassId = 0;
        int bassStateId = 0;
        int liveStateId = 0;

        void SetUp() override
        {
            auto& live = processor.getLiveSequence();
            live.setNotes ({noteAt (60, 0.0), lfoNote (64, 1.0)});
            // The state has to be added between the two setNotes calls. It keeps the notes 60 and
            // 64 of that moment, while the live sequence goes on to hold three.
            liveStateId = live.addState ("Verse");
            live.setNotes ({noteAt (60, 0.0), noteAt (62, 1.0), noteAt (67, 2.0)});
            processor.ensureBoundPattern();

            auto& bank = processor.getPatternBank();
            auto* bass = bank.addPattern ("Bass", 8.0);
            // A fatal failure in SetUp makes gtest skip the test body, so the pointer is not used
            // when null and no test runs on a half-built sketch.
            ASSERT_NE (bass, nullptr);
            bassId = bass->id;
            // A stored state of a pattern that is not adopted, whose notes carry LFO curves and whose
            // CC lanes carry LFOs: as deep as the writer ever goes.
            bass->ownedSequence->setNotes ({lfoNote (36, 0.0), lfoNote (38, 2.0)});
            // The lanes must be set before addState for the state "Alt" to contain the LFO curve
            // that the nesting test looks for.
            bass->ownedSequence->setCCLanes ({lfoLane()});
            bassStateId = bass->ownedSequence->addState ("Alt");
            // Replacing the notes after addState leaves one live note against two in the state.
            bass->ownedSequence->setNotes ({noteAt (40, 0.0)});
            ASSERT_GT (liveStateId, 0);
            ASSERT_GT (bassStateId, 0);

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            sketch = writeTempFile (state);
        }

        juce::var probe()
        {
            // The checks here are EXPECT because gtest's ASSERT needs a function returning void.
            // After a failure the caller may therefore receive a void var and has to test it
            // before relying on its contents.
            const auto r = runTool (args ({"probe", sketch.getFullPathName()}));
            EXPECT_EQ (r.status, 0) << r.out;
            EXPECT_TRUE (r.err.empty()) << r.err;
            return r.json;
        }
    };
} // namespace

TEST_F (RoundTrip, ProbeListsPatternsStatesAndTheAdoptedPattern)
{
    const auto report = probe();
    ASSERT_TRUE (report.isObject());
    EXPECT_EQ (report["schema"].toString(), "quillotone-sketch/1");
    const auto* patterns = report["patterns"].getArray();
    ASSERT_NE (patterns, nullptr);
    // Fatal, because the elements 0 and 1 are read below.
    ASSERT_EQ (patterns->size(), 2);
    EXPECT_EQ ((int)report["pattern_count"], 2);

    // The adopted pattern comes first in the report and the added one second.
    const auto adopted = (*patterns)[0];
    EXPECT_EQ ((int)report["bound_pattern"], (int)adopted["id"]);
    EXPECT_EQ ((int)adopted["note_count"], 3); // the live notes at the root
    EXPECT_EQ ((int)report["note_count"], 3);
    ASSERT_EQ (adopted["states"].getArray()->size(), 1);
    EXPECT_EQ (adopted["states"][0]["name"].toString(), "Verse");
    EXPECT_EQ ((int)adopted["states"][0]["id"], liveStateId);
    // Two notes here against three live ones: the count must come from the state, not from the
    // root.
    EXPECT_EQ ((int)adopted["states"][0]["note_count"], 2);

    const auto bass = (*patterns)[1];
    EXPECT_EQ ((int)bass["id"], bassId);
    EXPECT_EQ (bass["name"].toString(), "Bass");
    EXPECT_EQ ((int)bass["note_count"], 1);
    // Bass still names "Alt" as its live state although its notes were replaced after that state
    // was added. Changing live notes does not clear the id.
    EXPECT_EQ ((int)bass["live_state"], bassStateId);
    ASSERT_EQ (bass["states"].getArray()->size(), 1);
    EXPECT_EQ ((int)bass["states"][0]["note_count"], 2);
}

TEST_F (RoundTrip, ExtractedClipsHoldTheProcessorsNotes)
{
    const auto report = probe();
    // The digest that probe reports is handed to each extract call as the expected digest of the
    // source.
    const auto sha = report["sha256"].toString();
    const auto folder = freshFolder();

    struct Case
    {
        const char* name;
        juce::StringArray options;
        std::vector<NoteData> expected;
    };
    // With no options the adopted pattern's live notes are extracted, and --state alone looks
    // inside that same pattern. --pattern is needed to reach Bass. The expected lists differ in
    // length or note numbers (three notes; 60 and 64; 40; 36 and 38), so reading the wrong source
    // fails.
    const Case cases[] = {
        {"adopted pattern", {}, {noteAt (60, 0.0), noteAt (62, 1.0), noteAt (67, 2.0)}},
        {"adopted pattern's state",
         args ({"--state", juce::String (liveStateId)}),
         {noteAt (60, 0.0), lfoNote (64, 1.0)}},
        {"own pattern", args ({"--pattern", juce::String (bassId)}), {noteAt (40, 0.0)}},
        {"own pattern's state",
         args ({"--pattern", juce::String (bassId), "--state", juce::String (bassStateId)}),
         {lfoNote (36, 0.0), lfoNote (38, 2.0)}},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        // Names run from clip1 to clip4, so a case cannot pass by reading a clip that an earlier
        // one left in the shared folder.
        const auto out = folder.getChildFile ("clip" + juce::String (++i) + ".qonotes");
        auto a = args ({"extract", sketch.getFullPathName(), "--source-sha256", sha, "--out", out.getFullPathName()});
        a.addArray (c.options);
        const auto r = runTool (a);
        ASSERT_EQ (r.status, 0) << c.name << ": " << r.out;
        EXPECT_EQ ((int)r.json["notes"], (int)c.expected.size()) << c.name;

        const auto notes = clipNotes (out);
        // Equal sizes must be certain before the loop indexes both lists with n. The same holds
        // for the LFO lists inside it.
        ASSERT_EQ (notes.size(), c.expected.size()) << c.name;
        for (std::size_t n = 0; n < notes.size(); ++n)
        {
            EXPECT_EQ (notes[n].noteNumber, c.expected[n].noteNumber) << c.name;
            EXPECT_DOUBLE_EQ (notes[n].startBeat, c.expected[n].startBeat) << c.name;
            EXPECT_EQ (notes[n].pitchPoints, c.expected[n].pitchPoints) << c.name;
            ASSERT_EQ (notes[n].pitchLfos.size(), c.expected[n].pitchLfos.size()) << c.name;
            // Plain notes have no LFO, and element 0 may be read only when there is one. The sizes
            // were compared just above, so testing one side covers both.
            if (!notes[n].pitchLfos.empty())
            {
                EXPECT_EQ (notes[n].pitchLfos[0].shapePoints, c.expected[n].pitchLfos[0].shapePoints) << c.name;
                EXPECT_EQ (notes[n].pitchLfos[0].generatedPoints, c.expected[n].pitchLfos[0].generatedPoints) << c.name;
                EXPECT_EQ (notes[n].pitchLfos[0].startAnchor, 0) << c.name;
                EXPECT_EQ (notes[n].pitchLfos[0].endAnchor, 1) << c.name;
            }
        }
    }
}

TEST_F (RoundTrip, OneLevelDeeperThanTheWriterGoesIsRefused)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (sketch.loadFileAsData (bytes));
    // The text follows two 4-byte integers and is followed by one zero byte. A file of 109 bytes
    // thus holds 109 - 9 = 100 bytes of text, starting at offset 8.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8, (int)bytes.getSize() - 9);

    // The deepest open element the writer produced is the CC LFO inside the Bass pattern's stored
    // state (its points are empty elements). An element with content beside those points is one
    // level deeper than the writer goes.
    const auto state = text.indexOf ("name=\"Alt\"");
    // indexOf gives -1 when the text is absent, which this check turns into a failure.
    ASSERT_GT (state, 0);
    // The search starts at the state's name, so a curve point stored earlier in the document is
    // not picked up.
    const auto at = text.indexOf (state, "<CSP ");
    ASSERT_GT (at, state) << "the writer stores no CC lane LFO curve in the state";
    // The separate start and end tags matter: they open a level, which the self-closing points
    // beside them do not.
    const auto deeper = text.substring (0, at) + "<Wrap></Wrap>" + text.substring (at);

    // The length field counts UTF-8 bytes and the closing zero. It must be computed anew, as the
    // inserted text adds 13 bytes and a stale length could get the file refused for another reason
    // than its depth.
    const auto utf8 = deeper.toStdString();
    juce::MemoryOutputStream out;
    out.writeInt ((int)0x21324356);
    out.writeInt ((int)utf8.size() + 1);
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    const auto file = writeTempFile (out.getMemoryBlock(), "deeper.qo");

    const auto r = runTool (args ({"probe", file.getFullPathName()}));
    // A refusal is still reported as JSON on standard output. runTool parses that whatever the
    // exit status, so the message can be checked as well.
    EXPECT_EQ (r.status, 2) << r.out;
    EXPECT_EQ (r.json["error"].toString(), "the sketch nests deeper than a Quillotone file can");
}
