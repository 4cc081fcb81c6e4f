/*
 * Runs note files through a write and a read and compares what comes back. mpesketch::documentText
 * and writeFile turn notes and loop settings into a JSON document; readNotesFile picks a reader by
 * the file's extension and returns the notes, with an empty list and a problem text when it
 * refuses the file. Hand-written documents go through the same path to pin down defaults,
 * clamping, dropped entries and size limits. A last test sends a standard MIDI file through the
 * same entry point.
 */
#include "export/MidiFileExport.h"
#include "export/MpeSketchFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    juce::File freshFolder()
    {
        return juce::File (testenv::makeTempSubfolder ("mpe").string());
    }

    // Builds a curve point in one expression. The four handle offsets default to zero, so pt (t,
    // v) is a point without handles; broken is independent of them, which lets a test set the flag
    // on a point that has none.
    PitchPoint pt (double t, double v, double hix = 0, double hiy = 0, double hox = 0, double hoy = 0,
                   bool broken = false)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        p.handleInX = hix;
        p.handleInY = hiy;
        p.handleOutX = hox;
        p.handleOutY = hoy;
        p.handlesBroken = broken;
        return p;
    }

    // Two notes that between them set the fields the format carries. The first uses distinct
    // mid-range values, so two swapped fields would show up; the second sits at the edges: key 0,
    // velocity 127, release 0 and the shortest allowed length. The edited flags are split between
    // the two (pressure and pan on one, slide on the other), so each flag is tested both set and
    // clear.
    std::vector<NoteData> richNotes()
    {
        NoteData a;
        a.noteNumber = 61;
        a.startBeat = 0.25;
        a.lengthBeats = 1.75;
        a.velocity = 33;
        a.releaseVelocity = 12;
        // The middle point has four different handle values, so exchanging in with out or x with y
        // would fail the comparison.
        a.pitchPoints = {pt (0.0, 0.0), pt (0.4, 1.5, -0.1, -0.2, 0.1, 0.3, true), pt (1.0, -0.75)};
        a.pressurePoints = {pt (0.0, 0.2), pt (0.5, 0.9, -0.05, 0.0, 0.05, 0.1, true), pt (1.0, 0.1)};
        a.slidePoints = {pt (0.0, 0.5), pt (1.0, 0.7)};
        a.panPoints = {pt (0.0, 0.25)};
        a.pressureEdited = true;
        a.panEdited = true;

        NoteData b;
        b.noteNumber = 0;
        b.startBeat = 3.0;
        b.lengthBeats = NoteData::kMinLengthBeats;
        b.velocity = 127;
        b.releaseVelocity = 0;
        b.ghosted = true;
        b.slideEdited = true;
        // Lost on the way (not carried by the format).
        b.microPitch = 0.3;
        b.outputChannel = 5;
        b.colourA = 0xFF123456;
        return {a, b};
    }

    // A failed write is recorded as a test failure but doesn't stop the test, so the path comes
    // back either way.
    juce::File writeText (const juce::String& name, const juce::String& text)
    {
        const auto f = freshFolder().getChildFile (name);
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }

    // The fixed .mpe name matters: readNotesFile goes by the extension, and under .mid the same
    // text would be refused.
    std::vector<NoteData> readText (const juce::String& text, juce::String* problem = nullptr)
    {
        return readNotesFile (writeText ("x.mpe", text), problem);
    }
} // namespace

