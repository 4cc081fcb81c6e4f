#include "ExtractTestSupport.h"

#include "extracttool/SketchProbe.h"

#include <gtest/gtest.h>

using namespace quillotone::extracttool;
using extracttest::container;
using extracttest::containerWithLength;
using extracttest::sketchXml;

namespace
{
    ProbeReport probe (const juce::MemoryBlock& bytes)
    {
        return probeSketch (bytes.getData(), bytes.getSize());
    }

    ProbeReport probeXml (const std::string& xml)
    {
        return probe (container (xml));
    }

    std::string nested (int depth, const std::string& innermost = "")
    {
        std::string open, close;
        for (int i = 0; i < depth - 1; ++i)
        {
            open += "<L" + std::to_string (i) + ">";
            close = "</L" + std::to_string (i) + ">" + close;
        }
        return sketchXml ("", open + innermost + close);
    }
} // namespace

TEST (SketchContainer, RefusesMalformedContainers)
{
    const std::string good = sketchXml ("", "");
    std::string deepElements;
    for (int i = 0; i < 100000; ++i)
        deepElements += "<N>";
    for (int i = 0; i < 100000; ++i)
        deepElements += "</N>";
    auto wrongMagic = container (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'W';

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", juce::MemoryBlock(), "not a Quillotone sketch (too small)"},
        {"eight bytes", juce::MemoryBlock (8, true), "not a Quillotone sketch (too small)"},
        {"wrong magic", wrongMagic, "not a Quillotone sketch (bad container)"},
        {"length zero", containerWithLength (good, 0), "not a Quillotone sketch (bad length)"},
        {"length beyond the data", containerWithLength (good, (std::uint32_t)good.size() + 2),
         "not a Quillotone sketch (bad length)"},
        {"doctype lower case", container ("<!doctype x>" + good),
         "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
        {"entity in a comment", container (sketchXml ("", "<!-- <!ENTITY a 'b'> -->")),
         "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
        {"entity in an attribute", container (sketchXml ("displayName=\"&lt;!EnTiTy\"", "<!ENTITY>")),
         "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
        {"one level deeper than ours", container (nested (9)), "the sketch nests deeper than a Quillotone file can"},
        // Text after a processing instruction inside an element would hang the framework's parser.
        {"processing instruction inside", container (sketchXml ("", "<Notes><?pi?> text</Notes>")),
         "processing instructions are not allowed inside a sketch document"},
        {"processing instruction as the first child", container (sketchXml ("", "<?pi?>")),
         "processing instructions are not allowed inside a sketch document"},
        // The scans step over bytes: characters of several bytes before the markup change nothing.
        {"processing instruction after wide characters",
         container (sketchXml ("displayName=\"Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x94\"", "<Notes>\xe2\x99\xab<?pi?> text</Notes>")),
         "processing instructions are not allowed inside a sketch document"},
        {"entity after wide characters", container (sketchXml ("displayName=\"\xe2\x99\xab\"", "\xc3\xa9<!EnTity>")),
         "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
        {"not XML", container ("<Quillotone <<"), "not a Quillotone sketch (root)"},
        // The framework reads on as text after a "<!" that opens no CDATA, then parses the
        // elements the depth scan skipped as one: here far too many for its recursion.
        {"deep elements after a stray declaration", container (sketchXml ("", "<Notes><![x " + deepElements + "]]></Notes>")),
         "not a Quillotone sketch (root)"},
        {"foreign root", container ("<Other/>"), "not a Quillotone sketch (root)"},
        {"legacy root in lower case", container ("<veltrane/>"), "not a Quillotone sketch (root)"},
        {"unknown schema", container (sketchXml ("schema=\"quillotone-sketch/2\"", "")),
         "unknown sketch schema \"quillotone-sketch/2\""},
    };
    for (const auto& c : cases)
    {
        const auto report = probe (c.bytes);
        EXPECT_FALSE (report.ok) << c.name;
        EXPECT_EQ (report.error, c.error) << c.name;
    }
}

TEST (SketchContainer, OversizeIsRefusedBeforeTheMagicIsRead)
{
    // No real file: a block one byte over the limit whose magic is wrong as well.
    juce::MemoryBlock huge (kMaxSketchBytes + 1, true);
    juce::String text, error;
    EXPECT_FALSE (checkSketchContainer (huge.getData(), huge.getSize(), text, error));
    EXPECT_EQ (error, "sketch larger than 64 MiB");
}

TEST (SketchContainer, TextEndsAtTheLengthOrTheFirstZeroByte)
{
    const std::string xml = sketchXml ("version=\"1\"", "");

    // The length field may cover exactly the data after the header (no terminating zero at all).
    juce::MemoryOutputStream exact;
    exact.writeInt ((int)0x21324356);
    exact.writeInt ((int)xml.size());
    exact.write (xml.data(), xml.size());
    juce::String text, error;
    ASSERT_TRUE (checkSketchContainer (exact.getData(), exact.getDataSize(), text, error)) << error;
    EXPECT_EQ (text.toStdString(), xml);

    // A zero byte inside the text ends it; what follows is never looked at.
    std::string withZero = xml;
    withZero += '\0';
    withZero += "<!DOCTYPE ignored>";
    const auto bytes = containerWithLength (withZero, (std::uint32_t)withZero.size());
    ASSERT_TRUE (checkSketchContainer (bytes.getData(), bytes.getSize(), text, error)) << error;
    EXPECT_EQ (text.toStdString(), xml);
}

TEST (SketchContainer, BrokenUtf8BecomesReplacementCharactersAndTheRestStays)
{
    // A stray continuation byte, a cut two-byte start, an overlong form and a cut three-byte
    // sequence at the very end, between and after well-formed characters of one to four bytes.
    const std::string xml = sketchXml ("displayName=\"a\x80\xc3\xa9\xc3(\xe2\x99\xab\xc0\xaf\xf0\x9f\x8e\xb5z\"", "") + "\xe2\x82";
    const auto bytes = containerWithLength (xml, (std::uint32_t)xml.size());
    juce::String text, error;
    ASSERT_TRUE (checkSketchContainer (bytes.getData(), bytes.getSize(), text, error)) << error;
    const std::string bad = "\xef\xbf\xbd";
    std::string expected = sketchXml ("displayName=\"a" + bad + "\xc3\xa9" + bad + "(\xe2\x99\xab" + bad + bad + "\xf0\x9f\x8e\xb5z\"", "");
    expected += bad + bad;
    EXPECT_EQ (text.toStdString(), expected);
}

TEST (XmlNesting, ScannerCountsOnlyRealElementNesting)
{
    struct Case
    {
        const char* text;
        int depth;
    };
    const Case cases[] = {
        {"", 0},
        {"<a/>", 0},
        {"<a></a>", 1},
        {"<?xml version=\"1.0\"?><a><b><c/></b></a>", 2},
        {"<a><b></b><b></b></a>", 2},
        {"<a x=\"/\"><b/></a>", 1},        // a slash inside a value is not self-closing
        {"<a x='>'><b></b></a>", 2},       // ">" inside a quoted value does not end the tag
        {"<a x=\"'\"><b></b></a>", 2},     // the other quote inside a value is plain text
        {"<a/ ><b></b>", 1},               // blanks after the slash keep it self-closing
        {"<a/x><b></b></a>", 2},           // a slash followed by a name is not self-closing
        {"<a><!-- <b><c><d> --></a>", 1},  // tags in comments do not count
        {"<a><!--><b></b></a>", 2},        // "<!-->" already closes the comment
        {"<a><![CDATA[<b><c>]]></a>", 1},  // nor in CDATA sections
        {"<a><!ELEMENT b><b></b></a>", 2}, // declarations change nothing
        {"</a></a><a></a>", 1},            // closing tags never go below zero
        {"<a x=\"\xc3\xa9'\"><b>\xe2\x99\xab</b></a>", 2}, // characters of several bytes are plain text
        {"<a><!--\xe2\x80\x94--><b></b></a>", 2},            // and end no comment early
    };
    for (const auto& c : cases)
        EXPECT_EQ (xmlNestingDepth (juce::String::fromUTF8 (c.text)), c.depth) << c.text;
}

TEST (XmlNesting, OurDeepestLevelPassesAndOneMoreIsRefused)
{
    // Our writer opens at most eight levels (root, Arrangement, Pattern, States, State, Notes, Note,
    // LFO), with empty point elements below them.
    juce::String text, error;
    const auto deepest = container (nested (8, "<SP t=\"0.5\" p=\"1.0\"/>"));
    EXPECT_TRUE (checkSketchContainer (deepest.getData(), deepest.getSize(), text, error)) << error;
    EXPECT_EQ (xmlNestingDepth (text), 8);

    const auto tooDeep = container (nested (8, "<SP t=\"0.5\"></SP>"));
    EXPECT_FALSE (checkSketchContainer (tooDeep.getData(), tooDeep.getSize(), text, error));
    EXPECT_EQ (error, "the sketch nests deeper than a Quillotone file can");
}

TEST (SketchProbe, ReadsIdentityTempoPatternsAndStates)
{
    const auto xml = sketchXml (
        "version=\"1.2.3\" schema=\"quillotone-sketch/1\" sketchId=\"S1\" revisionId=\"R2\" parentRevisionId=\"\" "
        "revisionKind=\"save\" createdAt=\"2026-01-01\" displayName=\"My &amp; sketch\" dirty=\"1\" tempoBpm=\"97.5\"",
        "<Notes><Note/><Note/><Note/></Notes>"
        "<States current=\"3\"><State id=\"3\" name=\"Verse\"><Notes><Note/></Notes></State>"
        "<State id=\"0\" name=\"dropped\"/><State id=\"5\" name=\"Empty\"/></States>"
        "<Arrangement fmt=\"1\">"
        "<Pattern id=\"1\" name=\"Intro\"><Notes><Note/></Notes><States current=\"2\"><State id=\"2\" name=\"x\">"
        "<Notes><Note/><Note/></Notes></State></States></Pattern>"
        "<Pattern id=\"4\" name=\"Main\" adopt=\"1\"/>"
        "<Pattern id=\"-3\" name=\"negative\"/><Pattern name=\"no id\"/>"
        "</Arrangement>");
    const auto r = probeXml (xml);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.sha256, sha256Hex (container (xml).getData(), container (xml).getSize()));
    EXPECT_EQ (r.sha256.length(), 64);
    EXPECT_EQ (r.appVersion, "1.2.3");
    EXPECT_EQ (r.sketchId, "S1");
    EXPECT_EQ (r.revisionId, "R2");
    EXPECT_EQ (r.parentRevisionId, "");
    EXPECT_EQ (r.revisionKind, "save");
    EXPECT_EQ (r.createdAt, "2026-01-01");
    EXPECT_EQ (r.displayName, "My & sketch");
    EXPECT_TRUE (r.dirty);
    EXPECT_DOUBLE_EQ (r.bpm, 97.5);

    ASSERT_EQ (r.patternCount, 2);
    ASSERT_EQ (r.patterns.size(), 2u);
    const auto& intro = r.patterns[0];
    EXPECT_EQ (intro.id, 1);
    EXPECT_EQ (intro.name, "Intro");
    EXPECT_FALSE (intro.adopted);
    EXPECT_EQ (intro.noteCount, 1);
    EXPECT_EQ (intro.liveState, 2);
    ASSERT_EQ (intro.states.size(), 1u);
    EXPECT_EQ (intro.states[0].noteCount, 2);

    const auto& main = r.patterns[1];
    EXPECT_TRUE (main.adopted);
    EXPECT_EQ (main.noteCount, 3); // the adopted pattern's notes live at the root
    EXPECT_EQ (main.liveState, 3);
    ASSERT_EQ (main.states.size(), 2u); // state 0 is dropped
    EXPECT_EQ (main.states[0].id, 3);
    EXPECT_EQ (main.states[0].name, "Verse");
    EXPECT_EQ (main.states[0].noteCount, 1);
    EXPECT_EQ (main.states[1].id, 5);
    EXPECT_EQ (main.states[1].noteCount, 0);

    // No boundPattern attribute: the first adopted pattern is bound.
    EXPECT_EQ (r.boundPattern, 4);
    EXPECT_EQ (r.noteCount, 3);
    EXPECT_EQ (r.liveState, 3);
}

TEST (SketchProbe, BoundPatternLiveStateAndTempoRules)
{
    struct Case
    {
        const char* name;
        std::string attributes;
        std::string body;
        int bound;
        int liveState;
        int noteCount;
        double bpm;
    };
    const std::string twoPatterns = "<Arrangement><Pattern id=\"7\"><Notes><Note/></Notes>"
                                    "<States current=\"9\"/></Pattern>"
                                    "<Pattern id=\"8\"><Notes><Note/><Note/></Notes></Pattern></Arrangement>";
    const Case cases[] = {
        {"no arrangement", "", "<Notes><Note/></Notes>", 0, 0, 1, 0.0},
        {"bound -1 and nothing adopted", "boundPattern=\"-1\"", twoPatterns, 7, 9, 1, 0.0},
        {"bound by attribute", "boundPattern=\"8\"", twoPatterns, 8, 0, 2, 0.0},
        {"liveState attribute wins", "boundPattern=\"7\" liveState=\"4\"", twoPatterns, 7, 4, 1, 0.0},
        {"bound names no pattern", "boundPattern=\"99\"", twoPatterns, 7, 9, 1, 0.0},
        {"bound 0 names no pattern", "boundPattern=\"0\"", twoPatterns + "<Notes><Note/><Note/><Note/></Notes>", 7, 9,
         1, 0.0},
        {"bpm decides even when unusable", "bpm=\"1000\" tempo=\"120\"", "", 0, 0, 0, 0.0},
        {"tempo used when first present", "tempo=\"140\" tempoBpm=\"90\"", "", 0, 0, 0, 140.0},
        {"currentBPM", "currentBPM=\"1\"", "", 0, 0, 0, 1.0},
        {"below one", "tempoBpm=\"0.5\"", "", 0, 0, 0, 0.0},
        {"not a number", "tempoBpm=\"fast\"", "", 0, 0, 0, 0.0},
    };
    for (const auto& c : cases)
    {
        const auto r = probeXml (sketchXml (c.attributes, c.body));
        ASSERT_TRUE (r.ok) << c.name << ": " << r.error;
        EXPECT_EQ (r.boundPattern, c.bound) << c.name;
        EXPECT_EQ (r.liveState, c.liveState) << c.name;
        EXPECT_EQ (r.noteCount, c.noteCount) << c.name;
        EXPECT_DOUBLE_EQ (r.bpm, c.bpm) << c.name;
    }
}

TEST (SketchProbe, SketchWithoutArrangementIsOnePatternNamedSketch)
{
    const auto r = probeXml ("<Veltrane><Notes><Note/><Note/></Notes><States current=\"1\"><State id=\"1\"/></States>"
                             "</Veltrane>");
    ASSERT_TRUE (r.ok) << r.error; // legacy root without schema
    ASSERT_EQ (r.patterns.size(), 1u);
    EXPECT_EQ (r.patterns[0].id, 0);
    EXPECT_EQ (r.patterns[0].name, "Sketch");
    EXPECT_TRUE (r.patterns[0].adopted);
    EXPECT_EQ (r.patterns[0].noteCount, 2);
    EXPECT_EQ (r.patterns[0].states.size(), 1u);
    EXPECT_EQ (r.boundPattern, 0);
    EXPECT_EQ (r.liveState, 1);
}

TEST (SketchProbe, ChildTagsMatchIgnoringCaseAttributeNamesDoNot)
{
    const auto r = probeXml ("<Quillotone><notes><NOTE/></notes><arrangement><pattern id=\"2\" adopt=\"1\"/>"
                             "</arrangement></Quillotone>");
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_EQ (r.patterns.size(), 1u);
    EXPECT_EQ (r.patterns[0].id, 2);
    EXPECT_TRUE (r.patterns[0].adopted);
    EXPECT_EQ (r.noteCount, 1);

    const auto upper = probeXml ("<Quillotone><Notes><Note/></Notes><Arrangement><Pattern id=\"2\" ADOPT=\"1\"/>"
                                 "</Arrangement></Quillotone>");
    ASSERT_TRUE (upper.ok) << upper.error;
    EXPECT_FALSE (upper.patterns[0].adopted);
    EXPECT_EQ (upper.noteCount, 0); // it reads its own notes, and it has none
}
