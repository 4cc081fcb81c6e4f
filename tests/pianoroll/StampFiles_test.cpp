// The stamp file format in a temporary folder: what the writer leaves out, the reader's defaults and
// conversions, a write and read giving the stamp back, and files from outside that try to break the
// reader's bounds.

#include "pianoroll/stamps/StampFiles.h"

#include "settings/SafeFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>

using namespace quillotone;

namespace
{
// Sets only time and value. Handles and flags keep their PitchPoint defaults, so each test
// switches on just the one it is about.
PitchPoint point (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// gtest builds a new fixture object for each test, so the folder is asked for anew each time and
// put() writes into that one.
struct StampFolder : ::testing::Test
{
    juce::File folder { juce::String (testenv::makeTempSubfolder ("stampfiles").string()) };

    juce::File put (const juce::String& name, const juce::String& text) const
    {
        auto f = folder.getChildFile (name);
        // The two false arguments ask for UTF-8 without a byte-order mark, so the reader gets the
        // case's text as typed. EXPECT is used because ASSERT returns without a value, which a
        // function returning a File can't do.
        EXPECT_TRUE (f.replaceWithText (text, false, false, "\n"));
        return f;
    }
    // The written file parsed again, so a test reads keys rather than bytes.
    static juce::var parsedFile (const juce::File& f) { return juce::JSON::parse (f.loadFileAsString()); }
    // Properties come back in the order they were parsed, so comparing with a StringArray checks
    // the order of the keys as well as their presence. Anything that is not an object gives an
    // empty list, which shows up as a failed comparison and not a crash.
    static juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* o = object.getDynamicObject())
            for (const auto& p : o->getProperties())
                keys.add (p.name.toString());
        return keys;
    }
};
} // namespace

TEST_F (StampFolder, TheWriterLeavesOutWhatIsUnsetAndWritesOneLine)
{
    Stamp s;
    s.name = "Riff";
    // The empty tag is deliberate: it still counts as one of the two elements expected in "tags"
    // below.
    s.tags = { "Bass", "" };
    s.id = "1700000000000";
    StampNote plain;
    plain.time = 0.5;
    plain.pitch = 3;
    plain.velocity = 90;
    // Copied from plain, so the one extra key expected for this note can only come from
    // microPitch.
    StampNote micro = plain;
    micro.microPitch = 0.25;
    StampNote bent = plain;
    auto tiny = point (0.0, 0.0);
    tiny.handleOutX = 0.00009; // within the threshold: no handle keys, so no "brk" either
    tiny.handlesBroken = true;
    // One non-zero handle part is enough to write all four handle keys, and "brk" goes with them.
    auto handled = point (0.5, 1.5);
    handled.handleInY = -0.2;
    handled.handlesBroken = true;
    auto end = point (1.0, 1.5);
    end.autoEndPoint = true;
    bent.pitchPoints = { tiny, handled, end };
    bent.pressurePoints = { point (0.0, 0.25) };
    bent.pressurePoints[0].handlesBroken = true; // lanes never carry the flags
    s.notes = { plain, micro, bent };
    updateStampBounds (s);
    // The stamp carries its own destination; writeStampJson takes no path and fails when this is
    // unset.
    s.file = folder.getChildFile ("riff.qokstamp");
    ASSERT_TRUE (writeStampJson (s));

    const auto text = s.file.loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\n')) << "one line";
    EXPECT_FALSE (text.startsWith ("\xef\xbb\xbf")) << "no byte-order mark";
    const auto doc = parsedFile (s.file);
    EXPECT_EQ (keysOf (doc), (juce::StringArray { "name", "version", "totalBeats", "pitchSpan", "createdDate", "tags", "notes" }));
    EXPECT_EQ ((int) doc["version"], 1);
    EXPECT_EQ (doc["tags"].size(), 2);
    const auto notes = doc["notes"];
    ASSERT_EQ (notes.size(), 3);
    // The keys a note has even when nothing else is set. A zero microPitch and empty curves add
    // none, so plain has exactly these.
    const juce::StringArray four { "beatOffset", "pitchOffset", "lengthBeats", "velocity" };
    EXPECT_EQ (keysOf (notes[0]), four);
    EXPECT_EQ (keysOf (notes[1]), (juce::StringArray { "beatOffset", "pitchOffset", "microPitch", "lengthBeats", "velocity" }));
    EXPECT_EQ (keysOf (notes[2]), (juce::StringArray { "beatOffset", "pitchOffset", "lengthBeats", "velocity", "pitchPoints", "pressure" }));
    const auto points = notes[2]["pitchPoints"];
    EXPECT_EQ (keysOf (points[0]), (juce::StringArray { "t", "p" }));
    EXPECT_EQ (keysOf (points[1]), (juce::StringArray { "t", "p", "hix", "hiy", "hox", "hoy", "brk" }));
    EXPECT_EQ (keysOf (points[2]), (juce::StringArray { "t", "p", "org" }));
    EXPECT_EQ ((int) points[2]["org"], 1);
    // A lane point keeps its value under "v" where a pitch point uses "p". The handlesBroken set
    // above must leave no trace here.
    EXPECT_EQ (keysOf (notes[2]["pressure"][0]), (juce::StringArray { "t", "v" }));
}

