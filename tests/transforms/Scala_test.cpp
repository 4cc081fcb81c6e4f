// Scala scales and keyboard-map headers, from texts the tests write themselves, and the file
// reader's refusals (pipes, folders, oversized files).

#include "transforms/Scala.h"
#include "transforms/TuningCatalogue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
    // Converts a frequency ratio to cents, 1200 to the octave: 3/2 gives about 701.955 and 2/1
    // gives 1200. The ratio must be positive.
    double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

    // Returns a copy of the scale's degrees. They start at 0.0 and leave out the period, which is
    // kept in periodCents.
    std::vector<double> degrees (const ScalaScale& s) { return s.tuning.scaleCents; }
} // namespace

TEST (ScalaScale, CommentEmptyDescriptionAndThreePitches)
{
    // The "!" line is skipped, so the blank line after it is the description, and being empty it
    // hands the name over to the fallback. The three pitches become degrees 0, 100 and 701.955,
    // while the last one, 2/1, becomes the period.
    const auto s = parseScalaScale ("! a comment\n\n3\n100.0\n3/2\n2/1\n", "fallback", "/x/fallback.scl");
    EXPECT_EQ (s.tuning.name, "fallback");
    ASSERT_EQ (degrees (s).size(), 3u);
    EXPECT_DOUBLE_EQ (degrees (s)[0], 0.0);
    EXPECT_DOUBLE_EQ (degrees (s)[1], 100.0);
    EXPECT_NEAR (degrees (s)[2], 701.955, 0.001);
    EXPECT_DOUBLE_EQ (s.tuning.periodCents, 1200.0);
    EXPECT_EQ (s.tuning.numIntervals, 3);
    EXPECT_EQ (s.declaredCount, 3);
    EXPECT_EQ (s.tuning.category, "Custom");
    EXPECT_FALSE (s.tuning.builtIn);
    EXPECT_TRUE (s.tuning.rootDependent);
    EXPECT_EQ (s.tuning.sourcePath, "/x/fallback.scl");
    // An empty problem string means the scale is accepted.
    EXPECT_TRUE (scalaScaleProblem (s, "fallback.scl").isEmpty());
}

TEST (ScalaScale, PitchLinesAndCounts)
{
    // One text and what the parser must make of it. The rows run through the same checks in the
    // loop below.
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<double> expected; // the values read, the period last
        int declared;
        // True when scalaScaleProblem must return a message, as for a file that declares 5 pitches
        // and yields 3.
        bool refused;
    };
    // A value with a dot is read as cents and one without as a ratio, so "100.0" is 100 cents and
    // a bare "2" is 1200. Unreadable lines do not use up the count: in the row with 0/3, abc and
    // -3/2, the two pitches after them still fill the declared 2.
    const Case cases[] = {
        {"a count of five with three values", "Five\n5\n100.0\n3/2\n2/1\n", {100.0, cents (1.5), 1200.0}, 5, true},
        {"a line past the count", "Three\n3\n100.0\n3/2\n2/1\n50.0\n", {100.0, cents (1.5), 1200.0}, 3, false},
        {"0/3, abc and -3/2 skipped", "S\n2\n0/3\nabc\n-3/2\n150.0\n2/1\n", {150.0, 1200.0}, 2, false},
        {"a bare 2 is an octave", "O\n1\n2\n", {1200.0}, 1, false},
        {"negative cents", "N\n2\n-10.5\n2/1\n", {-10.5, 1200.0}, 2, false},
        {"counts 0 then 2", "Z\n0\n2\n100.0\n1200.0\n", {100.0, 1200.0}, 2, false},
        {"a count with a tab and a comment", "T\n12\t! twelve\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n900.\n1000.\n1100.\n2/1\n",
         {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200}, 12, false},
        {"CRLF line ends", "W\r\n2\r\n100.0\r\n2/1\r\n", {100.0, 1200.0}, 2, false},
        {"CR line ends", "W\r2\r100.0\r2/1\r", {100.0, 1200.0}, 2, false},
        {"trailing comments", "C\n2\n100.0 ! a step\n3/2\tfifth\n", {100.0, cents (1.5)}, 2, false},
        {"non-finite values are unreadable", "H\n3\n1e308/1e-308\n1e999.0\n2/1\n", {1200.0}, 3, true},
        {"a huge count is clamped, not overflowed", "B\n99999999999999999999\n100.0\n", {100.0}, 2147483647, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = parseScalaScale (c.text, "f", {});
        EXPECT_EQ (s.declaredCount, c.declared);
        // pitchesRead includes the period. The size checks are ASSERTs because the indexing below
        // relies on them; a failure ends the whole test, not just this row.
        ASSERT_EQ ((size_t) s.pitchesRead, c.expected.size());
        const auto& d = s.tuning.scaleCents;
        ASSERT_EQ (d.size(), c.expected.size());
        EXPECT_DOUBLE_EQ (d[0], 0.0);
        // The degrees sit one place later than the expected values, because 0.0 is put in front
        // and the last value moves to the period. {100, 701.955, 1200} is thus stored as {0, 100,
        // 701.955} with period 1200, which also keeps the two sizes equal.
        for (size_t i = 0; i + 1 < c.expected.size(); ++i)
            EXPECT_NEAR (d[i + 1], c.expected[i], 1e-9) << i;
        const double last = c.expected.back();
        // The period is the last value read, whether or not it is an octave: the row with trailing
        // comments gives 701.955 and the one with the huge count gives 100.
        EXPECT_NEAR (s.tuning.periodCents, last > 1.0 ? last : 1200.0, 1e-9);
        EXPECT_EQ (scalaScaleProblem (s, "f.scl").isNotEmpty(), c.refused);
    }
}

