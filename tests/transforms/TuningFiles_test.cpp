// The tuning library in a temporary application-data folder: the file name rule, the one-line
// format and its round trip, reading defaults and forced values, files that are skipped (malformed,
// not regular, too large, too long, out of reach), the listing order, and writes that fail or clash.

#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"

#include "settings/SafeFiles.h"
#include "settings/ShellFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <iterator>

using namespace quillotone;

namespace
{
// Only the application-data folder leads anywhere, to root; the other lookups return an empty File
// or list, so a test reaches no real user folder through this object.
struct TempShell : ShellFolders
{
    juce::File root;
    juce::File getApplicationDataFolder() const override { return root; }
    juce::File getDocumentsFolder() const override { return {}; }
    juce::File getDesktopFolder() const override { return {}; }
    juce::File getUserVst3Folder() const override { return {}; }
    juce::Array<juce::File> getSystemVst3Folders() const override { return {}; }
};

class TuningFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File (juce::String (testenv::makeTempSubfolder ("tunings").string()));
        auto shell = std::make_unique<TempShell>();
        // Must be set before the move below: after that, setShellFolders owns the object and the
        // local pointer is null.
        shell->root = root;
        setShellFolders (std::move (shell));
    }
    // GoogleTest runs this even when a fatal assertion has ended the test early, so a fault hook
    // cannot carry over into the next test.
    void TearDown() override
    {
        safefiles::setWriteFaultHook (nullptr);
        setShellFolders (nullptr);
    }

    // Spelled out independently of tuningLibraryFolder, so that FolderAndFileName can compare the
    // two. It creates nothing.
    juce::File library() const { return root.getChildFile ("Quillotone").getChildFile ("tunings"); }
    // Writes raw text without going through writeTuningFile, so a test can plant malformed
    // content. The ASSERT returns from put alone: a failure is recorded, but the calling test
    // carries on.
    void put (const juce::String& fileName, const juce::String& text) const
    {
        library().createDirectory();
        ASSERT_TRUE (library().getChildFile (fileName).replaceWithText (text));
    }
    // Keeps the order of the list, so comparing the joined names checks the sorting as well as
    // which files were accepted.
    static juce::StringArray names (const std::vector<TuningPreset>& list)
    {
        juce::StringArray out;
        for (const auto& t : list)
            out.add (t.name);
        return out;
    }

    juce::File root;
};

// Fills every optional key of the format. The name carries a two-byte character, quotes and a tab
// to exercise escaping and the file name rule. The offsets are exact in binary and the period has
// twelve decimals, within the fifteen that are written, so the round trip can demand equality.
TuningPreset scaleWithMap()
{
    auto t = makeScaleTuning (juce::String (juce::CharPointer_UTF8 ("Bohlen \xc3\xa9 \"p\"\ttab")), "World", { 146.3, 292.7, 438.9, 585.4, 731.7, 878.0, 1024.4, 1170.7, 1317.1,
                                                                  1463.4, 1609.8, 1756.1 },
                              1901.955000865387, true);
    t.sourcePath = "/home/u/scales/bp.scl";
    t.kbmMiddleNote = 62;
    t.kbmShiftCents = -3.25;
    t.kbmName = "centre D";
    t.rootDependent = false;
    t.centOffsets = { 0.125, -2.0 };
    // Set only to be seen dropped: the text has no key for it, and reading gives an empty list.
    t.degreeNames = { "a", "b" };
    return t;
}
} // namespace

TEST_F (TuningFiles, FolderAndFileName)
{
    EXPECT_EQ (tuningLibraryFolder(), library());
    // The test itself has not created the folder, so the call above is expected to have done it.
    EXPECT_TRUE (library().isDirectory());
    // Each replaced character gives its own underscore and runs are not merged: the colon and the
    // space after it make the double one before the 7.
    EXPECT_EQ (tuningFileName ("Just/Ratio: 7?"), "Just_Ratio__7_.qotune");
    EXPECT_EQ (tuningFileName ("a b/c\\d:e*f?g\"h<i>j|k"), "a_b_c_d_e_f_g_h_i_j_k.qotune");
    EXPECT_EQ (tuningFileName ("19-EDO (x)"), "19-EDO_(x).qotune");

    TuningPreset t = buildTuningCatalogue()[0];
    t.name = "Just/Ratio: 7?";
    ASSERT_EQ (writeTuningFile (t).result, TuningWriteResult::written);
    const auto file = library().getChildFile ("Just_Ratio__7_.qotune");
    ASSERT_TRUE (file.existsAsFile());
    const auto list = readTuningLibrary();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Just/Ratio: 7?");
    EXPECT_EQ (list[0].category, "Custom");
    EXPECT_FALSE (list[0].builtIn);
    EXPECT_EQ (list[0].centOffsets.size(), 12u);
    // Numbers are written with at most fifteen decimals, so an offset can come back slightly off;
    // 1e-12 is far wider than that rounding.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR (list[0].centOffsets[i], t.centOffsets[i], 1e-12);
}

