// Applying a tuning chosen in the Tune dialog, without any interface: a selected note with a point
// of another note in one step, stable re-application to points, the typed reference pitch, the
// quick repeat's identity, and Scala scales saved as custom tunings in a temporary library.

#include "transforms/TuneApply.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"

#include "settings/ShellFolders.h"
#include "support/NoteBuilders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <vector>

using namespace quillotone;

namespace
{
// Relies on the five-limit major table being entry 0 of the catalogue. The static copy is built
// once and outlives the tests, so the reference stays valid.
const TuningPreset& fiveLimit()
{
    static const auto t = buildTuningCatalogue()[0];
    return t;
}

// Returns the id the sequence gives the note. Tests keep that id and look the note up again after
// a change instead of holding a pointer. Point values are semitones relative to the key.
int add (NoteSequence& s, int key, double start, double length, std::vector<PitchPoint> points = {})
{
    auto n = testenv::makeNote (key, start, length);
    n.pitchPoints = std::move (points);
    return s.insertNote (n);
}

PitchPoint point (double time, double value)
{
    PitchPoint p;
    p.time = time;
    p.value = value;
    return p;
}

// The root is a pitch class counted from C, so 0 is C and 2 is D.
TuneChoice choiceOf (const TuningPreset& t, bool autoRoot, int root, double hz = 440.0)
{
    TuneChoice c;
    c.tuning = t;
    c.autoRoot = autoRoot;
    c.rootPc = root;
    c.referenceHz = hz;
    return c;
}
} // namespace

TEST (TuneApply, SelectedNoteAndOnePointOfAnotherNoteInOneStep)
{
    NoteSequence s;
    const int e = add (s, 64, 0.0, 2.0);
    const int g = add (s, 67, 0.0, 2.0, { point (0.0, 0.0), point (0.5, 2.0), point (1.0, 0.0) });
    // A copy taken before the change, so the outer points can be compared with what they were.
    const auto untouched = s.findNote (g)->pitchPoints;
    const auto before = s.getVersion();

    // The snapshot is taken by the caller before applying; the undo at the end of the test goes
    // back to it.
    s.pushUndoState();
    // The E is named as a whole note, the G by note id and point index. The G's id is not in the
    // note list, so its other two points must stay as they are.
    applyTuneChoice (s, { e }, { { g, 1 } }, s.getNotes(), choiceOf (fiveLimit(), false, 0), false);
    EXPECT_EQ (s.getVersion(), before + 1) << "one publish for notes and points together";

    const auto en = *s.findNote (e);
    // A note that had no points gets two with the same value, a flat line holding the tuning's
    // offset. Cents are divided by 100 because point values are semitones.
    ASSERT_EQ (en.pitchPoints.size(), 2u);
    const double eOffset = tuningCentsForNote (fiveLimit(), 64, 0, 440.0) / 100.0;
    EXPECT_NEAR (en.pitchPoints[0].value, eOffset, 1e-9);
    EXPECT_NEAR (en.pitchPoints[1].value, eOffset, 1e-9);

    const auto gn = *s.findNote (g);
    ASSERT_EQ (gn.pitchPoints.size(), 3u);
    EXPECT_DOUBLE_EQ (gn.pitchPoints[0].value, untouched[0].value);
    EXPECT_DOUBLE_EQ (gn.pitchPoints[2].value, untouched[2].value);
    // The middle point sits on A (67 + 2), tuned from C.
    EXPECT_NEAR (gn.pitchPoints[1].value, 2.0 + tuningCentsForNote (fiveLimit(), 69, 0, 440.0) / 100.0, 1e-9);
    EXPECT_DOUBLE_EQ (gn.pitchPoints[1].time, 0.5);

    s.undo();
    EXPECT_TRUE (s.findNote (e)->pitchPoints.empty()) << "one undo restores the note";
    EXPECT_DOUBLE_EQ (s.findNote (g)->pitchPoints[1].value, 2.0) << "and the point";
}