TEST (ScalaScale, RefusalsNameTheFirstUnreadableLine)
{
    const auto s = parseScalaScale ("Bad\n3\n100.0\nbanana\n2/1\n", "f", {});
    EXPECT_EQ (s.pitchesRead, 2);
    EXPECT_EQ (scalaScaleProblem (s, "bad.scl"), "Not a readable Scala file: bad.scl (line 4: banana)");
    // With no text there is no offending line to quote, so the message ends at the file name.
    EXPECT_EQ (scalaScaleProblem (parseScalaScale ("", "f", {}), "e.scl"), "Not a readable Scala file: e.scl");

    // 5000 ascending cent values, more than the 4096 the parser will collect.
    juce::String many = "Many\n5000\n";
    for (int i = 1; i <= 5000; ++i)
        many << i << ".0\n";
    const auto big = parseScalaScale (many, "f", {});
    EXPECT_TRUE (big.tooManyPitches);
    EXPECT_EQ (big.pitchesRead, maxScalaPitches) << "collecting stops at the limit";
    EXPECT_TRUE (scalaScaleProblem (big, "many.scl").contains ("more than 4096 pitches"));

    // The Tune dialog's reading: a count of 0 ends it and the empty scale is still importable.
    ScalaParseOptions ends;
    // The same text is read both ways below. With this option the 0 ends the reading; without it
    // the 2 is taken as the count, giving degrees 0 and 100 and period 1200.
    ends.nonPositiveCountEnds = true;
    const auto zero = parseScalaScale ("Zero\n0\n2\n100.0\n1200.0\n", "f", {}, ends);
    EXPECT_TRUE (zero.tuning.scaleCents.empty());
    EXPECT_TRUE (scalaScaleProblem (zero, "zero.scl", ends).isEmpty());
    EXPECT_EQ (parseScalaScale ("Zero\n0\n2\n100.0\n1200.0\n", "f", {}).tuning.scaleCents.size(), 2u) << "the import's reading tries the next count";
}