TEST_F (TuningFiles, OneLineFormat)
{
    TuningPreset t = makeEdoTuning (19);
    // One value for each case of number formatting: zero loses its decimals, -36.5 keeps just the
    // one it needs, and a third is cut to fifteen digits. With no scale, source path or keyboard
    // map, the keys for those are left out of the text.
    t.centOffsets = { 0.0, -36.5, 1.0 / 3.0 };
    const auto text = tuningFileText (t);
    EXPECT_EQ (text, "{\"name\":\"19-EDO\",\"category\":\"EDO\",\"rootDependent\":false,\"numIntervals\":19,"
                     "\"centOffsets\":[0,-36.5,0.333333333333333]}");

    const auto full = tuningFileText (scaleWithMap());
    EXPECT_FALSE (full.containsChar ('\n'));
    const juce::StringArray keys { "\"name\"", "\"category\"", "\"rootDependent\"", "\"numIntervals\"", "\"centOffsets\"",
                                   "\"sourcePath\"", "\"scaleCents\"", "\"periodCents\"", "\"kbmMiddleNote\"",
                                   "\"kbmShiftCents\"", "\"kbmName\"" };
    // Starting at -1 also catches a missing key: indexOf then gives -1, which is not greater than
    // any earlier position, not even for the first key.
    int last = -1;
    for (const auto& k : keys)
    {
        const int at = full.indexOf (k);
        EXPECT_GT (at, last) << k;
        last = at;
    }
    // These fields of the record are not stored, although degreeNames is filled in here.
    EXPECT_FALSE (full.contains ("degreeNames") || full.contains ("builtIn") || full.contains ("keyboard"));
    // Fifteen decimals at most.
    TuningPreset tiny;
    // 1e-20 and -2.5e-16 both round to zero at fifteen decimals, and the second must not leave a
    // minus sign. The long fraction rounds up in its last place, from ...345678 to ...346. For
    // 1e300 only the leading digit is checked.
    tiny.centOffsets = { 1.0e-20, 0.1234567890123456789, -2.5e-16, 1e300 };
    const auto tinyText = tuningFileText (tiny);
    EXPECT_TRUE (tinyText.contains ("[0,0.123456789012346,0,1")) << tinyText;

    ASSERT_EQ (writeTuningFile (scaleWithMap()).result, TuningWriteResult::written);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (library().getChildFile (tuningFileName (scaleWithMap().name)).loadFileAsData (bytes));
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    // Fatal, because the next lines read the first three bytes and the last one.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_FALSE (b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf) << "no byte-order mark";
    EXPECT_NE (b[bytes.getSize() - 1], '\n');
    // Compares the stored bytes, decoded as UTF-8, with the text, so the writer may add nothing of
    // its own around it.
    EXPECT_EQ (bytes.toString(), full);
}

// Doubles are compared exactly here, which works because the values of scaleWithMap fit in the
// written decimals. Category, builtIn and degreeNames are the fields that do not come back as they
// were.
TEST_F (TuningFiles, ScaleTuningRoundTrips)
{
    const auto t = scaleWithMap();
    ASSERT_EQ (writeTuningFile (t).result, TuningWriteResult::written);
    const auto list = readTuningLibrary();
    ASSERT_EQ (list.size(), 1u);
    const auto& r = list[0];
    EXPECT_EQ (r.name, t.name);
    EXPECT_EQ (r.category, "Custom");
    EXPECT_FALSE (r.builtIn);
    EXPECT_TRUE (r.degreeNames.empty());
    EXPECT_EQ (r.rootDependent, t.rootDependent);
    EXPECT_EQ (r.numIntervals, t.numIntervals);
    EXPECT_EQ (r.centOffsets, t.centOffsets);
    EXPECT_EQ (r.sourcePath, t.sourcePath);
    EXPECT_EQ (r.scaleCents, t.scaleCents);
    EXPECT_EQ (r.periodCents, t.periodCents);
    EXPECT_EQ (r.kbmMiddleNote, t.kbmMiddleNote);
    EXPECT_EQ (r.kbmShiftCents, t.kbmShiftCents);
    EXPECT_EQ (r.kbmName, t.kbmName);
}