TEST (MpeSketchFile, RoundTripCarriesEveryFieldOfTheFormat)
{
    const auto notes = richNotes();
    const auto file = freshFolder().getChildFile ("song.mpe");
    // The braces fill loop end, manual flag and loop count in that order, as the parsed values
    // below confirm.
    ASSERT_TRUE (mpesketch::writeFile (file, notes, {12.5, true, 3.0}));

    const auto text = file.loadFileAsString();
    const auto parsed = juce::JSON::parse (text);
    ASSERT_NE (parsed.getDynamicObject(), nullptr) << text;
    // JUCE keeps the members of a parsed object in the order they were read, so the joined names
    // check the order in the file as well as the set of names.
    juce::StringArray keys;
    for (const auto& p : parsed.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "format,version,loopEndBeat,loopEndManual,loopCount,notes");
    EXPECT_EQ (parsed["format"].toString(), "Quillotone-MPE");
    // A version written as 2.0 would parse as a double and fail here, although the cast on the
    // next line would still give 2.
    EXPECT_TRUE (parsed["version"].isInt());
    EXPECT_EQ ((int)parsed["version"], 2);
    EXPECT_EQ ((double)parsed["loopEndBeat"], 12.5);
    EXPECT_TRUE ((bool)parsed["loopEndManual"]);
    EXPECT_EQ ((double)parsed["loopCount"], 3.0);
    EXPECT_FALSE (text.containsChar ('\n'));
    // The bytes are loaded raw because loadFileAsString drops a leading byte-order mark, which
    // would hide it from the check.
    juce::MemoryBlock raw;
    file.loadFileAsData (raw);
    ASSERT_GT (raw.getSize(), 3u);
    EXPECT_NE ((juce::uint8)raw[0], 0xEF); // no byte-order mark

    juce::String problem;
    const auto back = readNotesFile (file, &problem);
    // This has to stop the test on a mismatch, since the loop indexes back with positions taken
    // from notes.
    ASSERT_EQ (back.size(), notes.size()) << problem;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& n = notes[i];
        const auto& r = back[i];
        EXPECT_EQ (r.noteNumber, n.noteNumber);
        EXPECT_DOUBLE_EQ (r.startBeat, n.startBeat);
        EXPECT_DOUBLE_EQ (r.lengthBeats, n.lengthBeats);
        EXPECT_EQ (r.velocity, n.velocity);
        EXPECT_EQ (r.releaseVelocity, n.releaseVelocity);
        EXPECT_EQ (r.ghosted, n.ghosted);
        EXPECT_EQ (r.pitchPoints, n.pitchPoints);
        EXPECT_EQ (r.pressurePoints, n.pressurePoints);
        EXPECT_EQ (r.slidePoints, n.slidePoints);
        EXPECT_EQ (r.panPoints, n.panPoints);
        EXPECT_EQ (r.pressureEdited, n.pressureEdited);
        EXPECT_EQ (r.slideEdited, n.slideEdited);
        EXPECT_EQ (r.panEdited, n.panEdited);
        // The second note set these three to 0.3, 5 and a colour of its own; they must come back
        // as the values of a new note.
        EXPECT_EQ (r.microPitch, 0.0);
        EXPECT_EQ (r.outputChannel, 0);
        EXPECT_EQ (r.colourA, NoteData().colourA);
    }
}

TEST (MpeSketchFile, PointsLoseBrokenFlagWithoutHandlesAndAutoEndMarks)
{
    NoteData n;
    n.pitchPoints = {pt (0.0, 1.0)};
    n.pitchPoints[0].autoEndPoint = true;
    // The broken flag is set here while all four handle offsets are zero. With no handles to
    // break, the writer leaves out both the handle members and the flag, so the flag reads back as
    // false.
    n.pressurePoints = {pt (0.0, 0.5, 0, 0, 0, 0, true)};
    const auto text = mpesketch::documentText ({n}, {});
    EXPECT_FALSE (text.contains ("\"hix\""));
    EXPECT_FALSE (text.contains ("\"broken\""));
    const auto back = readText (text);
    ASSERT_EQ (back.size(), 1u);
    EXPECT_FALSE (back[0].pressurePoints.at (0).handlesBroken);
    EXPECT_FALSE (back[0].pitchPoints.at (0).autoEndPoint);
    EXPECT_TRUE (back[0].pitchPoints.at (0).handlesBroken == false);
}

TEST (MpeSketchFile, ExtensionDecidesHowTheFileIsRead)
{
    const auto doc = mpesketch::documentText (richNotes(), {});
    // The extension is matched without regard to case, so .MPE still reaches the sketch reader.
    // The same text named .mid goes to the MIDI reader, which returns nothing and gives a reason.
    EXPECT_EQ (readNotesFile (writeText ("song.MPE", doc)).size(), 2u);
    juce::String problem;
    EXPECT_TRUE (readNotesFile (writeText ("song.mid", doc), &problem).empty());
    EXPECT_TRUE (problem.isNotEmpty());
}