TEST (KeyboardMap, HeaderValuesAndValidity)
{
    // Values are taken by position after "!" lines are dropped: map size, first and last key,
    // middle key, reference key, reference frequency.
    const auto h = parseKeyboardMapHeader ("! map\n12\n0\n127\n62\n69\n432.0\n12\n! pattern\n0\nx\n");
    EXPECT_TRUE (h.valid);
    EXPECT_EQ (h.mapSize, 12);
    EXPECT_EQ (h.middleNote, 62);
    EXPECT_EQ (h.referenceNote, 69);
    EXPECT_DOUBLE_EQ (h.referenceFrequency, 432.0);
    const auto mapped = applyKeyboardMap (makeEdoTuning (12), h, "A432");
    // The shift is the distance of the map's reference frequency from 440 Hz, so 432 Hz lowers the
    // tuning by about 31.77 cents.
    EXPECT_NEAR (mapped.kbmShiftCents, cents (432.0 / 440.0), 1e-9);
    EXPECT_NEAR (mapped.kbmShiftCents, -31.77, 0.01);
    EXPECT_EQ (mapped.kbmMiddleNote, 62);
    EXPECT_EQ (mapped.name, "12-EDO @ A432");

    // The frequency is missing, so the header is invalid and holds defaults rather than a partial
    // reading: the middle key is 60 although the text says 62.
    const auto five = parseKeyboardMapHeader ("12\n0\n127\n62\n69\n");
    EXPECT_FALSE (five.valid);
    EXPECT_EQ (five.middleNote, 60);
    EXPECT_EQ (five.referenceNote, 69);
    EXPECT_DOUBLE_EQ (five.referenceFrequency, 440.0);

    // The other five values are good, so the frequency alone decides. It must be finite and above
    // zero; 1e999 is too large for a double.
    for (const char* frequency : {"0", "-5.0", "1e999", "nan"})
        EXPECT_FALSE (parseKeyboardMapHeader (juce::String ("12\n0\n127\n60\n69\n") + frequency + "\n").valid) << frequency;
    EXPECT_FALSE (parseKeyboardMapHeader ("12\n0\n127\n200\n69\n440\n").valid) << "a middle key beyond 127";
}

TEST (KeyboardMap, FiveLimitMajorAtAMap)
{
    KeyboardMapHeader h;
    h.valid = true;
    // Relies on the 5-limit major tuning being the first catalogue entry. The expected degrees are
    // 16/15 (111.73 cents) and 9/8 (203.91 cents).
    const auto m = applyKeyboardMap (buildTuningCatalogue()[0], h, "M");
    EXPECT_EQ (m.name, "5-Limit Major @ M");
    ASSERT_EQ (m.scaleCents.size(), 12u);
    EXPECT_NEAR (m.scaleCents[0], 0.0, 1e-9);
    EXPECT_NEAR (m.scaleCents[1], 111.73, 0.01);
    EXPECT_NEAR (m.scaleCents[2], 203.91, 0.01);
    EXPECT_FALSE (m.rootDependent);
    EXPECT_FALSE (m.builtIn);
    EXPECT_EQ (m.category, "Custom");
}

TEST (ScalaFiles, PipesFoldersAndHugeFilesAreRefused)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scala-files");
    folder.createDirectory();
    const auto good = folder.getChildFile ("Good One.scl");
    // The first line is an empty description, so the name comes from the file name without its
    // extension.
    ASSERT_TRUE (good.replaceWithText ("\n2\n100.0\n2/1\n"));
    const auto s = readScalaFile (good);
    EXPECT_EQ (s.tuning.name, "Good One");
    EXPECT_EQ (s.tuning.sourcePath, good.getFullPathName());
    EXPECT_EQ (s.pitchesRead, 2);

    const auto pipe = folder.getChildFile ("pipe.scl");
    // Opening a pipe that has no writer normally blocks, so a reader that opened it before
    // checking its type would hang this test. mkfifo fails if the path already exists, so the name
    // must be free here.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    juce::String text, reason;
    EXPECT_FALSE (readScalaText (pipe, text, reason));
    EXPECT_EQ (reason, "not a regular file");
    EXPECT_EQ (readScalaFile (pipe).pitchesRead, 0) << "and returns at once";
    EXPECT_FALSE (readScalaText (folder, text, reason));

    const auto huge = folder.getChildFile ("huge.scl");
    {
        // The inner scope closes the stream, so the data is on disk before the file is read. The
        // 260 filler lines of 4097 bytes come to 1,065,220 bytes, just past 1 MB (1,048,576). They
        // are all comments, which leaves size as the only ground for refusal.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.writeText ("Huge\n1\n100.0\n", false, false, nullptr);
        const juce::String filler (juce::String::repeatedString ("!", 4096));
        for (int i = 0; i < 260; ++i)
            out.writeText (filler + "\n", false, false, nullptr);
    }
    EXPECT_FALSE (readScalaText (huge, text, reason));
    EXPECT_EQ (reason, "larger than 1 MB");
    EXPECT_TRUE (text.isEmpty());

    // Neither the empty description nor a file name that is nothing but the extension offers a
    // proper name; the test asks only that some name is set.
    const auto onlyExtension = folder.getChildFile (".scl");
    ASSERT_TRUE (onlyExtension.replaceWithText ("\n1\n2/1\n"));
    EXPECT_TRUE (readScalaFile (onlyExtension).tuning.name.isNotEmpty()) << "never an unnamed record";
    folder.deleteRecursively();
}

