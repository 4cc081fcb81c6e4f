/*
 * Checks the readers and writers that turn sketch sections into XML elements and back. Most tests
 * build values, write them, pass the element through sketchtest::throughText, read it again and
 * compare. Handwritten XML then shows how the readers treat missing, out-of-range and NaN
 * attributes: they limit the value, use a default or drop the entry. For an empty list some
 * writers return an element without children and others a null pointer, so a caller has to know
 * which kind it is using.
 */
#include "sketch/SketchSectionsXml.h"

#include "SketchTestData.h"

#include <gtest/gtest.h>

using namespace quillotone;
using sketchtest::parse;

TEST (ParamMappingsXml, MappedEntriesRoundTripAndBadOnesAreSkipped)
{
    // The middle entry has no hosted parameter, its second value being -1, so the writer leaves it
    // out and three mappings become two elements.
    const std::vector<ParamMapping> mappings = {{0, 12, -1, "Cutoff", 0.25f},
                                                {5, -1, 2, "unmapped", 0.5f},
                                                {127, 0, 3, juce::String::fromUTF8 ("Q \"\xc3\xa9\""), 1.0f}};
    auto e = sketchtest::throughText (*writeParamMappings (mappings));
    ASSERT_EQ (e->getNumChildElements(), 2);
    EXPECT_EQ (e->getChildElement (0)->getAttributeName (4), "value");
    const auto back = readParamMappings (*e);
    ASSERT_EQ (back.size(), 2u);
    EXPECT_EQ (back[0], mappings[0]);
    EXPECT_EQ (back[1], mappings[2]);

    EXPECT_EQ (writeParamMappings ({})->getNumChildElements(), 0);

    // Indices run from 0 to 127, so 128 and -1 are dropped, as is index 3, which names no hosted
    // parameter. A bad value alone does not cost the entry: NaN becomes 0, the value 3 is limited
    // to 1, and fxSlot -7 becomes -1.
    auto hostile = parse (R"(<ParamMappings>
        <Slot index="128" hostedParam="1"/><Slot index="-1" hostedParam="1"/><Slot index="3"/>
        <Slot index="4" hostedParam="2" value="nan" fxSlot="-7"/><Slot index="6" hostedParam="1" value="3"/>
    </ParamMappings>)");
    const auto kept = readParamMappings (*hostile);
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_EQ (kept[0].index, 4);
    EXPECT_EQ (kept[0].value, 0.0f);
    EXPECT_EQ (kept[0].fxSlot, -1);
    EXPECT_EQ (kept[1].value, 1.0f);
}

TEST (TriggerRouteCurveXml, CurvesOfTwoOrMorePointsRoundTrip)
{
    EXPECT_EQ (writeTriggerRouteCurve (0, {}), nullptr);
    EXPECT_EQ (writeTriggerRouteCurve (0, {AutomationPoint{0.5, 0.5}}), nullptr);

    std::vector<AutomationPoint> curve = {{0.0, 0.0, 0.0, 0.0, 0.25, 0.5, true}, {1.0, 1.0, -0.25, 0.0, 0.0, 0.0}};
    auto e = writeTriggerRouteCurve (3, curve);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getTagName(), "triggerModRoute3Curve");
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("hb"), "1");
    EXPECT_EQ (readTriggerRouteCurve (*sketchtest::throughText (*e)), curve);

    // The reader accepts this parent tag, skips children other than Pt and returns the points in
    // time order. The second Pt has its time raised from -2 to 0 and its NaN turned into 0, so it
    // comes out first.
    auto shuffled = parse (R"(<c><Pt t="1" p="1"/><Other t="0.5"/><Pt t="-2" p="nan"/></c>)");
    const auto back = readTriggerRouteCurve (*shuffled);
    ASSERT_EQ (back.size(), 2u);
    EXPECT_EQ (back[0].time, 0.0);
    EXPECT_EQ (back[0].value, 0.0);
    EXPECT_EQ (back[1].time, 1.0);
}

TEST (TriggerCuesXml, WrittenKeysFollowTheCue)
{
    EXPECT_EQ (writeTriggerCues ({}), nullptr);
    TriggerCue plain;
    plain.loopDur = 0.0;
    TriggerCue full;
    full.note = 62;
    full.loopDur = 4.0;
    // A loopBack of 0 is a real setting. A writer that skipped zeros would lose it, so the
    // attribute has to be present.
    full.loopBack = 0.0;
    full.sync = 3;
    full.name = "Drop";
    auto e = writeTriggerCues ({plain, full});
    ASSERT_EQ (e->getNumChildElements(), 2);
    EXPECT_EQ (e->getChildElement (0)->getNumAttributes(), 7);
    const auto* second = e->getChildElement (1);
    EXPECT_TRUE (second->hasAttribute ("loopDur") && second->hasAttribute ("loopBack") &&
                 second->hasAttribute ("sync") && second->hasAttribute ("name"));

    std::vector<TriggerCue> back;
    readTriggerCues (*sketchtest::throughText (*e), back);
    ASSERT_EQ (back.size(), 2u);
    EXPECT_EQ (back[1].note, 62);
    EXPECT_EQ (back[1].loopBack, 0.0);
    EXPECT_EQ (back[1].sync, 3);
    EXPECT_EQ (back[1].name, "Drop");
    EXPECT_EQ (back[0].name, "Trigger 1");
}