// Tuning a point must start from the key it belongs to, not from its present value. If the offset
// were simply added to the value as it stands, the second pass would shift the point again and it
// would drift with each repeat.
TEST (TuneApply, ApplyingTwiceToPointsLeavesThemWhereTheFirstPut)
{
    NoteSequence s;
    const int a = add (s, 60, 0.0, 1.0, { point (0.0, 0.0), point (0.5, 4.0), point (1.0, 7.0) });
    const std::vector<PitchPointRef> pts { { a, 0 }, { a, 1 }, { a, 2 } };
    // Whole notes and context are both empty here: points can be tuned alone when the root is
    // fixed.
    applyTuneChoice (s, {}, pts, {}, choiceOf (fiveLimit(), false, 0), false);
    const auto first = s.findNote (a)->pitchPoints;
    EXPECT_NEAR (first[1].value, 4.0 + tuningCentsForNote (fiveLimit(), 64, 0, 440.0) / 100.0, 1e-9);
    EXPECT_NEAR (first[2].value, 7.0 + tuningCentsForNote (fiveLimit(), 67, 0, 440.0) / 100.0, 1e-9);

    applyTuneChoice (s, {}, pts, {}, choiceOf (fiveLimit(), false, 0), false);
    const auto second = s.findNote (a)->pitchPoints;
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR (second[i].value, first[i].value, 1e-12) << i;
}

TEST (TuneApply, PointRootFollowsTheBassOnlyWhenAsked)
{
    // A point on E over a sustained D: with roots from the notes it is tuned from D, else from C.
    NoteSequence s;
    add (s, 50, 0.0, 4.0);
    const int top = add (s, 64, 0.0, 4.0, { point (0.0, 0.0), point (1.0, 0.0) });
    const auto context = s.getNotes();
    const std::vector<PitchPointRef> pts { { top, 0 }, { top, 5 }, { 999, 0 } }; // stale refs are skipped

    // A second sequence with the same notes, so both settings start from the same state. The
    // lookup by top further down needs the copied note to have the same id here.
    NoteSequence fromNotes;
    for (const auto& n : context)
        fromNotes.insertNote (n);
    // Both calls pass a choice with autoRoot on and differ just in the last argument, so it is
    // that flag, not autoRoot, that lets points take their root from the notes. Without it the
    // choice's own root 0 is used.
    applyTuneChoice (fromNotes, {}, pts, context, choiceOf (fiveLimit(), true, 0), true);
    applyTuneChoice (s, {}, pts, context, choiceOf (fiveLimit(), true, 0), false);

    // E is a second above D (9/8, 3.91 cents above its key) but a third above C (5/4, 13.69 cents
    // below), so the two roots give different offsets.
    const double fromD = tuningCentsForNote (fiveLimit(), 64, 2, 440.0) / 100.0;
    const double fromC = tuningCentsForNote (fiveLimit(), 64, 0, 440.0) / 100.0;
    // If both roots gave the same offset, the checks below could not tell them apart.
    ASSERT_GT (std::abs (fromD - fromC), 1e-3);
    EXPECT_NEAR (fromNotes.findNote (top)->pitchPoints[0].value, fromD, 1e-9);
    EXPECT_NEAR (s.findNote (top)->pitchPoints[0].value, fromC, 1e-9);
    EXPECT_DOUBLE_EQ (s.findNote (top)->pitchPoints[1].value, 0.0) << "an unnamed point stays";
}

// Results lie between 200 and 600 with one decimal. Text that can't be read gives the lower limit,
// and so does a number too large for a double: "1e999" becomes 200, not 600. Spaces around the
// number are ignored, and 432.26 rounds to 432.3.
TEST (TuneApply, ReferenceTextIsClampedAndRounded)
{
    const struct
    {
        const char* text;
        double hz;
    } rows[] = { { "1000", 600.0 }, { "150", 200.0 }, { "abc", 200.0 }, { "", 200.0 }, { "  432.26 ", 432.3 },
                 { "440", 440.0 }, { "1e999", 200.0 }, { "-5", 200.0 }, { "12abc", 200.0 } };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ (parseTuneReference (r.text), r.hz) << '"' << r.text << '"';
}