TEST (MpeSketchFile, MissingMembersTakeSafeDefaults)
{
    struct Case
    {
        const char* note;
        int number, velocity, release;
        double start, length;
        bool ghosted;
    };
    constexpr double minLen = NoteData::kMinLengthBeats;
    // A missing member and an unreadable one differ. Without a velocity the note gets 100, but
    // velocity "x" converts to 0 and is then raised to the minimum of 1. Numbers in strings are
    // read ("2.5" gives 2.5), 50.9 is cut to key 50, and true counts as a length of 1.
    // Out-of-range values go to the nearest limit: key -3 to 0, key 1e9 to 127, start -4 to 0. A
    // zero, negative or missing length becomes the minimum length.
    const Case cases[] = {
        {R"({"noteNumber":50,"startBeat":1,"lengthBeats":2})", 50, 100, 64, 1.0, 2.0, false},
        {R"({"startBeat":1,"lengthBeats":2,"velocity":5})", 0, 5, 64, 1.0, 2.0, false},
        {R"({"noteNumber":50,"startBeat":1})", 50, 100, 64, 1.0, minLen, false},
        {R"({"noteNumber":50.9,"startBeat":"2.5","lengthBeats":"1","ghosted":1})", 50, 100, 64, 2.5, 1.0, true},
        {R"({"noteNumber":-3,"startBeat":-4,"lengthBeats":0,"velocity":0,"releaseVelocity":999})", 0, 1, 127, 0.0,
         minLen, false},
        {R"({"noteNumber":1e9,"startBeat":1,"lengthBeats":-2,"velocity":1e12})", 127, 127, 64, 1.0, minLen, false},
        {R"({"noteNumber":[1],"startBeat":{},"lengthBeats":true,"velocity":"x"})", 0, 1, 64, 0.0, 1.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        const auto notes = readText (juce::String (R"({"format":"Quillotone-MPE","notes":[)") + c.note + "]}");
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].noteNumber, c.number);
        EXPECT_EQ (notes[0].velocity, c.velocity);
        EXPECT_EQ (notes[0].releaseVelocity, c.release);
        EXPECT_DOUBLE_EQ (notes[0].startBeat, c.start);
        EXPECT_DOUBLE_EQ (notes[0].lengthBeats, c.length);
        EXPECT_EQ (notes[0].ghosted, c.ghosted);
    }
}

TEST (MpeSketchFile, HostileDocumentsAreRefusedWithAReason)
{
    juce::String huge = R"({"format":"Quillotone-MPE","notes":[)";
    // Counting up to and including maxNotes makes one entry more than the limit, the smallest
    // document that must be refused. The lane below is built one point over its own limit in the
    // same way.
    for (int i = 0; i <= mpesketch::maxNotes; ++i)
        huge << (i > 0 ? ",{}" : "{}");
    huge << "]}";
    juce::String hugeLane = R"({"notes":[{"pitchPoints":[)";
    for (int i = 0; i <= mpesketch::maxPointsPerLane; ++i)
        hugeLane << (i > 0 ? ",{}" : "{}");
    hugeLane << "]}]}";
    // Five thousand opening brackets that are never closed must end in an ordinary JSON error,
    // however deep the nesting goes.
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "[";

    // Each text is paired with a word its reason must contain. That keeps the kinds of refusal
    // apart: notes that aren't an array, a top level that isn't an object, text that isn't JSON,
    // and too many entries.
    const std::pair<juce::String, const char*> cases[] = {
        {R"({"notes":{"noteNumber":60}})", "notes"},
        {R"([{"noteNumber":60}])", "object"},
        {R"({"notes":[{"startBeat":NaN}]})", "JSON"},
        {deep, "JSON"},
        {"", "JSON"},
        {huge, "more than"},
        {hugeLane, "more than"},
    };
    for (const auto& [text, reason] : cases)
    {
        // Cut to 60 characters because the oversized documents would otherwise be printed whole
        // with a failure.
        SCOPED_TRACE (text.substring (0, 60).toStdString());
        juce::String problem;
        EXPECT_TRUE (readText (text, &problem).empty());
        EXPECT_TRUE (problem.contains (reason)) << problem;
    }
}

TEST (MpeSketchFile, FormatAndVersionAreNotExamined)
{
    // These pieces are spliced in right after the opening brace, so a piece with members ends in a
    // comma to keep the document valid. A foreign format name, a numeric one, version 99 and a
    // textual version all read like a normal sketch.
    for (const char* head : {R"("format":"Other",)", R"("format":7,)", R"("version":99,)",
                             R"("format":"Quillotone-MPE","version":"two",)", ""})
    {
        SCOPED_TRACE (head);
        juce::String problem;
        const auto notes = readText (
            juce::String ("{") + head + R"("notes":[{"noteNumber":62,"startBeat":1,"lengthBeats":0.5}]})", &problem);
        ASSERT_EQ (notes.size(), 1u) << problem;
        EXPECT_EQ (notes[0].noteNumber, 62);
        EXPECT_DOUBLE_EQ (notes[0].startBeat, 1.0);
        EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 0.5);
    }
}