TEST (TriggerCuesXml, ReaderDefaultsAndLimits)
{
    // Defaults depend on the place among the Cue elements, with Other not counted: the third cue
    // gets colour 2 and the second is named "Trigger 2". A missing endBeat is beat plus loopDur,
    // here 8 + 4 = 12, while -7 becomes -1. Note 300 is limited to 127, and sync 12 and colour 40
    // both to 7.
    auto e = parse (R"(<TriggerCues>
        <Cue beat="8" loopDur="4"/>
        <Cue note="300" beat="nan" sync="12" colorIndex="40"/>
        <Other/>
        <Cue name="Named" endBeat="-7"/>
    </TriggerCues>)");
    std::vector<TriggerCue> cues;
    readTriggerCues (*e, cues);
    ASSERT_EQ (cues.size(), 3u);
    EXPECT_EQ (cues[0].endBeat, 12.0);
    EXPECT_EQ (cues[0].colorIndex, 0);
    EXPECT_EQ (cues[1].note, 127);
    EXPECT_EQ (cues[1].beat, 0.0);
    EXPECT_EQ (cues[1].sync, 7);
    EXPECT_EQ (cues[1].colorIndex, 7);
    EXPECT_EQ (cues[1].name, "Trigger 2");
    EXPECT_EQ (cues[2].name, "Named");
    EXPECT_EQ (cues[2].colorIndex, 2);
    EXPECT_EQ (cues[2].endBeat, -1.0);
    EXPECT_TRUE (cues[2].enabled);

    // Twenty cues keep sixteen; a list that already holds ten takes six more.
    juce::XmlElement many ("TriggerCues");
    // The reader appends to the list it is given, and the limit of 16 includes what is already
    // there. Ten existing cues leave room for notes 0 to 5. The third one read lands at index 12
    // and is named "Trigger 13", after its place in the list and not in the XML.
    for (int i = 0; i < 20; ++i)
        many.createNewChildElement ("Cue")->setAttribute ("note", i);
    std::vector<TriggerCue> fresh;
    readTriggerCues (many, fresh);
    EXPECT_EQ (fresh.size(), 16u);
    std::vector<TriggerCue> existing (10);
    readTriggerCues (many, existing);
    ASSERT_EQ (existing.size(), 16u);
    EXPECT_EQ (existing[10].note, 0);
    EXPECT_EQ (existing[15].note, 5);
    EXPECT_EQ (existing[12].name, "Trigger 13");
}

TEST (SavedDesignsXml, StopsNeedThreeOrMore)
{
    EXPECT_EQ (writeSavedDesigns ({}), nullptr);
    SavedDesign two{"Two", 0xFF112233, 0xFF445566, 1, {{0xFF000000, 0.0f}, {0xFFFFFFFF, 1.0f}}};
    SavedDesign three{
        "Three", 0xFF22C55E, 0x00000001, 0, {{0xFF22C55E, 0.25f}, {0xFF000000, 0.5f}, {0x0000000F, 1.0f}}};
    // Two stops are not written and come back as an empty list. Three become text with four
    // decimals and hex colours without leading zeros, so 0x0000000F is "f". colA is written as a
    // signed 32-bit number instead: 0xFF22C55E becomes -14498466, and the reader has to restore
    // the same bits.
    auto e = writeSavedDesigns ({two, three});
    EXPECT_FALSE (e->getChildElement (0)->hasAttribute ("colStops"));
    EXPECT_EQ (e->getChildElement (1)->getStringAttribute ("colStops"), "0.2500:ff22c55e,0.5000:ff000000,1.0000:f");
    EXPECT_EQ (e->getChildElement (1)->getStringAttribute ("colA"), "-14498466");

    const auto back = readSavedDesigns (*sketchtest::throughText (*e));
    ASSERT_EQ (back.size(), 2u);
    EXPECT_EQ (back[0].name, "Two");
    EXPECT_EQ (back[0].colA, 0xFF112233u);
    EXPECT_EQ (back[0].gradient, 1);
    EXPECT_TRUE (back[0].colStops.empty());
    ASSERT_EQ (back[1].colStops.size(), 3u);
    EXPECT_EQ (back[1].colStops[0].colour, 0xFF22C55Eu);
    EXPECT_EQ (back[1].colStops[2].position, 1.0f);
    EXPECT_EQ (back[1].colB, 1u);

    // The entry without a position is dropped, and the three that remain are just enough for the
    // list to be kept. The second design has two entries and so ends up with no stops.
    auto odd = parse (
        R"(<SavedDesigns><Design colStops=":ff,0.1:ff,0.2:ee,0.3:dd"/><Design colStops="0.1:1,2:2"/></SavedDesigns>)");
    const auto read = readSavedDesigns (*odd);
    EXPECT_EQ (read[0].name, "Design");
    EXPECT_EQ (read[0].colStops.size(), 3u);
    EXPECT_TRUE (read[1].colStops.empty());
}

