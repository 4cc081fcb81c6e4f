/*
 * Checks that controller lanes keep their content when turned into XML and read back, and pins how
 * the reader treats absent, out-of-range and misordered input. Tests go two ways: some build a
 * lane, write it and read it again, often through real text, while others start from literal XML
 * and look at the lane that results. A single lane comes from ccLaneFromXml, which may refuse it;
 * ccLanesFromSection reads a whole section and also settles the ids. The last tests bring notes
 * in, because a note names its lane by id and that link has to survive both sections.
 */
#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"

#include "model/NoteSequence.h"

#include "SketchTestData.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone;
using sketchtest::parse;

namespace
{
    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. On a failed parse or a refused lane the failure is recorded and a
    // default lane is handed back.
    CCAutomationLane readLane (const char* xmlText)
    {
        auto e = parse (xmlText);
        EXPECT_NE (e, nullptr) << xmlText;
        auto lane = e != nullptr ? ccLaneFromXml (*e) : std::nullopt;
        EXPECT_TRUE (lane.has_value()) << xmlText;
        return lane.value_or (CCAutomationLane{});
    }

    std::vector<int> idsOf (const std::vector<CCAutomationLane>& lanes)
    {
        std::vector<int> ids;
        for (const auto& l : lanes)
            ids.push_back (l.id);
        return ids;
    }
} // namespace

TEST (CCLaneXml, RandomLanesSurviveWriteAndReadThroughText)
{
    // Each seed starts its own generator, so the seed printed on failure is enough to rebuild that
    // one lane.
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        sketchtest::Random r (seed);
        const CCAutomationLane original = sketchtest::randomLane (r, r.integer (1, 500));
        auto parsed = sketchtest::throughText (*ccLaneToXml (original));
        ASSERT_NE (parsed, nullptr);
        // A refused lane turns into a default one here, so a refusal shows up below as a mismatch
        // with both texts printed.
        const CCAutomationLane back = ccLaneFromXml (*parsed).value_or (CCAutomationLane{});
        ASSERT_TRUE (back == original) << "seed " << seed << "\nwritten: " << ccLaneToXml (original)->toString()
                                       << "\nread:    " << ccLaneToXml (back)->toString();
    }
}

