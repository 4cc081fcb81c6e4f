/*
 * Pins down what the file and text helpers accept and what they answer otherwise. Tables pair an
 * input with its expected result for JSON, XML, numbers and flags, often with one row on each side
 * of a limit. The file tests write and read in a temporary folder and also look at what is left on
 * disk. A refusal shows as a void var from parseJson, a null pointer from parseXml and false from
 * the file helpers.
 */
#include "settings/SafeFiles.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace
{
    juce::File freshFolder()
    {
        return juce::File (juce::String (testenv::makeTempSubfolder ("safe").string()));
    }
} // namespace

TEST (SafeJson, RefusesWhatTheParserCannotTakeSafely)
{
    struct Row
    {
        juce::String text;
        bool accepted;
    };
    // The limits show in neighbouring rows: 64 levels pass and 65 do not, 18 integer digits pass
    // and 19 do not, 6 exponent digits pass and 7 do not. They count digits, not size:
    // 1234567890123456789 is below the 64-bit maximum of 9223372036854775807 and is still refused.
    const Row rows[] = {
        {"{\"a\": 1}", true},
        {"[1, 2.5, -3e5]", true},
        {juce::String::repeatedString ("[", 64) + juce::String::repeatedString ("]", 64), true},
        {juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65), false},
        {juce::String::repeatedString ("{\"a\":", 100) + "1" + juce::String::repeatedString ("}", 100), false},
        {"[\"" + juce::String::repeatedString ("[", 500) + "\"]", true},     // brackets inside a string
        {"['" + juce::String::repeatedString ("{", 500) + "']", true},       // single-quoted string
        {"[\"\\\"" + juce::String::repeatedString ("[", 500) + "\"]", true}, // escaped quote
        {"[123456789012345678]", true},                                      // 18 digits fit
        {"[1234567890123456789]", false},                                    // 19 may not
        {"[-99999999999999999999]", false},
        {"[12345678901234567890.5]", false}, // the integer part is accumulated before the dot
        {"[0.12345678901234567890123]", true},
        {"[1e123456]", true},
        {"[1e1234567]", false}, // the exponent is accumulated in 32 bits
        {"[1.5E-99999999999]", false},
        {"[\"12345678901234567890123\"]", true}, // digits in a string are text
        {"[- 12, -3]", true},
        // The framework takes whatever follows a minus as a digit: here one worth 175.
        {"[- \u00df77777777777777777]", false},
        {"[-x]", false},
        {"not json", false},
        {"", false},
        {"42", false}, // a bare value is not a document
    };
    for (const auto& row : rows)
    {
        // Some rows are hundreds of characters long, so a failure message shows only the first 60.
        SCOPED_TRACE (row.text.substring (0, 60));
        EXPECT_EQ (!safefiles::parseJson (row.text).isVoid(), row.accepted);
    }
    // Being accepted is not enough: the 23 digits after the point, which the limit on integer
    // digits does not cover, must also give the right double.
    EXPECT_EQ ((double)safefiles::parseJson ("[0.12345678901234567890123]")[0], 0.12345678901234567890123);
}