TEST_F (StampFolder, TheReaderTakesDefaultsConvertsTypesAndRecomputesTheBounds)
{
    struct Case
    {
        const char* what;
        const char* text;
        // Each check runs on the stamp read from its own text. An ASSERT inside one leaves only
        // that lambda, so the loop still goes on to the later cases.
        std::function<void (const Stamp&)> check;
    };
    const Case cases[] = {
        { "empty notes", R"({"name":"a","notes":[]})", [] (const Stamp& s) { EXPECT_TRUE (s.notes.empty()); } },
        { "no notes key", R"({"name":"a","version":7})", [] (const Stamp& s) { EXPECT_TRUE (s.notes.empty()); } },
        { "not JSON", "{\"name\": ", [] (const Stamp& s) { EXPECT_TRUE (s.notes.empty()); } },
        { "a bare number is one default note", R"({"notes":[5]})",
          [] (const Stamp& s)
          {
              ASSERT_EQ (s.notes.size(), 1u);
              const auto& n = s.notes[0];
              // An element that is no object is not dropped: every field falls back to its
              // default, the same as for an empty object.
              EXPECT_EQ (std::tie (n.time, n.pitch, n.length, n.velocity, n.microPitch), std::make_tuple (0.0, 0, 1.0, 100, 0.0));
          } },
        { "bounds come from the notes", R"({"totalBeats":50,"pitchSpan":40,"notes":[{"beatOffset":1,"lengthBeats":1,"pitchOffset":4},{"pitchOffset":1}]})",
          [] (const Stamp& s)
          {
              // The notes cover beats 1 to 2 and, with the default length of 1, beats 0 to 1, so
              // the length is 2. The pitches 4 and 1 give a span of 3. The 50 and 40 in the file
              // must have no effect.
              EXPECT_DOUBLE_EQ (s.lengthBeats, 2.0);
              EXPECT_EQ (s.pitchSpan, 3);
              EXPECT_EQ (s.noteCount, 2);
          } },
        { "the stem names a stamp without a name", R"({"notes":[{}]})", [] (const Stamp& s) { EXPECT_EQ (s.name, "Case 6"); } },
        { "types are converted", R"({"name":12,"createdDate":5,"tags":["x",3],"notes":[{"velocity":99.7,"pitchOffset":"7","lengthBeats":"2.5"}]})",
          [] (const Stamp& s)
          {
              EXPECT_EQ (s.name, "12");
              EXPECT_EQ (s.id, "5");
              EXPECT_EQ (s.tags, (juce::StringArray { "x", "3" }));
              ASSERT_EQ (s.notes.size(), 1u);
              // The fraction is cut off, not rounded: 99.7 becomes 99. Numbers given as text, as
              // in the next two checks, are parsed.
              EXPECT_EQ (s.notes[0].velocity, 99);
              EXPECT_EQ (s.notes[0].pitch, 7);
              EXPECT_DOUBLE_EQ (s.notes[0].length, 2.5);
          } },
        { "the end-point flag is the integer's low byte", R"({"notes":[{"pitchPoints":[{"t":0.5,"org":1},{"org":256},{"org":257},{}],"slide":[{"t":0.2}]}]})",
          [] (const Stamp& s)
          {
              ASSERT_EQ (s.notes.size(), 1u);
              const auto& p = s.notes[0].pitchPoints;
              ASSERT_EQ (p.size(), 4u) << "in file order, every element a point";
              EXPECT_DOUBLE_EQ (p[0].time, 0.5);
              // 1 sets the flag; 256 is 0x100, whose low byte is 0, so it does not; 257 is 0x101,
              // low byte 1, so it does; a missing key counts as 0.
              EXPECT_EQ (std::vector<bool> ({ p[0].autoEndPoint, p[1].autoEndPoint, p[2].autoEndPoint, p[3].autoEndPoint }),
                         std::vector<bool> ({ true, false, true, false }));
              ASSERT_EQ (s.notes[0].slidePoints.size(), 1u);
              EXPECT_DOUBLE_EQ (s.notes[0].slidePoints[0].value, 0.5) << "a lane point's value defaults to the middle";
          } },
    };
    int i = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Counted up before use, so files are named from "Case 1". The case without a name expects
        // "Case 6" and must stay sixth in the table.
        ++i;
        const auto f = put ("Case " + juce::String (i) + ".qokstamp", c.text);
        // The factory flag alternates between cases to show that it comes from the argument and
        // not from the text. It and the file are set even when the text can't be parsed.
        const auto s = readStampJson (f, i % 2 == 0);
        EXPECT_EQ (s.file, f);
        EXPECT_EQ (s.isFactory, i % 2 == 0);
        c.check (s);
    }
}