TEST (TuneApply, RepeatFindsTheTuningByIdentityNotPosition)
{
    auto custom = makeScaleTuning ("Mine", "Custom", { 0.0, 350.0, 700.0 }, 1200.0, true);
    custom.builtIn = false;
    auto other = custom;
    other.name = "Another";
    auto list = buildTuningCatalogue();
    list.push_back (custom);
    // Remembered while the tuning is at index 23, right after the built-in ones; the insertion
    // below moves it to 24.
    const auto memory = rememberTuning (list.back());

    // The inserted tuning has the same category and cents and differs in its name alone, so a
    // match by position or by scale would return the wrong one.
    list.insert (list.end() - 1, other); // a custom tuning added before it
    const auto* found = findRememberedTuning (list, memory);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->name, "Mine");

    // "Another" is still in the list with the same scale, and must not be taken in place of the
    // deleted one.
    list.pop_back(); // the remembered one deleted
    EXPECT_EQ (findRememberedTuning (list, memory), nullptr);

    // A custom tuning named like a built-in one is a different tuning.
    auto shadow = list.front();
    shadow.builtIn = false;
    shadow.category = "Custom";
    list.push_back (shadow);
    // Compares addresses, since the copy at the end has the same name and cents and would pass a
    // comparison by content.
    EXPECT_EQ (findRememberedTuning (list, rememberTuning (list.front())), &list.front());
    // The built-in entry at index 0 has the same name and must be passed over.
    EXPECT_EQ (findCustomTuningIndex (list, shadow.name), (int) list.size() - 1);
    EXPECT_EQ (findCustomTuningIndex (list, "No such tuning"), -1);
}

namespace
{
// Sends the application data folder to a temporary one; the other folders are empty File objects.
struct TempShell : ShellFolders
{
    juce::File root;
    juce::File getApplicationDataFolder() const override { return root; }
    juce::File getDocumentsFolder() const override { return {}; }
    juce::File getDesktopFolder() const override { return {}; }
    juce::File getUserVst3Folder() const override { return {}; }
    juce::Array<juce::File> getSystemVst3Folders() const override { return {}; }
};

// The shell folders are a global setting, so SetUp puts the temporary one in place before each
// test and TearDown takes it out again. Without that, an import would write to the real library of
// whoever runs the tests.
class TuneScalaImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File (juce::String (testenv::makeTempSubfolder ("tune-import").string()));
        auto shell = std::make_unique<TempShell>();
        // Must be set before the move below, which hands the object over and leaves the pointer
        // null.
        shell->root = root;
        setShellFolders (std::move (shell));
    }
    void TearDown() override { setShellFolders (nullptr); }

    // Uses EXPECT because ASSERT returns without a value and so can't be used in a function that
    // returns a File.
    juce::File scl (const juce::String& name, const juce::String& text) const
    {
        auto f = root.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }
    // The pointer leads into lib, so it can be read only as long as that vector lives; null means
    // no tuning has the name.
    static const TuningPreset* inLibrary (const std::vector<TuningPreset>& lib, const juce::String& name)
    {
        for (const auto& t : lib)
            if (t.name == name)
                return &t;
        return nullptr;
    }
    juce::File library() const { return root.getChildFile ("Quillotone").getChildFile ("tunings"); }

    juce::File root;
};
} // namespace