TEST (SafeXml, RefusesWhatTheParserCannotTakeSafely)
{
    // Built by loops to sit on both sides of the depth limit: 65 levels and 64. The last row uses
    // deep once more, as elements hidden behind a "<!x".
    juce::String deep, deepButAllowed;
    for (int i = 0; i < 65; ++i)
        deep << "<a>";
    for (int i = 0; i < 64; ++i)
        deepButAllowed << "<a>";
    for (int i = 0; i < 64; ++i)
        deepButAllowed << "</a>";
    struct Row
    {
        const char* what;
        juce::String text;
        bool accepted;
    };
    // Brackets in quotes, comments and CDATA do not count as tags. References are judged by form,
    // not by name: "&unknown;" passes while "&amp" without its semicolon does not. 110000 in hex
    // is one past the last Unicode character, 10FFFF.
    const Row rows[] = {
        {"plain", "<?xml version=\"1.0\"?> <K a=\"1\"><P/><P b='2'>x</P></K>", true},
        {"quoted brackets and a comment", "<K a=\"<?>\"><!-- <? <a><a> --><![CDATA[<?<a>]]></K>", true},
        {"sixty-four levels", deepButAllowed, true},
        {"sixty-five levels", deep, false},
        {"processing instruction inside", "<K><P><?pi?> text</P></K>", false},
        {"processing instruction before the root", "<?xml version=\"1.0\"?><?pi?><K/>", false},
        {"doctype", "<!DOCTYPE k><K/>", false},
        {"entity", "<K><!ENTITY e 'x'></K>", false},
        {"unterminated comment", "<K><!-- </K>", false},
        {"not XML", "just text", false},
        {"attributes back to back and spaced around their equals", "<K a=\"1\"b='2' c = \"3\" ><P d=\"4\" /></K>", true},
        {"an unquoted value", "<K a=1/>", false},
        {"an attribute without a value", "<K><P a/></K>", false},
        {"a quote in an attribute's name", "<K><P len\"=1\" b=\"2\"/></K>", false},
        // Both froze the framework's parser: the tag read as content, then the declaration and text.
        {"a declaration for a value", "<K><P a=<?xml v=\"1\"?>x\"/></K>", false},
        {"a declaration after a broken attribute", "<K><P len\"=1\" b=\"2 p<?E=\"1\">t</P></K>", false},
        {"a slash inside a tag", "<K a=\"1\" / b=\"2\"/>", false},
        {"an unclosed tag at the end", "<K><P a=\"1\"", false},
        {"references", "<K a=\"&amp;&#10;&#x1F3B9;\">&lt;&quot;&#233;&unknown;</K>", true},
        // The framework looks for each bare ampersand's ";" to the end of the text: quadratic.
        {"bare ampersands", "<K>" + juce::String::repeatedString ("&", 1000) + "</K>", false},
        {"a bare ampersand in a value", "<K a=\"R&B\"/>", false},
        {"a reference with no semicolon", "<K>&amp</K>", false},
        {"a character beyond Unicode", "<K>&#x110000;</K>", false},
        {"a character of no digits", "<K>&#x;</K>", false},
        {"the zero character", "<K>&#0;</K>", false},
        // Text is text: what looks like a long exponent inside a digest or a name is no refusal.
        {"digits around an e", "<K nativeSha256=\"83e12345678901234567ab\">7.e+12345678901</K>", true},
        // After another "<!" the framework reads on as text and parses the elements skipped here.
        {"a bang that is neither comment nor CDATA", "<K><P><!x " + deep + "]]></P></K>", false},
    };
    // The label goes into the failure message instead of the text, which can be a thousand
    // ampersands long.
    for (const auto& row : rows)
        EXPECT_EQ (safefiles::parseXml (row.text) != nullptr, row.accepted) << row.what;
}

TEST (SafeWrite, WritesThroughATemporarySibling)
{
    const auto folder = freshFolder();
    // None of the three folders exists yet, so the first write has to make them. The second write
    // then replaces an existing file.
    const auto target = folder.getChildFile ("made/on/demand/file.json");

    ASSERT_TRUE (safefiles::writeTextAtomically (target, "first"));
    EXPECT_EQ (target.loadFileAsString(), "first");
    ASSERT_TRUE (safefiles::writeTextAtomically (target, juce::CharPointer_UTF8 ("zweit\xc3\xa9")));
    EXPECT_EQ (target.loadFileAsString(), juce::String (juce::CharPointer_UTF8 ("zweit\xc3\xa9")));
    // Five ASCII letters and two bytes for the accented one make 7; a byte-order mark would add
    // three more.
    EXPECT_EQ (target.getSize(), 7) << "UTF-8 without a byte-order mark";

    // After two writes the target must be the only file in its folder, which shows that neither
    // left its temporary behind.
    const auto siblings = target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (siblings.size(), 1);
    EXPECT_EQ (siblings[0], target);
}

TEST (SafeWrite, FailuresLeaveNothingBehind)
{
    const auto folder = freshFolder();

    // A folder stands where the file should go. The write must report false and leave the folder
    // in place.
    const auto dirTarget = folder.getChildFile ("adir");
    ASSERT_TRUE (dirTarget.createDirectory().wasOk());
    EXPECT_FALSE (safefiles::writeTextAtomically (dirTarget, "x", 3, 1));
    EXPECT_TRUE (dirTarget.isDirectory());

    const auto blocker = folder.getChildFile ("plainfile");
    ASSERT_TRUE (blocker.replaceWithText ("keep"));
    // The parent path runs through a plain file, so the folder "under" cannot be made, and the
    // file in the way must keep its text.
    EXPECT_FALSE (safefiles::writeTextAtomically (blocker.getChildFile ("under/it.json"), "x"));
    EXPECT_EQ (blocker.loadFileAsString(), "keep");

    EXPECT_FALSE (safefiles::writeTextAtomically (juce::File(), "x"));
    // The search goes through all subfolders but counts files only, so adir is left out and
    // plainfile is the one hit. A temporary left by any of the failed writes would make it two.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*").size(), 1);
}