// Scala files written by others: the example scale and keyboard map a Debian package ships, read
// where the package put them.
namespace
{
    // Returns the first existing file with this extension in the package's dpkg listing. A default
    // juce::File stands for every failure: dpkg cannot be started, the package is absent or
    // nothing matches. Callers compare against it and skip their test.
    juce::File packagedFile (const juce::String& package, const juce::String& extension)
    {
        juce::ChildProcess dpkg;
        if (!dpkg.start (juce::StringArray {"dpkg", "-L", package}))
            return {};
        const auto listing = dpkg.readAllProcessOutput();
        // The extension is tested first, so a juce::File is built only from lines that end in it,
        // not from other output such as an error message.
        for (const auto& line : juce::StringArray::fromLines (listing))
            if (line.endsWithIgnoreCase (extension) && juce::File (line).existsAsFile())
                return juce::File (line);
        return {};
    }
} // namespace

TEST (ScalaFiles, PackagedMeantoneScaleMatchesTheCatalogue)
{
    const auto file = packagedFile ("yoshimi-data", ".scl");
    if (file == juce::File())
        GTEST_SKIP() << "yoshimi-data is not installed (scripts/install-deps brings it)";
    const auto s = readScalaFile (file);
    ASSERT_TRUE (scalaScaleProblem (s, file.getFileName()).isEmpty()) << scalaScaleProblem (s, file.getFileName());
    ASSERT_EQ (s.tuning.scaleCents.size(), 12u);
    EXPECT_DOUBLE_EQ (s.tuning.periodCents, 1200.0);
    // Degree 4 is the major third, which quarter-comma meantone tunes to a pure 5/4.
    EXPECT_NEAR (s.tuning.scaleCents[4], cents (5.0 / 4.0), 0.001);
    EXPECT_NEAR (s.tuning.scaleCents[4], 386.314, 0.001);
    const auto catalogue = buildTuningCatalogue();
    const auto meantone = std::find_if (catalogue.begin(), catalogue.end(), [] (const auto& t) { return t.name == "Meantone (1/4 comma)"; });
    // Must come before the iterator is dereferenced, since find_if returns end() when no entry has
    // that name.
    ASSERT_NE (meantone, catalogue.end());
    ASSERT_EQ (meantone->centOffsets.size(), 12u);
    // centOffsets are deviations from equal 100-cent steps, so they are added to 100 × i before
    // comparing. For the third, 400 plus an offset of about -13.686 gives 386.314.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR (s.tuning.scaleCents[i], 100.0 * (double) i + meantone->centOffsets[i], 0.001) << i;
}

TEST (ScalaFiles, PackagedKeyboardMapHeader)
{
    const auto file = packagedFile ("yoshimi-data", ".kbm");
    if (file == juce::File())
        GTEST_SKIP() << "yoshimi-data is not installed (scripts/install-deps brings it)";
    juce::String text, reason;
    ASSERT_TRUE (readScalaText (file, text, reason)) << reason;
    ASSERT_TRUE (text.contains ("x")) << "the map has unmapped keys";
    const auto h = parseKeyboardMapHeader (text);
    EXPECT_TRUE (h.valid);
    EXPECT_EQ (h.mapSize, 12);
    EXPECT_EQ (h.middleNote, 60);
    EXPECT_EQ (h.referenceNote, 69);
    // 432 differs from the 440 default, so this value shows that the header was read from the
    // file; 60 and 69 equal their defaults.
    EXPECT_DOUBLE_EQ (h.referenceFrequency, 432.0);
}