// Each file holds one group of rules, and the letters fix the listing order, so list[0] to list[4]
// belong to a to e. The file f must be skipped for its out-of-range integers; if it were read, a
// sixth name would appear in the joined string. That check is fatal because the indexing below
// depends on it.
TEST_F (TuningFiles, ReadingRules)
{
    put ("a.qotune", "{\"name\":\"a\",\"scaleCents\":[100,200]}");
    put ("b.qotune", "{\"name\":\"b\",\"kbmMiddleNote\":60,\"rootDependent\":true}");
    // Valid JSON that is not an object still gives a record, made of defaults and the name Custom.
    put ("c.qotune", "[]");
    put ("d.qotune", "{\"name\":\"d\",\"numIntervals\":0,\"centOffsets\":[5,6],\"scaleCents\":\"no\",\"periodCents\":7}");
    put ("e.qotune", "{\"name\":12,\"numIntervals\":\"17 steps\",\"rootDependent\":\"false\",\"kbmMiddleNote\":-4,"
                     "\"centOffsets\":[\"3.5\",true,null],\"scaleCents\":[],\"periodCents\":0.5}");
    put ("f.qotune", "{\"numIntervals\":1e15,\"kbmMiddleNote\":-1e12}");
    const auto list = readTuningLibrary();
    ASSERT_EQ (names (list).joinIntoString ("|"), "a|b|Custom|d|12");

    // The root is not in the file: reading puts 0 in front, so two stored degrees become three,
    // and the number of intervals follows from the scale.
    EXPECT_EQ (list[0].scaleCents, (std::vector<double> { 0, 100, 200 }));
    EXPECT_EQ (list[0].numIntervals, 3);
    EXPECT_EQ (list[0].periodCents, 1200.0);
    EXPECT_TRUE (list[0].rootDependent);

    // The file says true, but a keyboard map with a middle note overrides it.
    EXPECT_FALSE (list[1].rootDependent);
    EXPECT_EQ (list[1].kbmMiddleNote, 60);

    const TuningPreset defaults;
    EXPECT_EQ (list[2].category, "Custom");
    // Forced by reading: a default record has builtIn true.
    EXPECT_FALSE (list[2].builtIn);
    EXPECT_EQ (list[2].numIntervals, defaults.numIntervals);
    EXPECT_EQ (list[2].rootDependent, defaults.rootDependent);
    EXPECT_TRUE (list[2].centOffsets.empty() && list[2].scaleCents.empty());
    EXPECT_EQ (list[2].kbmMiddleNote, -1);

    EXPECT_EQ (list[3].numIntervals, 0) << "no divisions with offsets is kept as it is";
    EXPECT_EQ (list[3].centOffsets, (std::vector<double> { 5, 6 }));
    EXPECT_TRUE (list[3].scaleCents.empty());
    EXPECT_EQ (list[3].periodCents, 1200.0) << "a period without a scale is not read";

    // The scale decides the count even when it is empty, so the text \"17 steps\" has no
    // influence. Compare d, whose scaleCents is not an array and whose own count stands.
    EXPECT_EQ (list[4].numIntervals, 0) << "an empty scale gives no degrees";
    EXPECT_FALSE (list[4].rootDependent);
    EXPECT_EQ (list[4].kbmMiddleNote, -4);
    // Elements that are not numbers are converted: the text 3.5 is parsed, true counts as 1 and
    // null as 0.
    EXPECT_EQ (list[4].centOffsets, (std::vector<double> { 3.5, 1.0, 0.0 }));
    // Read because scaleCents is an array, though an empty one. Such a small value is kept here;
    // the tuning maths deals with it.
    EXPECT_EQ (list[4].periodCents, 0.5);
}