TEST_F (StampFolder, AWrittenStampReadsBackEqualSaveTheFlagsTheFileDoesNotKeep)
{
    Stamp s;
    s.name = "Über \"quoted\" riff";
    s.tags = { "Slap Bass", "lead" };
    s.id = "1712345678901";
    for (int i = 0; i < 3; ++i)
    {
        StampNote n;
        // Twelve decimals, compared exactly at the end, so a writer that rounded to fewer digits
        // would fail here.
        n.time = 0.123456789012 * i;
        n.pitch = 5 * i;
        // Only the middle note has a micro pitch, so both a written key and an absent one are read
        // back.
        n.microPitch = i == 1 ? -0.3 : 0.0;
        n.length = 0.75 + i;
        n.velocity = 30 + i;
        // One handle part on each side is set and the other two stay zero, so a mix-up between the
        // four keys would show in the comparison.
        auto bent = point (0.4, -2.5);
        bent.handleInX = -0.1;
        bent.handleOutY = 0.3;
        bent.handlesBroken = true;
        auto small = point (0.7, 1.0);
        small.handleInX = 0.00005;
        small.handlesBroken = true; // dropped: its handles are not written
        auto end = point (1.0, 1.0);
        end.autoEndPoint = true;
        n.pitchPoints = { point (0.0, 0.0), bent, small, end };
        // Both flags are set on a lane point to prove they are lost, while its handle has to
        // survive.
        auto lane = point (0.5, 0.8);
        lane.handleOutX = 0.2;
        lane.handlesBroken = true;
        lane.autoEndPoint = true;
        n.pressurePoints = { point (0.0, 1.0), lane };
        n.slidePoints = { point (0.3, 0.1) };
        // Pan is empty on the first two notes, which checks that a lane left out of the file reads
        // back as empty.
        n.panPoints = i == 2 ? std::vector<PitchPoint> { point (1.0, 0.9) } : std::vector<PitchPoint> {};
        s.notes.push_back (n);
    }
    // Needed before the comparison: the reader works out its bounds from the notes, so the
    // expected length and span must be computed too. Pitches 0, 5 and 10 give a span of 10.
    updateStampBounds (s);
    s.file = folder.getChildFile ("Round.qokstamp");
    ASSERT_TRUE (writeStampJson (s));

    auto expected = s;
    for (auto& n : expected.notes)
    {
        // Handles within the threshold are not written, and so neither is their broken flag.
        n.pitchPoints[2].handlesBroken = false;
        // Index 2 is the point called small above; the order of pitchPoints there and this index
        // must change together.
        n.pitchPoints[2].handleInX = 0.0;
        // pitchPoints is left out on purpose, since pitch points keep both flags through "brk" and
        // "org".
        for (auto* lane : { &n.pressurePoints, &n.slidePoints, &n.panPoints })
            for (auto& p : *lane)
                p.handlesBroken = p.autoEndPoint = false;
    }
    const auto back = readStampJson (s.file, false);
    EXPECT_EQ (back.name, expected.name);
    EXPECT_EQ (back.tags, expected.tags);
    EXPECT_EQ (back.id, expected.id);
    EXPECT_EQ (back.file, expected.file);
    EXPECT_DOUBLE_EQ (back.lengthBeats, expected.lengthBeats);
    EXPECT_EQ (back.pitchSpan, expected.pitchSpan);
    EXPECT_EQ (back.noteCount, 3);
    ASSERT_EQ (back.notes.size(), expected.notes.size());
    for (size_t i = 0; i < back.notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& a = back.notes[i];
        const auto& b = expected.notes[i];
        EXPECT_EQ (std::tie (a.time, a.pitch, a.microPitch, a.length, a.velocity), std::tie (b.time, b.pitch, b.microPitch, b.length, b.velocity));
        EXPECT_EQ (a.pitchPoints, b.pitchPoints);
        EXPECT_EQ (a.pressurePoints, b.pressurePoints);
        EXPECT_EQ (a.slidePoints, b.slidePoints);
        EXPECT_EQ (a.panPoints, b.panPoints);
    }
}

