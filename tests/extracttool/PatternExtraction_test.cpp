/*
 * Runs whole sketches through extractPatternNotes and checks the outcome's code, error text and
 * clip. Each test builds its XML with sketchXml and passes it to extract, which wraps it in a
 * container and fills in the request. Tests that look inside the clip parse clipText again, some
 * of them through clipNotes. No state is shared between the tests.
 */
#include "ExtractTestSupport.h"

#include "extracttool/PatternExtraction.h"
#include "extracttool/SketchProbe.h"

#include <gtest/gtest.h>

using namespace quillotone::extracttool;
using extracttest::container;
using extracttest::sketchXml;

namespace
{
    // With no sha given, the request carries the hash of the very bytes it sends, so the source
    // check passes and a test can aim at what comes after it. An empty sha therefore cannot be
    // sent through this helper; a wrong one has to be non-empty, such as "abc".
    ExtractOutcome extract (const std::string& xml, int pattern = -1, int state = -1, juce::String sha = {})
    {
        const auto bytes = container (xml);
        ExtractRequest request;
        request.sourceSha256 = sha.isEmpty() ? sha256Hex (bytes.getData(), bytes.getSize()) : sha;
        request.patternId = pattern;
        request.stateId = state;
        request.appVersion = "tests";
        return extractPatternNotes (bytes.getData(), bytes.getSize(), request);
    }

    // Null means the clip did not parse or has no Notes child, so callers assert on the result
    // before they use it.
    std::unique_ptr<juce::XmlElement> clipNotes (const ExtractOutcome& o)
    {
        auto doc = juce::parseXML (o.clipText);
        if (doc == nullptr)
            return nullptr;
        auto* notes = doc->getChildByName ("Notes");
        // A deep copy, because doc owns the element and is destroyed on return.
        return notes != nullptr ? std::make_unique<juce::XmlElement> (*notes) : nullptr;
    }
} // namespace

TEST (PatternExtraction, RequestShaIsTrimmedAndComparedIgnoringCase)
{
    const auto xml = sketchXml ("", "<Notes><Note/></Notes>");
    const auto bytes = container (xml);
    const auto sha = sha256Hex (bytes.getData(), bytes.getSize());

    EXPECT_TRUE (extract (xml, -1, -1, "  " + sha.toUpperCase() + "\t").ok);

    const auto shortSha = extract (xml, -1, -1, "abc");
    EXPECT_EQ (shortSha.code, "bad_request");
    EXPECT_EQ (shortSha.error, "source_sha256 (64 hex, from sketch_probe) is required");
    EXPECT_EQ (shortSha.sourceSha256, ""); // refused before the hash is taken
}

TEST (PatternExtraction, LaterDuplicatePatternSuppliesTheNotes)
{
    // The counts tell the outcomes apart: the first pattern alone would give 1 note, both merged
    // 3, the later one alone 2.
    const auto o =
        extract (sketchXml ("", "<Arrangement><Pattern id=\"3\" name=\"first\"><Notes><Note nn=\"1\"/></Notes>"
                                "</Pattern><Pattern id=\"3\" name=\"second\"><Notes><Note nn=\"2\"/>"
                                "<Note nn=\"4\"/></Notes></Pattern></Arrangement>"),
                 3);
    ASSERT_TRUE (o.ok) << o.error;
    EXPECT_EQ (o.patternName, "second");
    EXPECT_EQ (o.noteCount, 2);
    const auto notes = clipNotes (o);
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getChildElement (0)->getIntAttribute ("nn"), 2);
}

TEST (PatternExtraction, PatternWithoutNotesGivesAnEmptyClip)
{
    const auto o = extract (sketchXml ("", "<Arrangement><Pattern id=\"1\" name=\"\"/></Arrangement>"), 1);
    ASSERT_TRUE (o.ok) << o.error;
    EXPECT_EQ (o.noteCount, 0);
    const auto doc = juce::parseXML (o.clipText);
    ASSERT_NE (doc, nullptr);
    // The default of -1 tells a missing attribute from a written 0.
    EXPECT_EQ (doc->getIntAttribute ("note_count", -1), 0);
    EXPECT_FALSE (doc->hasAttribute ("pattern"));
    ASSERT_NE (doc->getChildByName ("Notes"), nullptr);
    EXPECT_EQ (doc->getStringAttribute ("bpm"), "120.0"); // no tempo in the sketch
    // The hash covers the UTF-8 bytes of the text without the terminating zero.
    EXPECT_EQ (o.clipSha256, sha256Hex (o.clipText.toRawUTF8(), o.clipText.getNumBytesAsUTF8()));
}

TEST (PatternExtraction, ClipNotesCarryNoIdentityOfTheSketch)
{
    const auto o = extract (sketchXml ("tempo=\"133\"", "<Notes><Note nn=\"61\" sgrp=\"5\" solo=\"1\" exprCol=\"3\" "
                                                        "exprCCLane=\"2\" ghosted=\"1\"/></Notes>"));
    ASSERT_TRUE (o.ok) << o.error;
    const auto notes = clipNotes (o);
    ASSERT_NE (notes, nullptr);
    const auto* note = notes->getChildElement (0);
    ASSERT_NE (note, nullptr);
    EXPECT_FALSE (note->hasAttribute ("sgrp"));
    EXPECT_FALSE (note->hasAttribute ("solo"));
    EXPECT_FALSE (note->hasAttribute ("exprCCLane"));
    // ghosted and exprCol must survive, so dropping every attribute would fail here too.
    EXPECT_TRUE (note->hasAttribute ("ghosted"));
    EXPECT_EQ (note->getIntAttribute ("exprCol"), 3);
    EXPECT_EQ (juce::parseXML (o.clipText)->getStringAttribute ("bpm"), "133.0");
}

TEST (PatternExtraction, StateLookupRules)
{
    const auto xml = sketchXml ("", "<Notes><Note/></Notes><States current=\"2\"><State id=\"2\" name=\"x\"><Notes>"
                                    "<Note nn=\"1\"/></Notes></State><State id=\"2\" name=\"later\"/></States>");
    // The probe keeps both states of id 2; the extraction takes the last, which has no notes block.
    const auto o = extract (xml, -1, 2);
    // Falling back to the first state 2, which has a note, would succeed instead.
    EXPECT_EQ (o.code, "unknown_state");
    EXPECT_EQ (o.error, "state 2 has no notes block");
    EXPECT_EQ (o.patternId, -1);
}