TEST (VideoMarkersXml, RoundTripAndEmptyList)
{
    EXPECT_EQ (writeVideoMarkers ({})->getNumChildElements(), 0);
    EXPECT_EQ (writeVideoMarkers ({})->getTagName(), "videoMarkers");
    const std::vector<VideoMarker> markers = {{1.5, "Intro"}, {12.25, juce::String::fromUTF8 ("\xc3\xa9\tend")}};
    EXPECT_EQ (readVideoMarkers (*sketchtest::throughText (*writeVideoMarkers (markers))), markers);
    EXPECT_EQ (readVideoMarkers (*parse (R"(<videoMarkers><m t="nan" label="x"/></videoMarkers>)"))[0].time, 0.0);
}

TEST (SavedExprGradientsXml, RoundTripAndDefaults)
{
    EXPECT_EQ (writeSavedExprGradients ({}), nullptr);
    const std::vector<SavedExprGradient> gradients = {{"Heat", {{0xFF0000FF, 0.0f}, {0xFFFF0000, 0.1f}}},
                                                      {"Empty", {}}};
    // 0.1f is not exactly 0.1; as a double with 16 digits it is written 0.1000000014901161. That
    // is precise enough to give the same float again, which the exact comparison below depends on.
    auto e = writeSavedExprGradients (gradients);
    EXPECT_EQ (e->getChildElement (0)->getChildElement (1)->getStringAttribute ("p"), "0.1000000014901161");
    const auto back = readSavedExprGradients (*sketchtest::throughText (*e));
    ASSERT_EQ (back.size(), 2u);
    EXPECT_EQ (back[0].name, "Heat");
    ASSERT_EQ (back[0].stops.size(), 2u);
    EXPECT_EQ (back[0].stops[1].position, 0.1f);
    EXPECT_EQ (back[0].stops[1].colour, 0xFFFF0000u);
    EXPECT_TRUE (back[1].stops.empty());

    const auto defaults =
        readSavedExprGradients (*parse (R"(<SavedExprGrads><ExprGrad><S p="5"/></ExprGrad></SavedExprGrads>)"));
    EXPECT_EQ (defaults[0].name, "Gradient");
    EXPECT_EQ (defaults[0].stops[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ (defaults[0].stops[0].position, 1.0f);
}

TEST (CustomNoteSettingsXml, RoundTripAndValidation)
{
    EXPECT_EQ (writeCustomNoteSettings ({}), nullptr);
    std::map<int, CustomNoteRowSettings> rows;
    rows[64] = {"Snare", 1, 0xFF123456};
    rows[36] = {"Kick", 0, 0xFF22C55E};
    rows[40] = {"", 0, 0xFF22C55E};
    // The map sorts its keys, so rows added as 64, 36, 40 are written as 36, 40, 64. Row 40 has no
    // name and no automatic colour but still gets an element holding nn alone, and it has to come
    // back on reading.
    auto e = writeCustomNoteSettings (rows);
    ASSERT_EQ (e->getNumChildElements(), 3);
    EXPECT_EQ (e->getChildElement (0)->getIntAttribute ("nn"), 36); // ascending
    EXPECT_EQ (e->getChildElement (0)->getNumAttributes(), 2);      // nn and name only
    EXPECT_EQ (e->getChildElement (1)->getNumAttributes(), 1);
    EXPECT_EQ (e->getChildElement (2)->getStringAttribute ("autoCol"), "1");

    const auto back = readCustomNoteSettings (*sketchtest::throughText (*e));
    ASSERT_EQ (back.size(), 3u);
    EXPECT_EQ (back.at (64).name, "Snare");
    EXPECT_EQ (back.at (64).autoCol, 1);
    EXPECT_EQ (back.at (64).colA, 0xFF123456u);
    EXPECT_EQ (back.at (36).autoCol, 0);

    // Rows with nn outside 0 to 127 or without nn are dropped. When nn 10 occurs twice the later
    // element wins, and its colA of -1 is the signed form of 0xFFFFFFFF.
    auto hostile = parse (R"(<CustomNoteSettings>
        <CNS nn="128" name="high"/><CNS name="none"/><CNS nn="-1"/>
        <CNS nn="10" name="first"/><CNS nn="10" name="second" autoCol="1" colA="-1"/>
    </CustomNoteSettings>)");
    const auto read = readCustomNoteSettings (*hostile);
    ASSERT_EQ (read.size(), 1u);
    EXPECT_EQ (read.at (10).name, "second");
    EXPECT_EQ (read.at (10).colA, 0xFFFFFFFFu);
}