TEST_F (TuneScalaImport, ScalesAreSavedAndReadBackFieldByField)
{
    // The last pitch of a scale becomes the period and a 0 is put in front: 200.0, 3/2, 2/1 gives
    // degrees 0, 200, 701.955 with period 1200. An empty title falls back to the file name without
    // its extension. In "skips" the three unreadable or negative ratios don't count towards the 3,
    // while -50.0 cents and the bare 5 (5/1, 2786.3 cents) do. With a count of 0 the pitch that
    // follows is ignored.
    const struct
    {
        const char* file;
        const char* text;
        const char* name;
        std::vector<double> cents;
        double period;
        int intervals;
    } rows[] = {
        { "plain.scl", "! a comment\n\n3\n200.0\n3/2\n2/1\n", "plain", { 0.0, 200.0, 701.955 }, 1200.0, 3 },
        { "skips.scl", "Skips\n3\n7/0\n-3/2\nwords\n-50.0\n5\n2/1\n", "Skips", { 0.0, -50.0, 2786.3 }, 1200.0, 3 },
        { "trail.scl", "Trail\n2\n150.0\t! after a tab\n1200.0! right after\n", "Trail", { 0.0, 150.0 }, 1200.0, 2 },
        { "empty.scl", "Nothing\n0\n100.0\n", "Nothing", {}, 1200.0, 0 },
    };
    for (const auto& r : rows)
    {
        const auto outcome = importScalaAsCustomTuning (scl (r.file, r.text));
        ASSERT_TRUE (outcome.written) << r.file << ": " << outcome.warning;
        EXPECT_EQ (outcome.tuningName, r.name) << r.file;
        EXPECT_TRUE (library().getChildFile (tuningFileName (r.name)).existsAsFile()) << r.file;

        // Read back from disk each time, so the values have been through the written file. The
        // library grows with each row, which is why the tuning is found by name and not by
        // position.
        const auto lib = readTuningLibrary();
        const auto* t = inLibrary (lib, r.name);
        ASSERT_NE (t, nullptr) << r.file;
        EXPECT_EQ (t->category, "Custom");
        EXPECT_FALSE (t->builtIn);
        EXPECT_EQ (t->numIntervals, r.intervals) << r.file;
        EXPECT_NEAR (t->period(), r.period, 1e-9) << r.file;
        ASSERT_EQ (t->scaleCents.size(), r.cents.size()) << r.file;
        for (size_t i = 0; i < r.cents.size(); ++i)
            EXPECT_NEAR (t->scaleCents[i], r.cents[i], 0.05) << r.file << " degree " << i;
    }
}

TEST_F (TuneScalaImport, UnreadableFilesWarnAndWriteNothing)
{
    auto locked = scl ("locked.scl", "Locked\n1\n2/1\n");
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    // Opening a pipe that has no writer normally blocks, so an importer that simply opened it
    // would hang here instead of warning.
    const auto pipe = root.getChildFile ("pipe.scl");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Root reads a file of mode 000 anyway; then only the pipe shows the refusal.
    std::vector<juce::File> refused { pipe };
    if (::access (locked.getFullPathName().toRawUTF8(), R_OK) != 0)
        refused.push_back (locked);
    else
        ASSERT_TRUE (locked.deleteFile());
    for (const auto& f : refused)
    {
        const auto outcome = importScalaAsCustomTuning (f);
        EXPECT_FALSE (outcome.written) << f.getFileName();
        EXPECT_TRUE (outcome.warning.contains (f.getFileName())) << outcome.warning;
    }
    // Gives the owner access again, so no file of mode 000 is left in the temporary folder.
    if (locked.exists())
        ::chmod (locked.getFullPathName().toRawUTF8(), 0600);
    EXPECT_TRUE (readTuningLibrary().empty()) << "nothing written, not even a file named by the extension";
    EXPECT_FALSE (library().getChildFile (".qotune").exists());
}

TEST_F (TuneScalaImport, SameNameAgainReplacesItsFile)
{
    ASSERT_TRUE (importScalaAsCustomTuning (scl ("a.scl", "Twin\n1\n1200.0\n")).written);
    const auto again = importScalaAsCustomTuning (scl ("b.scl", "Twin\n2\n300.0\n1200.0\n"));
    ASSERT_TRUE (again.written) << again.warning;
    const auto lib = readTuningLibrary();
    ASSERT_EQ (lib.size(), 1u);
    EXPECT_EQ (lib[0].numIntervals, 2);
}

TEST_F (TuneScalaImport, NamesWithSlashAndColonUseTheSanitisedFileName)
{
    const auto outcome = importScalaAsCustomTuning (scl ("odd.scl", "A/B: C\n1\n1200.0\n"));
    ASSERT_TRUE (outcome.written) << outcome.warning;
    // Goes through tuningFileName, so the test doesn't fix which character stands in for the slash
    // and the colon.
    EXPECT_TRUE (library().getChildFile (tuningFileName ("A/B: C")).existsAsFile());
    EXPECT_FALSE (tuningFileName ("A/B: C").containsAnyOf ("/:"));
    // The name is stored inside the file, so it comes back with the characters the file name can't
    // have.
    ASSERT_NE (inLibrary (readTuningLibrary(), "A/B: C"), nullptr);
}