TEST (CCLaneXml, WrittenFormOfALane)
{
    CCAutomationLane lane;
    lane.id = 3;
    lane.ccNumber = 74;
    lane.channel = 2;
    lane.name = "Cut";
    lane.colour = 0xFF22C55E;
    // Both aux members get values other than their defaults, so the checks at the end can tell
    // "left out and read as default" from "stored": they must come back as "" and -1.
    lane.auxText = "not stored";
    lane.auxIndex = 9;
    lane.points = {AutomationPoint{0.0, 0.25}};
    CCLaneLfo lfo;
    lfo.shapePoints = {AutomationPoint{0.5, 1.0}};
    lane.lfos = {lfo};

    auto e = ccLaneToXml (lane);
    const char* keys[] = {"id", "cc", "ch", "name", "color", "defVal"};
    // The count and the names by index together pin the order as well as the set, so an added or
    // moved attribute fails here. Another test compares whole element text and relies on the same
    // order.
    ASSERT_EQ (e->getNumAttributes(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (e->getAttributeName (i), juce::String (keys[i]));
    // Colours are written as signed 32-bit decimals: 0xFF22C55E is 4280468830, and minus
    // 4294967296 that gives -14498466. The last check shows the reader turning it back into the
    // unsigned word.
    EXPECT_EQ (e->getStringAttribute ("color"), "-14498466");
    const auto* l = e->getChildByName ("CCLFO");
    ASSERT_NE (l, nullptr);
    EXPECT_FALSE (l->hasAttribute ("perp"));
    EXPECT_EQ (l->getStringAttribute ("tied"), "1");

    const auto back = ccLaneFromXml (*e).value_or (CCAutomationLane{});
    EXPECT_EQ (back.auxText, "");
    EXPECT_EQ (back.auxIndex, -1);
    EXPECT_EQ (back.colour, 0xFF22C55Eu);
}

TEST (CCLaneXml, AbsentKeysTakeTheReaderDefaults)
{
    // Two points are needed for the bare CCLFO to keep its default anchors 0 and 1, since an
    // anchor that names no point reads as -1. The end anchor stays 1 although the end time reads
    // as 0.0 and point 1 lies at 4.
    const auto lane = readLane (R"(<CCLane><CCP t="0" v="0.1"/><CCP t="4" v="0.9"/><CCLFO/></CCLane>)");
    EXPECT_EQ (lane.id, 1);
    EXPECT_EQ (lane.ccNumber, 11);
    EXPECT_EQ (lane.channel, 1);
    EXPECT_EQ (lane.colour, 0xFF22C55Eu);
    EXPECT_EQ (lane.defaultValue, 0.5);
    ASSERT_EQ (lane.lfos.size(), 1u);
    const auto& lfo = lane.lfos[0];
    EXPECT_EQ (lfo.startAnchor, 0);
    EXPECT_EQ (lfo.endAnchor, 1);
    EXPECT_EQ (lfo.endTime, 0.0);
    EXPECT_EQ (lfo.depth, 1.0);
    EXPECT_EQ (lfo.cycles, 2.0);
    EXPECT_TRUE (lfo.tied);
}

TEST (CCLaneXml, HostileValuesAreBroughtIntoRange)
{
    // A predicate per row lets one piece of XML be checked on several fields, and the label says
    // in the failure message which rule broke.
    struct Case
    {
        const char* xml;
        std::function<bool (const CCAutomationLane&)> holds;
        const char* what;
    };
    // A finite number outside its range moves to the nearest bound, so channel 17 becomes 16 and
    // default -2 becomes 0.0. A NaN default instead takes 0.5, and non-finite point fields become
    // 0.0.
    const Case cases[] = {
        {R"(<CCLane ch="-4"/>)", [] (const CCAutomationLane& l) { return l.channel == 0; }, "channel -4"},
        {R"(<CCLane ch="17"/>)", [] (const CCAutomationLane& l) { return l.channel == 16; }, "channel 17"},
        {R"(<CCLane defVal="nan"/>)", [] (const CCAutomationLane& l) { return l.defaultValue == 0.5; }, "NaN default"},
        {R"(<CCLane defVal="-2"/>)", [] (const CCAutomationLane& l) { return l.defaultValue == 0.0; }, "default -2"},
        {R"(<CCLane><CCP t="-3" v="4"/></CCLane>)",
         [] (const CCAutomationLane& l) { return l.points[0].time == 0.0 && l.points[0].value == 1.0; },
         "point before the start, value above 1"},
        {R"(<CCLane><CCP t="inf" v="nan" hox="nan"/></CCLane>)",
         [] (const CCAutomationLane& l)
         { return l.points[0].time == 0.0 && l.points[0].value == 0.0 && l.points[0].handleOutX == 0.0; },
         "non-finite point"},
        {R"(<CCLane><CCP t="0" v="0"/><CCLFO ai0="-5" ai1="7" t0="8" t1="2" cy="1e9" v0="9"/></CCLane>)",
         [] (const CCAutomationLane& l)
         {
             // With a single point, anchors -5 and 7 name nothing and both become -1. The range 8
             // to 2 is swapped into 2 to 8, 1e9 cycles are cut to 1000 and the start value 9 to 1.
             const auto& f = l.lfos[0];
             return f.startAnchor == -1 && f.endAnchor == -1 && f.startTime == 2.0 && f.endTime == 8.0 &&
                    f.cycles == 1000.0 && f.startValue == 1.0;
         },
         "LFO anchors naming no point, reversed range"},
        {R"(<CCLane><CCLFO><CSP t="0" p="1" hix="0" hiy="0" hox="0" hoy="0" broken="1"/><CDP t="0" p="1" hix="1" broken="1"/></CCLFO></CCLane>)",
         [] (const CCAutomationLane& l)
         { return l.lfos[0].shapePoints[0].handlesBroken && !l.lfos[0].depthPoints[0].handlesBroken; },
         "depth points never carry the broken flag"},
    };
    for (const auto& c : cases)
    {
        const auto lane = readLane (c.xml);
        EXPECT_TRUE (c.holds (lane)) << c.what << ": " << c.xml << "\nread as " << ccLaneToXml (lane)->toString();
    }
}

TEST (CCLaneXml, SpecialControllersAndEveryChannelSurviveAndMeaninglessOnesAreRefused)
{
    struct Case
    {
        const char* cc;
        const char* ch;
        bool kept;
    };
    // The rows sit on both sides of each border: 127 is kept and 128 refused, -2 kept and -3
    // refused, -1000 and -1127 kept while -999 and -1128 are refused. An unusable controller is
    // refused, not clamped, unlike a channel.
    const Case cases[] = {
        {"-1", "1", true},     {"-2", "3", true},   {"-1000", "1", true}, {"-1127", "16", true}, {"0", "0", true},
        {"127", "16", true},   {"7", "0", true},    {"128", "1", false},  {"-3", "1", false},    {"-999", "1", false},
        {"-1128", "1", false}, {"-500", "1", false},
    };
    juce::XmlElement section ("CCLanes");
    int expectedLanes = 0;
    for (const auto& c : cases)
    {
        juce::XmlElement e ("CCLane");
        // Attributes are set in the writer's order because the element is later compared as text.
        // Each element has id 1, so the section has to renumber the repeats; only lane count and
        // controllers are checked there.
        e.setAttribute ("id", 1);
        e.setAttribute ("cc", c.cc);
        e.setAttribute ("ch", c.ch);
        e.setAttribute ("name", "");
        e.setAttribute ("color", "-14498466");
        e.setAttribute ("defVal", 0.5);
        const auto lane = ccLaneFromXml (e);
        ASSERT_EQ (lane.has_value(), c.kept) << "cc " << c.cc;
        if (lane)
        {
            EXPECT_EQ (lane->ccNumber, juce::String (c.cc).getIntValue()) << c.cc;
            EXPECT_EQ (lane->channel, juce::String (c.ch).getIntValue()) << c.cc;
            EXPECT_EQ (ccLaneToXml (*lane)->toString(), e.toString()) << "written back unchanged, cc " << c.cc;
            ++expectedLanes;
        }
        // The section takes ownership of the element it is given, hence a heap copy. Refused lanes
        // go in too, so the section holds 12 elements, of which 7 must come out.
        section.addChildElement (new juce::XmlElement (e));
    }
    // The section keeps every lane with a meaning and leaves out the rest.
    const auto lanes = ccLanesFromSection (section);
    ASSERT_EQ ((int)lanes.size(), expectedLanes);
    for (const auto& l : lanes)
        EXPECT_TRUE (ccLaneControllerHasMeaning (l.ccNumber)) << l.ccNumber;
}

TEST (CCLaneXml, OutOfOrderPointsAreSortedAndLfoAnchorsFollow)
{
    // Sorting 8, 0, 4 moves old positions 1 and 2 to 0 and 1, and the anchors must be remapped
    // with them or they would name other points. Halfway between 0.0 at time 0 and 0.4 at time 4
    // the lane gives 0.2.
    const auto lane = readLane (R"(<CCLane>
        <CCP t="8" v="0.8"/><CCP t="0" v="0.0"/><CCP t="4" v="0.4"/>
        <CCLFO ai0="1" ai1="2" t0="0" t1="4"/>
    </CCLane>)");
    ASSERT_EQ (lane.points.size(), 3u);
    EXPECT_EQ (lane.points[0].time, 0.0);
    EXPECT_EQ (lane.points[1].time, 4.0);
    EXPECT_EQ (lane.points[2].value, 0.8);
    EXPECT_EQ (lane.lfos[0].startAnchor, 0);
    EXPECT_EQ (lane.lfos[0].endAnchor, 1);
    EXPECT_DOUBLE_EQ (lane.valueAt (2.0), 0.2);
}

TEST (CCLaneXml, SectionRenumbersMissingAndRepeatedIds)
{
    struct Case
    {
        const char* xml;
        std::vector<int> ids;
    };
    // The first lane with a usable id keeps it; the others are numbered upwards from the highest
    // id in the whole section. In row one that is 5, so the missing id becomes 6 and the repeated
    // 5 becomes 7. Row three shows the highest is found before numbering starts: the last lane's 1
    // makes the first lane 2. 2147483647 counts as no id, and children with other tags are passed
    // over.
    const Case cases[] = {
        {R"(<CCLanes><CCLane id="5"/><CCLane/><CCLane id="5"/><CCLane id="2"/></CCLanes>)", {5, 6, 7, 2}},
        {R"(<CCLanes><CCLane/><CCLane/></CCLanes>)", {1, 2}},
        {R"(<CCLanes><CCLane id="0"/><CCLane id="-3"/><CCLane id="1"/></CCLanes>)", {2, 3, 1}},
        {R"(<CCLanes><CCLane id="2147483647"/><CCLane id="4"/></CCLanes>)", {5, 4}},
        {R"(<CCLanes><CCLane id="3"/><Note/><CCLane id="9"/><Other id="1"/></CCLanes>)", {3, 9}},
    };
    for (const auto& c : cases)
    {
        auto e = parse (c.xml);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (idsOf (ccLanesFromSection (*e)), c.ids) << c.xml;
    }
}

TEST (CCLaneXml, LaneIdsSurviveAndNotesStillNameTheirLane)
{
    NoteSequence source;
    sketchtest::Random r (11);
    NoteSequence::CCLaneList lanes = {sketchtest::randomLane (r, 4), sketchtest::randomLane (r, 9)};
    source.setCCLanes (lanes);
    NoteData n;
    n.exprColourMode = 3;
    n.exprCCLane = 9;
    source.insertNote (n);

    auto notes = notesSectionToXml (source.getNotes());
    auto laneSection = ccLanesSectionToXml (source.getCCLanes());
    ASSERT_NE (laneSection, nullptr);

    NoteSequence target;
    target.setCCLanes (ccLanesFromSection (*sketchtest::throughText (*laneSection)));
    for (auto& note : notesFromSection (*sketchtest::throughText (*notes)))
        target.insertNote (note);

    const auto back = target.getCCLanes();
    EXPECT_EQ (idsOf (back), (std::vector<int>{4, 9}));
    EXPECT_EQ (target.getNotes().at (0).exprCCLane, back[1].id);
    EXPECT_TRUE (back[1] == lanes[1]);
    // The next id has to move past the loaded ones; otherwise a lane added later could also get 9
    // and the note's reference would be ambiguous.
    EXPECT_GT (target.nextCCLaneId, 9);
}

TEST (CCLaneXml, SectionsOfAnEmptySequence)
{
    // The two writers differ on empty input: no lanes give a null pointer, which a caller has to
    // test for, while no notes still give an empty "Notes" element.
    EXPECT_EQ (ccLanesSectionToXml ({}), nullptr);
    auto notes = notesSectionToXml ({});
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getTagName(), "Notes");
    EXPECT_EQ (notes->getNumChildElements(), 0);
}

TEST (CCLaneXml, NotesSectionReadsEveryChildAsANote)
{
    // Unlike the lane section, this reader ignores tag names, so "Other" becomes the second note.
    // Ids stay 0, as a sequence hands them out later.
    auto e = parse (R"(<Notes><Note nn="61"/><Other nn="62"/><Note nn="63"/></Notes>)");
    const auto notes = notesFromSection (*e);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[1].noteNumber, 62);
    for (const auto& n : notes)
        EXPECT_EQ (n.id, 0);
}