TEST_F (TuningFiles, BadFilesAreSkipped)
{
    put ("good.qotune", "{\"name\":\"good\"}");
    put ("broken.qotune", "{\"name\":\"broken\"");
    put ("empty.qotune", "");
    // A parser that recurses for each bracket would need 100000 levels here, enough to threaten
    // the stack.
    put ("nested.qotune", juce::String::repeatedString ("[", 100000));
    // The next three overflow a double in different places: in a list, in the period, and in a
    // shift given as text. An infinity rejects the whole file, not just the field.
    put ("hugeexponent.qotune", "{\"name\":\"inf\",\"centOffsets\":[1e999]}");
    put ("hugeperiod.qotune", "{\"name\":\"inf\",\"scaleCents\":[5],\"periodCents\":-1e400}");
    put ("textinf.qotune", "{\"name\":\"inf\",\"kbmShiftCents\":\"1e999\"}");
    put ("divisions.qotune", "{\"name\":\"many\",\"numIntervals\":5000,\"centOffsets\":[1]}");
    juce::StringArray many;
    // One more than the longest list accepted. Removing an element afterwards leaves 4096, which
    // must still be read, so the two files pin the limit from both sides.
    for (int i = 0; i < 4097; ++i)
        many.add ("1");
    put ("long.qotune", "{\"name\":\"long\",\"scaleCents\":[" + many.joinIntoString (",") + "]}");
    many.remove (0);
    put ("longest.qotune", "{\"name\":\"longest\",\"centOffsets\":[" + many.joinIntoString (",") + "]}");
    put ("other.json", "{\"name\":\"other\"}");
    put ("upper.QOTUNE", "{\"name\":\"upper\"}");
    // The listing does not descend: a valid file in a subfolder stays out, and so does a folder
    // that itself has the extension.
    library().getChildFile ("sub").createDirectory();
    ASSERT_TRUE (library().getChildFile ("sub").getChildFile ("deep.qotune").replaceWithText ("{\"name\":\"deep\"}"));
    library().getChildFile ("folder.qotune").createDirectory();
    // Opening a pipe for reading blocks until someone opens it for writing, so the reader has to
    // check the file type first.
    ASSERT_EQ (::mkfifo (library().getChildFile ("x.qotune").getFullPathName().toRawUTF8(), 0600), 0);
    {
        // A valid file of 2 MB: too large to be a tuning.
        juce::String big ("{\"name\":\"big\",\"sourcePath\":\"");
        big << juce::String::repeatedString ("p", 2 * 1024 * 1024) << "\"}";
        put ("big.qotune", big);
    }
    // The listing must come back (the pipe has no writer) and hold only the readable files; the
    // extension matches whatever its case, as where the library began.
    EXPECT_EQ (names (readTuningLibrary()).joinIntoString ("|"), "good|longest|upper");
    // A file that is not there gives no value, which differs from a record of defaults.
    EXPECT_FALSE (readTuningFile (library().getChildFile ("missing.qotune")).has_value());
}

// Expects a file system that tells case apart; otherwise A and a would share one file. Folding
// puts A and a together, and the exact comparison then places the capital first.
TEST_F (TuningFiles, ListingOrderIsFixed)
{
    // Created out of order: the list goes by file name, case folded, then exactly.
    for (const char* n : { "b", "A", "c", "a", "B" })
    {
        TuningPreset t;
        t.name = n;
        ASSERT_EQ (writeTuningFile (t).result, TuningWriteResult::written) << n;
    }
    EXPECT_EQ (names (readTuningLibrary()).joinIntoString ("|"), "A|a|B|b|c");
}