TEST (MpeSketchFile, BadEntriesAndValuesAreDroppedOrClamped)
{
    // 1e999 is too large for a double and stands for a non-finite number. As a start beat it drops
    // the whole note, as a length it falls back to the minimum, and as a point's value it drops
    // that point. Three of the five pitch entries therefore remain, at 0.9, -2 and 0.2, which sort
    // and clamp to 0, 0.2 and 0.9. Pitch points use long member names, while the other lanes use t
    // and v.
    const auto text = R"({"notes":[
        3, "x", null,
        {"startBeat":1e999},
        {"noteNumber":60,"startBeat":1,"lengthBeats":1e999,
         "pitchPoints":[{"time":0.9,"pitchOffset":1},{"time":-2,"pitchOffset":500},{"time":0.5,"pitchOffset":1e999},
                        7,{"time":0.2,"pitchOffset":0,"handleInX":1e999,"handleOutX":0.1}],
         "pressurePoints":[{"t":3,"v":7},{"t":0.1,"v":-1},{"t":"0.5","v":1e999},[]],
         "slidePoints":"nope","panPoints":[{"t":0.5,"v":0.5,"hix":-0.1,"broken":true}]}]})";
    const auto notes = readText (text);
    ASSERT_EQ (notes.size(), 1u);
    const auto& n = notes[0];
    EXPECT_DOUBLE_EQ (n.lengthBeats, NoteData::kMinLengthBeats);
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].time, 0.0); // sorted and clamped
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].value, 128.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].time, 0.2);
    EXPECT_FALSE (n.pitchPoints[1].hasHandles()); // a non-finite handle drops all four
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].time, 0.9);
    // The entry at 3 with value 7 is clamped to 1 and 1 and sorts last, the one at 0.1 has its
    // value raised from -1 to 0, and the non-finite value and the empty array are dropped.
    ASSERT_EQ (n.pressurePoints.size(), 2u);
    EXPECT_DOUBLE_EQ (n.pressurePoints[0].time, 0.1);
    EXPECT_DOUBLE_EQ (n.pressurePoints[0].value, 0.0);
    EXPECT_DOUBLE_EQ (n.pressurePoints[1].time, 1.0);
    EXPECT_DOUBLE_EQ (n.pressurePoints[1].value, 1.0);
    EXPECT_TRUE (n.slidePoints.empty());
    ASSERT_EQ (n.panPoints.size(), 1u);
    EXPECT_DOUBLE_EQ (n.panPoints[0].handleInX, -0.1);
    // One handle offset is enough for the broken flag to be kept.
    EXPECT_TRUE (n.panPoints[0].handlesBroken);

    // With 1e999 replaced by 1 both object entries become readable notes, while 3, "x" and null
    // are still passed over. The document is read directly here because readNotesFile doesn't
    // return the skipped count.
    const auto r = mpesketch::readDocument (juce::JSON::parse (juce::String (text).replace ("1e999", "1")));
    EXPECT_EQ (r.notes.size(), 2u);
    EXPECT_GT (r.skippedEntries, 0);
}

TEST (MpeSketchFile, NonFiniteNotesStillWriteValidJson)
{
    NoteData n;
    n.startBeat = std::numeric_limits<double>::quiet_NaN();
    n.pitchPoints = {pt (0.5, std::numeric_limits<double>::infinity())};
    // JSON has no notation for NaN or infinity, so writing them as they are would make the whole
    // document unreadable. The loop end is NaN as well. The test asks for a document that parses
    // and still holds the note, not for particular replacement values.
    const auto parsed = juce::JSON::parse (mpesketch::documentText ({n}, {std::nan (""), false, 1.0}));
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (parsed["notes"].size(), 1);
}

TEST (MpeSketchFile, StandardMidiFilesBecomeNotes)
{
    std::vector<NoteData> notes (2);
    notes[0].noteNumber = 40;
    notes[1].noteNumber = 45;
    notes[1].startBeat = 2.5;
    notes[1].lengthBeats = 0.5;
    MidiExportOptions o;
    o.layout = 0;
    const auto bytes = midiFileToBytes (buildExportMidiFile (notes, o));
    // The .midi extension must reach the MIDI reader just as .mid does.
    const auto f = freshFolder().getChildFile ("in.midi");
    f.replaceWithData (bytes.getData(), bytes.getSize());
    const auto back = readNotesFile (f);
    ASSERT_EQ (back.size(), 2u);
    EXPECT_EQ (back[1].noteNumber, 45);
    // Exact comparison relies on half beats falling on whole ticks, so that the file's tick grid
    // rounds nothing.
    EXPECT_DOUBLE_EQ (back[1].startBeat, 2.5);
    EXPECT_DOUBLE_EQ (back[1].lengthBeats, 0.5);
}