TEST (SafeRead, SizeLimit)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("f.txt");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9. The string is
    // reused on purpose, since it still holds the ten characters when the second read is refused
    // and must come back empty.
    juce::String text;
    EXPECT_TRUE (safefiles::readTextFile (file, 10, text));
    EXPECT_EQ (text, "0123456789");
    EXPECT_FALSE (safefiles::readTextFile (file, 9, text));
    EXPECT_TRUE (text.isEmpty());
    EXPECT_FALSE (safefiles::readTextFile (folder.getChildFile ("missing"), 100, text));
}

TEST (SafeFiles, DirectChild)
{
    // Only the paths are compared; the test creates none of these files or folders.
    const juce::File folder ("/a/b");
    EXPECT_TRUE (safefiles::isDirectChildOf (juce::File ("/a/b/c.txt"), folder));
    EXPECT_FALSE (safefiles::isDirectChildOf (juce::File ("/a/b/d/c.txt"), folder));
    EXPECT_FALSE (safefiles::isDirectChildOf (juce::File ("/a/c.txt"), folder));
    // getChildFile resolves the "..", so the path tested is /a/x.txt, whose parent is /a.
    EXPECT_FALSE (safefiles::isDirectChildOf (folder.getChildFile ("../x.txt"), folder));
}

TEST (SafeText, LeadingNumber)
{
    // Reading stops at the first character that cannot continue the number, and text without a
    // number gives 0. In "1e" the exponent has no digits, so only the 1 counts. Zeros in front of
    // an exponent are harmless: "1e0000002" is 100.
    const std::pair<const char*, double> rows[] = {
        {"120abc", 120.0}, {"  -2.5x", -2.5},    {"abc", 0.0}, {"", 0.0},
        {".5", 0.5},       {"1e3", 1000.0},      {"1e", 1.0},  {"+7", 7.0},
        {"2E-2", 0.02},    {"1e0000002", 100.0}, {"-", 0.0},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_DOUBLE_EQ (safefiles::leadingNumber (text), expected) << text;

    // Absurd exponents give what they mean, without overflowing on the way.
    EXPECT_TRUE (std::isinf (safefiles::leadingNumber ("1e99999999999")));
    EXPECT_EQ (safefiles::leadingNumber ("1e-99999999999"), 0.0);
}

TEST (SafeText, Flags)
{
    // A number counts as true when it is not zero, however long it is: "000" is false and 23 nines
    // are true. Words are matched without regard to case or surrounding spaces, and "x1" is
    // neither a word nor a number.
    const std::pair<const char*, bool> rows[] = {
        {"1", true},
        {"0", false},
        {"-3", true},
        {"000", false},
        {"true", true},
        {" TRUE ", true},
        {"yes", true},
        {"no", false},
        {"", false},
        {"-2147483648", true},
        {"99999999999999999999999", true},
        {"x1", false},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ (safefiles::textToBool (text), expected) << text;
}

// Every outside document's decimals: the framework's reading, but an exponent too long for its int
// arithmetic gives what its size says instead of overflowing (a kit's "1e99999999999" was one).
TEST (SafeNumbers, AttributesReadAsTheFrameworkDoesWithoutItsExponentOverflow)
{
    juce::XmlElement e ("Pad");
    e.setAttribute ("plain", "-2.5e3");
    e.setAttribute ("huge", "1e4294967297"); // 2^32 + 1: wrapped in an int it would be 1
    e.setAttribute ("tiny", "-4.5E-000099999999999");
    e.setAttribute ("word", "-inf");
    e.setAttribute ("none", "x12");
    // This exponent is small enough for the framework's own reading to serve as the expected
    // value; the next two lines need fixed ones.
    EXPECT_EQ (safefiles::doubleAttribute (e, "plain"), e.getDoubleAttribute ("plain"));
    EXPECT_EQ (safefiles::doubleAttribute (e, "huge"), std::numeric_limits<double>::infinity());
    // A negative zero would pass here as well, since it compares equal to 0.0.
    EXPECT_EQ (safefiles::doubleAttribute (e, "tiny"), 0.0);
    EXPECT_EQ (safefiles::doubleAttribute (e, "word"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (safefiles::doubleAttribute (e, "none", 7.0), 0.0); // present, no number: as the framework
    // The default is for a missing attribute only: "none" above was given the same 7.0 and still
    // read as 0.
    EXPECT_EQ (safefiles::doubleAttribute (e, "absent", 7.0), 7.0);
}