TEST_F (TuningFiles, FailedWriteKeepsTheOldFile)
{
    TuningPreset t;
    t.name = "Kept";
    t.centOffsets = { 1.0 };
    ASSERT_EQ (writeTuningFile (t).result, TuningWriteResult::written);
    const auto file = library().getChildFile ("Kept.qotune");
    const auto before = file.loadFileAsString();

    for (const auto stage : { safefiles::WriteStage::createTemp, safefiles::WriteStage::writeBytes,
                              safefiles::WriteStage::syncTemp, safefiles::WriteStage::rename })
    {
        // Returning true makes that stage fail, so each round breaks the write at exactly one
        // point and lets the earlier stages run.
        safefiles::setWriteFaultHook ([stage] (safefiles::WriteStage s) { return s == stage; });
        auto changed = t;
        changed.centOffsets = { 2.0 };
        const auto outcome = writeTuningFile (changed);
        // Cleared before the checks, so that only the write under test meets the fault.
        safefiles::setWriteFaultHook (nullptr);
        EXPECT_EQ (outcome.result, TuningWriteResult::writeFailed) << (int) stage;
        EXPECT_EQ (tuningWriteFailureMessage ("Kept", outcome), "Could not save the tuning Kept: the file could not be written");
        EXPECT_EQ (file.loadFileAsString(), before);
        // Counted without and then with hidden files: a temporary file left under a hidden name
        // would show only in the second count.
        EXPECT_EQ (library().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
        EXPECT_EQ (library().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left";
    }
    EXPECT_TRUE (tuningWriteFailureMessage ("Kept", { TuningWriteResult::written, {} }).isEmpty());
}

TEST_F (TuningFiles, UnwritableFolder)
{
    // A file where the folder should be: nothing can be written there, whoever runs the test.
    root.getChildFile ("Quillotone").createDirectory();
    ASSERT_TRUE (library().replaceWithText ("not a folder"));
    TuningPreset t;
    t.name = "Nowhere";
    const auto outcome = writeTuningFile (t);
    EXPECT_EQ (outcome.result, TuningWriteResult::folderNotWritable);
    EXPECT_EQ (tuningWriteFailureMessage ("Nowhere", outcome),
               "Could not save the tuning Nowhere: the tunings folder cannot be written");
    EXPECT_EQ (library().loadFileAsString(), "not a folder");
    // A library that cannot be opened reads as empty and raises no error.
    EXPECT_TRUE (readTuningLibrary().empty());
}

// A/B and A:B are different names that share the file A_B.qotune. The clash is found by the name
// stored inside the file, which is also what the question shows the user.
TEST_F (TuningFiles, NameClashReplacesNothing)
{
    TuningPreset first;
    first.name = "A/B";
    first.centOffsets = { 1.0 };
    ASSERT_EQ (writeTuningFile (first).result, TuningWriteResult::written);
    const auto file = library().getChildFile ("A_B.qotune");
    const auto before = file.loadFileAsString();

    TuningPreset second;
    second.name = "A:B";
    second.centOffsets = { 2.0 };
    const auto clash = writeTuningFile (second);
    EXPECT_EQ (clash.result, TuningWriteResult::nameClash);
    EXPECT_EQ (clash.storedName, "A/B");
    EXPECT_EQ (tuningReplaceQuestion (clash), "Replace the tuning A/B?");
    EXPECT_TRUE (tuningWriteFailureMessage ("A:B", clash).startsWith ("Could not save the tuning A:B: "));
    EXPECT_EQ (file.loadFileAsString(), before);

    // Saving the same name again replaces without asking; after the user agreed, the other one too.
    first.centOffsets = { 3.0 };
    EXPECT_EQ (writeTuningFile (first).result, TuningWriteResult::written);
    EXPECT_EQ (writeTuningFile (second, true).result, TuningWriteResult::written);
    // One file, so one record: agreeing to replace has removed A/B, including the 3.0 saved just
    // before.
    const auto list = readTuningLibrary();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "A:B");
    EXPECT_EQ (list[0].centOffsets, (std::vector<double> { 2.0 }));
}

TEST_F (TuningFiles, MutatedFilesReadSafely)
{
    // Random damage to a real file (a fixed seed, so a failure repeats): every read returns, and
    // what it accepts holds only finite numbers and lists of bounded length.
    const auto original = tuningFileText (scaleWithMap()).toStdString();
    // Lies outside the library folder, since readTuningFile takes a path directly.
    const auto file = root.getChildFile ("mutant.qotune");
    juce::Random random (135);
    const char* pieces[] = { "1e999", "-", "[", "]", "{", "}", "\"", ",", "null", "true", "9999999999999999999999", ".", "e" };
    int accepted = 0;
    for (int round = 0; round < 600; ++round)
    {
        auto text = original;
        const int edits = 1 + random.nextInt (4);
        // The text must not be empty, because nextInt needs a positive bound.
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const auto at = (size_t) random.nextInt ((int) text.size());
            switch (random.nextInt (3))
            {
                case 0: text.erase (at, (size_t) (1 + random.nextInt (8))); break;
                case 1: text.insert (at, pieces[random.nextInt ((int) std::size (pieces))]); break;
                // Any byte value may land here, including zero and bytes that are not valid UTF-8.
                default: text[at] = (char) random.nextInt (256); break;
            }
        }
        // Written with an explicit length, so an embedded zero byte does not cut the mutant short.
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        const auto t = readTuningFile (file);
        if (!t)
            continue;
        ++accepted;
        EXPECT_LE (t->centOffsets.size(), 4096u);
        // One above the limit for offsets, as reading adds the leading 0 to a scale of up to 4096
        // stored degrees. The interval count follows the scale and has the same bound.
        EXPECT_LE (t->scaleCents.size(), 4097u);
        EXPECT_LE (t->numIntervals, 4097);
        for (const double v : t->centOffsets)
            ASSERT_TRUE (std::isfinite (v)) << text;
        for (const double v : t->scaleCents)
            ASSERT_TRUE (std::isfinite (v)) << text;
        ASSERT_TRUE (std::isfinite (t->periodCents) && std::isfinite (t->kbmShiftCents)) << text;
        EXPECT_FALSE (t->builtIn);
        EXPECT_EQ (t->category, "Custom");
    }
    // Without this, a reader that refused everything would pass the loop with no check made.
    EXPECT_GT (accepted, 0) << "some mutants still parse";
}