TEST_F (StampFolder, FilesFromOutsideAreReadWithinTheModelsRangesOrSkipped)
{
    // Every note a file gives must be placeable: in range, finite, within the count limits.
    const auto inBounds = [] (const Stamp& s)
    {
        EXPECT_LE ((int) s.notes.size(), maxStampNotes);
        for (const auto& n : s.notes)
        {
            EXPECT_TRUE (n.pitch >= 0 && n.pitch <= 127) << n.pitch;
            // Written as a range test inside EXPECT_TRUE because comparisons with NaN are false,
            // so a NaN fails here as well as a value out of range.
            EXPECT_TRUE (n.time >= 0.0 && n.time <= maxStampBeats) << n.time;
            EXPECT_TRUE (n.length >= minStampNoteLength && n.length <= maxStampBeats) << n.length;
            EXPECT_TRUE (n.velocity >= 1 && n.velocity <= 127) << n.velocity;
            EXPECT_TRUE (std::abs (n.microPitch) <= 0.5);
            for (const auto* lane : { &n.pitchPoints, &n.pressurePoints, &n.slidePoints, &n.panPoints })
            {
                EXPECT_LE ((int) lane->size(), maxStampCurvePoints);
                for (const auto& p : *lane)
                {
                    EXPECT_TRUE (p.time >= 0.0 && p.time <= 1.0) << p.time;
                    EXPECT_TRUE (std::isfinite (p.value) && std::isfinite (p.handleInX) && std::isfinite (p.handleOutY));
                    // Pitch values may be any finite offset; only the other three lanes are
                    // limited to 0..1.
                    if (lane != &n.pitchPoints)
                    {
                        EXPECT_TRUE (p.value >= 0.0 && p.value <= 1.0) << p.value;
                    }
                }
            }
        }
    };

    juce::String many ("{\"notes\":[");
    for (int i = 0; i < 20000; ++i)
        many << (i > 0 ? "," : "") << "{\"beatOffset\":" << i << "}";
    many << "]}";
    // Each point is also out of range, with t at 2 and v at -4, so the count limit and the
    // clamping are tested together.
    juce::String longCurve ("{\"notes\":[{\"pressure\":[");
    for (int i = 0; i < 5000; ++i)
        longCurve << (i > 0 ? "," : "") << "{\"t\":2,\"v\":-4}";
    longCurve << "]}]}";
    // The brackets are all closed again, so the text is well-formed and only its depth can be the
    // reason for refusing it.
    juce::String deep ("{\"notes\":[{\"pitchPoints\":");
    for (int i = 0; i < 100; ++i)
        deep << "[";
    for (int i = 0; i < 100; ++i)
        deep << "]";
    deep << "}]}";

    struct Case
    {
        const char* what;
        juce::String text;
        int notes; // how many survive
    };
    // Two outcomes are told apart. A start or length of 1e9 beats, or any infinity, drops the
    // whole note: 1e400 is beyond the largest double, so of those five notes only the empty one
    // stays. Other finite values out of range, such as pitch 900 or a curve value of 1e300, are
    // held at a limit and the note survives.
    const Case cases[] = {
        { "offsets of 1e9 are skipped", R"({"notes":[{"beatOffset":1e9},{"lengthBeats":1e9},{"beatOffset":3}]})", 1 },
        { "1e400 reads as infinity and its note is skipped", R"({"notes":[{"pitchOffset":1e400},{"velocity":-1e400},{"pitchPoints":[{"p":1e400}]},{"pan":[{"t":1e400}]},{}]})", 1 },
        { "negative and tiny lengths, pitches and velocities are held in range",
          R"({"notes":[{"lengthBeats":-3,"beatOffset":-2,"pitchOffset":-5,"velocity":0},{"lengthBeats":0.000001,"pitchOffset":900,"velocity":400,"microPitch":9}]})", 2 },
        { "20,000 notes keep the first 10,000", many, maxStampNotes },
        { "a lane of 5,000 points keeps 4,096, each within 0..1", longCurve, 1 },
        { "nesting 100 deep is refused whole", deep, 0 },
        { "curve points out of range are held", R"({"notes":[{"pitchPoints":[{"t":-1,"p":1e300,"hix":-1e300}]}]})", 1 },
    };
    int i = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The files are numbered from 1 in table order, and the checks after the loop reopen
        // hostile1 and hostile3 by name, so reordering the cases breaks them.
        const auto s = readStampJson (put ("hostile" + juce::String (++i) + ".qokstamp", c.text), false);
        EXPECT_EQ ((int) s.notes.size(), c.notes);
        inBounds (s);
    }
    // The survivors of the first case and the held values of the third, exactly.
    const auto clamped = readStampJson (folder.getChildFile ("hostile3.qokstamp"), false);
    ASSERT_EQ (clamped.notes.size(), 2u);
    // Start -2 and pitch -5 rise to 0, length -3 to the minimum and velocity 0 to 1.
    EXPECT_EQ (std::tie (clamped.notes[0].time, clamped.notes[0].pitch, clamped.notes[0].length, clamped.notes[0].velocity),
               std::make_tuple (0.0, 0, minStampNoteLength, 1));
    EXPECT_EQ (std::tie (clamped.notes[1].pitch, clamped.notes[1].velocity, clamped.notes[1].microPitch), std::make_tuple (127, 127, 0.5));
    // Shows that the right note survived, not just that one did: only the third starts at beat 3.
    EXPECT_DOUBLE_EQ (readStampJson (folder.getChildFile ("hostile1.qokstamp"), false).notes[0].time, 3.0);

    // Not regular files, or too large: no notes, and no wait on a pipe without a writer.
    const auto fifo = folder.getChildFile ("pipe.qokstamp");
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that did so
    // would hang the test. ASSERT, because without the pipe the next line would pass merely for a
    // missing file.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_TRUE (readStampJson (fifo, false).notes.empty());
    EXPECT_TRUE (readStampJson (folder, false).notes.empty()) << "a folder";
    juce::String big ("{\"notes\":[{}],\"pad\":\"");
    // The padding alone is as long as the limit, so the text around it pushes the file over. The
    // JSON is valid and holds one note, so an empty result must come from the size.
    big << juce::String::repeatedString ("x", (int) maxStampFileBytes) << "\"}";
    EXPECT_TRUE (readStampJson (put ("big.qokstamp", big), false).notes.empty()) << "over 4 MB";
    EXPECT_TRUE (readStampJson (folder.getChildFile ("missing.qokstamp"), false).notes.empty());
}

TEST_F (StampFolder, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    Stamp s;
    s.name = "Keep";
    s.notes.resize (1);
    updateStampBounds (s);
    s.file = folder.getChildFile ("keep.qokstamp");
    ASSERT_TRUE (writeStampJson (s));
    const auto before = s.file.loadFileAsString();
    // The new name makes the texts differ, so a write that got through would show in the
    // comparison with before.
    s.name = "Changed";
    for (const auto stage : { safefiles::WriteStage::createTemp, safefiles::WriteStage::writeBytes, safefiles::WriteStage::rename })
    {
        // The hook fails just the stage under test, so the stages ahead of it run normally and the
        // old file must outlast a failure at each point.
        safefiles::setWriteFaultHook ([stage] (safefiles::WriteStage st) { return st == stage; });
        EXPECT_FALSE (writeStampJson (s));
        // The hook is not tied to this test's scope and would go on failing later writes. EXPECT
        // above, unlike ASSERT, makes sure this line is reached.
        safefiles::setWriteFaultHook (nullptr);
        EXPECT_EQ (s.file.loadFileAsString(), before);
    }
    Stamp unsaved;
    EXPECT_FALSE (writeStampJson (unsaved)) << "a stamp without a file";
}
