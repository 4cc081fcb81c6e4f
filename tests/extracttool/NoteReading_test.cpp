/*
 * Checks the two steps that turn a "Note" element into a note fit for use. parseNoteAttributes
 * reads attributes and child elements, keeping some values that are out of range, and sanitiseNote
 * then clamps what can be clamped or refuses the note with a reason. The reader tests start from
 * XML text, while most sanitiser tests change one default note per table row and compare the exact
 * reason. The sanitiser also takes a point budget by reference, which notes of one extraction
 * share.
 */
#include "extracttool/NoteReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace quillotone::extracttool;

namespace
{
    // Malformed XML is recorded as a failure and gives a default note, so the calling test carries
    // on without touching a null element. EXPECT is needed because the function returns a value.
    NoteData readNote (const juce::String& xml)
    {
        const auto e = juce::parseXML (xml);
        EXPECT_NE (e, nullptr) << xml;
        return e != nullptr ? parseNoteAttributes (*e) : NoteData{};
    }

    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST (NoteReader, EmptyElementGivesTheNoteDefaults)
{
    EXPECT_EQ (readNote ("<Note/>"), NoteData{});
}

TEST (NoteReader, ReadsScalarsFlagsAndColours)
{
    // The two colour notations differ: colA and colB are decimal, while the colours in colStops
    // are hexadecimal. colA is -16711936, which is 4278255360 - 4294967296, so its 32 bits are
    // 0xFF00FF00, the same colour as "ff00ff00" in the second stop.
    const auto n = readNote ("<Note nn=\"64\" mp=\"0.25\" start=\"3.5\" len=\"0.5\" vel=\"90\" sgrp=\"4\" och=\"16\" "
                             "relVel=\"10\" colA=\"-16711936\" colB=\"4294901760\" desDef=\"1\" "
                             "colStops=\"0:ff000000,x,0.5:ff00ff00,1.5:ffffffff\" ghosted=\"1\" solo=\"1\" "
                             "prEd=\"1\" slEd=\"true\" paEd=\"0\" lineW=\"2.5\" opac=\"0.5\" ptCol=\"-1\" "
                             "exprCol=\"9\" exprGrad=\"2\" exprCCLane=\"3\"/>");
    EXPECT_EQ (n.noteNumber, 64);
    EXPECT_DOUBLE_EQ (n.microPitch, 0.25);
    EXPECT_DOUBLE_EQ (n.startBeat, 3.5);
    EXPECT_DOUBLE_EQ (n.lengthBeats, 0.5);
    EXPECT_EQ (n.velocity, 90);
    EXPECT_EQ (n.stackGroup, 4);
    EXPECT_EQ (n.outputChannel, 15); // clamped to 0..15
    EXPECT_EQ (n.releaseVelocity, 10);
    EXPECT_TRUE (n.customColours);
    EXPECT_EQ (n.colourA, 0xFF00FF00u); // signed decimal of the colour's bits
    EXPECT_EQ (n.colourB, 0xFFFF0000u); // an unsigned decimal is the same word
    EXPECT_TRUE (n.designDefault);
    // Dropping "x" leaves exactly three stops, enough for the list to be kept. The check is fatal
    // because the stops are indexed next.
    ASSERT_EQ (n.colourStops.size(), 3u); // "x" has no colon and is skipped
    EXPECT_FLOAT_EQ (n.colourStops[1].position, 0.5f);
    EXPECT_EQ (n.colourStops[1].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ (n.colourStops[2].position, 1.0f); // clamped to 0..1
    EXPECT_TRUE (n.ghosted && n.solo && n.pressureEdited && n.slideEdited);
    EXPECT_FALSE (n.panEdited);
    EXPECT_FLOAT_EQ (n.lineWidth, 2.5f);
    EXPECT_FLOAT_EQ (n.opacity, 0.5f);
    EXPECT_TRUE (n.pointColourOn);
    EXPECT_EQ (n.pointColour, 0xFFFFFFFFu);
    EXPECT_EQ (n.exprColourMode, 0);   // 9 is out of range and leaves the default...
    EXPECT_EQ (n.exprGradientMode, 2); // ...but the other two keys are still read
    EXPECT_EQ (n.exprCCLane, 3);
}

TEST (NoteReader, ColourKeysCountOnlyWithColourA)
{
    // colStops has three well-formed stops here, so the empty result comes from the missing colA
    // and not from their number. The last check turns this round, with colA present and one stop
    // too few.
    const auto n = readNote ("<Note colB=\"1\" desDef=\"1\" colStops=\"0:1,0.5:2,1:3\" exprGrad=\"5\"/>");
    EXPECT_FALSE (n.customColours);
    EXPECT_EQ (n.colourB, NoteData{}.colourB);
    EXPECT_FALSE (n.designDefault);
    EXPECT_TRUE (n.colourStops.empty());
    EXPECT_EQ (n.exprGradientMode, 0);

    // Two stops make no gradient.
    EXPECT_TRUE (readNote ("<Note colA=\"1\" colStops=\"0:1,1:2\"/>").colourStops.empty());
}

TEST (NoteReader, PitchPointsAreSortedAndAnchorsFoundAgain)
{
    // The points are given in the order 0.5, 0, 1, and the first LFO's ai0=1 and ai1=0 fit that
    // order: index 1 is time 0 and index 0 is time 0.5. Sorting moves those points to 0 and 1, so
    // keeping the stored indexes would swap the LFO's ends. The reader looks up its t0 and t1
    // among the sorted points instead.
    const auto n = readNote ("<Note><PP t=\"0.5\" p=\"2\"/><PP t=\"0\" p=\"1\"/><PP t=\"1\" p=\"0\"/>"
                             "<LFO t0=\"0\" t1=\"0.5\" ai0=\"1\" ai1=\"0\"/>"
                             "<LFO t0=\"0.2\" t1=\"0.3\" ai0=\"0\" ai1=\"1\"/>"
                             "<LFO t0=\"0\" t1=\"0.5\"/></Note>");
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].time, 0.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].time, 0.5);
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].value, 2.0);
    // The stale anchors of the first LFO point at the sorted points with its times.
    EXPECT_EQ (n.pitchLfos[0].startAnchor, 0);
    EXPECT_EQ (n.pitchLfos[0].endAnchor, 1);
    // Times that match no point lose both anchors.
    EXPECT_EQ (n.pitchLfos[1].startAnchor, -1);
    EXPECT_EQ (n.pitchLfos[1].endAnchor, -1);
    // Both unset stay unset, even though points at their times exist.
    EXPECT_EQ (n.pitchLfos[2].startAnchor, -1);
    EXPECT_EQ (n.pitchLfos[2].endAnchor, -1);
    // The trailing (1, 0) point after a bent point is the automatic end point.
    EXPECT_TRUE (n.pitchPoints[2].autoEndPoint);
}

TEST (NoteReader, AutomaticEndPointRules)
{
    struct Case
    {
        const char* points;
        bool lastIsAuto;
    };
    // The first row meets the conditions for guessing an automatic end point, and the next three
    // each break one. The org rows show that a marker on any point of the list replaces the guess.
    // With org on the first point the last one stays unmarked although its shape fits, and with
    // org=257 the last is marked although it is flat and lies at 0.5.
    const Case cases[] = {
        {"<PP t=\"0\" p=\"1\"/><PP t=\"1\" p=\"0\"/>", true},
        {"<PP t=\"0\" p=\"0\"/><PP t=\"1\" p=\"0\"/>", false},              // the point before is flat
        {"<PP t=\"0\" p=\"1\"/><PP t=\"0.99\" p=\"0\"/>", false},           // not at time 1
        {"<PP t=\"0\" p=\"1\"/><PP t=\"1\" p=\"0\" hox=\"0.1\"/>", false},  // carries a handle
        {"<PP t=\"0\" p=\"1\" org=\"2\"/><PP t=\"1\" p=\"0\"/>", false},    // the writer set markers itself
        {"<PP t=\"0\" p=\"0\"/><PP t=\"0.5\" p=\"0\" org=\"257\"/>", true}, // stored as a byte: 257 is 1
        {"<PP t=\"1\" p=\"0\"/>", false},                                   // one point only
    };
    for (const auto& c : cases)
    {
        const auto n = readNote (juce::String ("<Note>") + c.points + "</Note>");
        // Calling back() on an empty list is undefined, so this check has to be fatal.
        ASSERT_FALSE (n.pitchPoints.empty()) << c.points;
        EXPECT_EQ (n.pitchPoints.back().autoEndPoint, c.lastIsAuto) << c.points;
    }
}

TEST (NoteReader, ChildListsAndChop)
{
    // Elements without attributes, such as SlideP or GP, still add an entry with default values,
    // so the sizes below count elements and not filled-in ones. The closing lower-case "pp" is
    // there to be ignored.
    const auto n = readNote (
        "<Note><ExprGS p=\"0.5\" c=\"-1\"/><ExprGS/><PressP t=\"0.1\" v=\"0.7\" broken=\"1\"/><SlideP/><PanP "
        "v=\"0.3\"/>"
        "<ExprLFO type=\"1\"><ESP t=\"0.5\"/><EAP t=\"0.2\"/></ExprLFO>"
        "<LFO sa=\"7\"><SP/><DP/><EP/><GP/><GP/></LFO>"
        "<Chop mode=\"2\" slices=\"8\" rs=\"0.25\"><CSP t=\"0\" p=\"1\"/><CVP/><CGP/><CSlice t=\"0.5\"/>"
        "<CRG s=\"0.1\" e=\"0.2\"/></Chop><Chop slices=\"3\"><CSlice t=\"0.7\"/></Chop><pp t=\"0.3\"/></Note>");
    ASSERT_EQ (n.exprGradientStops.size(), 2u);
    EXPECT_EQ (n.exprGradientStops[0].colour, 0xFFFFFFFFu);
    ASSERT_EQ (n.pressurePoints.size(), 1u);
    EXPECT_TRUE (n.pressurePoints[0].handlesBroken);
    EXPECT_EQ (n.slidePoints.size(), 1u);
    // at() throws when the entry is missing, which gtest reports as a failure of this test, where
    // plain indexing would be undefined.
    EXPECT_DOUBLE_EQ (n.panPoints.at (0).value, 0.3);
    ASSERT_EQ (n.exprLfos.size(), 1u);
    EXPECT_EQ (n.exprLfos[0].lane, 1);
    EXPECT_DOUBLE_EQ (n.exprLfos[0].generatedPoints.at (0).value, 0.5); // EAP value default
    ASSERT_EQ (n.pitchLfos.size(), 1u);
    EXPECT_EQ (n.pitchLfos[0].speedMode, 2);
    EXPECT_EQ (n.pitchLfos[0].generatedPoints.size(), 2u);
    EXPECT_TRUE (n.chopOn);
    // The second Chop has no mode attribute, so the default 0 replaces the 2 read before. An
    // absent key resets the value instead of keeping the earlier one.
    EXPECT_EQ (n.chop.mode, 0); // the second Chop overwrites the values...
    EXPECT_EQ (n.chop.sliceCount, 3);
    // The cuts are 0.5 from the first Chop and 0.7 from the second.
    EXPECT_EQ (n.chop.cutPositions.size(), 2u); // ...and adds to the lists
    EXPECT_DOUBLE_EQ (n.chop.velocityPoints.at (0).value, 1.0);
    EXPECT_EQ (n.chop.sliceRanges.size(), 1u);
    EXPECT_TRUE (n.pitchPoints.empty()); // "pp" is not "PP": note children match exactly
}

//==================================================================================================
namespace
{
    // One row of a sanitiser table. A row sets either a reason, which must equal the error text
    // exactly, or a check of the note after it was accepted. The empty default lets rows leave the
    // check out.
    struct SanitiseCase
    {
        const char* name;
        std::function<void (NoteData&)> change;
        const char* reason; // nullptr = accepted
        std::function<void (const NoteData&)> check = {};
    };

    void runCases (const std::vector<SanitiseCase>& cases)
    {
        for (const auto& c : cases)
        {
            // Each row starts from a default note and a full budget, so rows do not affect each
            // other and may be reordered. It also means that a refusal is caused by what change
            // did to the note.
            NoteData note;
            c.change (note);
            int budget = kPointBudgetPerExtraction;
            juce::String error;
            const bool ok = sanitiseNote (note, budget, error);
            if (c.reason == nullptr)
            {
                EXPECT_TRUE (ok) << c.name << ": " << error;
                // An empty std::function throws when called, so rows without a check must be
                // skipped here.
                if (ok && c.check)
                    c.check (note);
            }
            else
            {
                EXPECT_FALSE (ok) << c.name;
                EXPECT_EQ (error, c.reason) << c.name;
            }
        }
    }

    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }
} // namespace

TEST (NoteSanitiser, TimingAndScalars)
{
    // The limits are inclusive: a start of 1.0e6 and a length of 1.0e5 pass, and one beat more on
    // either is refused. Timing outside its range refuses the note, whereas numbers such as pitch
    // and velocity are pulled back into theirs. Non-finite timing or micro-pitch is refused too.
    runCases ({
        {"far start and long length",
         [] (NoteData& n)
         {
             n.startBeat = 1.0e6;
             n.lengthBeats = 1.0e5;
         },
         nullptr},
        {"zero length", [] (NoteData& n) { n.lengthBeats = 0.0; }, "impossible timing"},
        {"negative start", [] (NoteData& n) { n.startBeat = -0.001; }, "impossible timing"},
        {"start too far", [] (NoteData& n) { n.startBeat = 1.0e6 + 1.0; }, "impossible timing"},
        {"too long", [] (NoteData& n) { n.lengthBeats = 1.0e5 + 1.0; }, "impossible timing"},
        {"NaN start", [] (NoteData& n) { n.startBeat = kNaN; }, "impossible timing"},
        {"infinite length", [] (NoteData& n) { n.lengthBeats = kInf; }, "impossible timing"},
        {"infinite micro-pitch", [] (NoteData& n) { n.microPitch = kInf; }, "non-finite micro tuning"},
        {"clamped scalars",
         [] (NoteData& n)
         {
             // Values end at the nearest limit: -5 becomes 0, micro-pitch 20 becomes 12, and
             // release velocity 300 becomes 127. Velocity stops at 1, not 0, since MIDI treats a
             // note-on with velocity 0 as a note-off. The infinite line width is the exception. It
             // is replaced by -1 and does not get the note refused.
             n.noteNumber = -5;
             n.microPitch = 20.0;
             n.velocity = 0;
             n.releaseVelocity = 300;
             n.lineWidth = std::numeric_limits<float>::infinity();
             n.opacity = 3.0f;
         },
         nullptr,
         [] (const NoteData& n)
         {
             EXPECT_EQ (n.noteNumber, 0);
             EXPECT_DOUBLE_EQ (n.microPitch, 12.0);
             EXPECT_EQ (n.velocity, 1);
             EXPECT_EQ (n.releaseVelocity, 127);
             EXPECT_FLOAT_EQ (n.lineWidth, -1.0f);
             EXPECT_FLOAT_EQ (n.opacity, 1.0f);
         }},
        {"high velocity and NaN opacity",
         [] (NoteData& n)
         {
             n.velocity = 300;
             n.noteNumber = 200;
             // NaN has no nearest limit, yet opacity does not refuse the note for it but falls
             // back to 1.0.
             n.opacity = std::numeric_limits<float>::quiet_NaN();
         },
         nullptr,
         [] (const NoteData& n)
         {
             EXPECT_EQ (n.velocity, 127);
             EXPECT_EQ (n.noteNumber, 127);
             EXPECT_FLOAT_EQ (n.opacity, 1.0f);
         }},
    });
}

TEST (NoteSanitiser, PointListsAndCounts)
{
    // Besides clamping, the rows check the length limits: 4096 pitch points pass and 4097 do not.
    // Those points share the time 0.5, so equal times are no ground for refusal. The 33 LFOs are
    // default entries, which leaves their number as the reason for the refusal.
    runCases ({
        {"pitch point clamped",
         [] (NoteData& n)
         {
             // Time 1.5 becomes 1.0 and value 200 becomes 128. The point is first in the list but
             // belongs after the one at 0.2, so the check finds it at index 1. Handles have their
             // own ranges, seen here as -20 to -8 for x and 500 to 128 for y.
             auto p = point (1.5, 200.0);
             p.handleInX = -20.0;
             p.handleOutY = 500.0;
             n.pitchPoints = {p, point (0.2, 1.0)};
         },
         nullptr,
         [] (const NoteData& n)
         {
             ASSERT_EQ (n.pitchPoints.size(), 2u);
             EXPECT_DOUBLE_EQ (n.pitchPoints[1].time, 1.0); // and sorted after the clamp
             EXPECT_DOUBLE_EQ (n.pitchPoints[1].value, 128.0);
             EXPECT_DOUBLE_EQ (n.pitchPoints[1].handleInX, -8.0);
             EXPECT_DOUBLE_EQ (n.pitchPoints[1].handleOutY, 128.0);
         }},
        {"NaN pitch handle",
         [] (NoteData& n)
         {
             n.pitchPoints = {point (0.0, 0.0)};
             // Clamping cannot repair NaN, so one bad handle refuses the whole note even though
             // the point's time and value are fine.
             n.pitchPoints[0].handleInY = kNaN;
         },
         "pitch points out of bounds"},
        {"pressure point clamped",
         [] (NoteData& n)
         {
             // Pressure values and their handles end at 1.0, unlike pitch points, which may go up
             // to 128.
             n.pressurePoints = {point (0.5, 2.0)};
             n.pressurePoints[0].handleInY = 3.0;
         },
         nullptr,
         [] (const NoteData& n)
         {
             EXPECT_DOUBLE_EQ (n.pressurePoints[0].value, 1.0);
             EXPECT_DOUBLE_EQ (n.pressurePoints[0].handleInY, 1.0);
         }},
        {"infinite pan point", [] (NoteData& n) { n.panPoints = {point (kInf, 0.5)}; },
         "expression points out of bounds"},
        {"4096 pitch points", [] (NoteData& n) { n.pitchPoints.assign (4096, point (0.5, 0.0)); }, nullptr},
        {"4097 pitch points", [] (NoteData& n) { n.pitchPoints.assign (4097, point (0.5, 0.0)); },
         "more pitch points than allowed"},
        {"4097 slide points", [] (NoteData& n) { n.slidePoints.assign (4097, point (0.5, 0.0)); },
         "expression points out of bounds"},
        {"65 gradient stops", [] (NoteData& n) { n.exprGradientStops.resize (65); }, "too many gradient stops"},
        {"NaN gradient stop",
         [] (NoteData& n)
         {
             n.exprGradientStops.resize (1);
             n.exprGradientStops[0].position = std::numeric_limits<float>::quiet_NaN();
         },
         "non-finite gradient stop"},
        {"33 valid LFOs", [] (NoteData& n) { n.pitchLfos.resize (33); }, "too many LFOs"},
        {"33 expression LFOs", [] (NoteData& n) { n.exprLfos.resize (33); }, "too many LFOs"},
    });
}

TEST (NoteSanitiser, LfosAndChop)
{
    runCases ({
        {"LFO settings clamped and stale anchor dropped",
         [] (NoteData& n)
         {
             // Five points make 0 to 4 the valid anchors. The end anchor 4 is the last of them and
             // stays, while 7 lies past the end and becomes -1. Each anchor is judged alone here,
             // whereas the reader drops both when the times match no point.
             n.pitchPoints.assign (5, point (0.0, 0.0));
             PitchLfo lfo;
             lfo.cycles = 0.0;
             lfo.depth = -500.0;
             lfo.startAnchor = 7;
             lfo.endAnchor = 4;
             lfo.speedMode = 5;
             n.pitchLfos = {lfo};
         },
         nullptr,
         [] (const NoteData& n)
         {
             EXPECT_DOUBLE_EQ (n.pitchLfos[0].cycles, 0.01);
             EXPECT_DOUBLE_EQ (n.pitchLfos[0].depth, -128.0);
             EXPECT_EQ (n.pitchLfos[0].startAnchor, -1);
             EXPECT_EQ (n.pitchLfos[0].endAnchor, 4);
             EXPECT_EQ (n.pitchLfos[0].speedMode, 2);
         }},
        {"NaN LFO depth",
         [] (NoteData& n)
         {
             n.pitchLfos.resize (1);
             n.pitchLfos[0].depth = kNaN;
         },
         "LFO settings out of bounds"},
        {"NaN LFO curve point",
         [] (NoteData& n)
         {
             n.pitchLfos.resize (1);
             // Points inside an LFO are checked like the note's own, but their error names the LFO
             // curves, which tells a bad curve from a bad setting such as the NaN depth above.
             n.pitchLfos[0].generatedPoints = {point (kNaN, 0.0)};
         },
         "LFO curves out of bounds"},
        {"expression LFO clamped",
         [] (NoteData& n)
         {
             ExprLfo lfo;
             lfo.lane = 12;
             lfo.startValue = -1.0;
             // The value 4.0 is cut to 1.0 in this list, while the next row keeps the same 4.0 in
             // shapePoints. The two curves of one LFO have different ranges and must not share a
             // clamp.
             lfo.generatedPoints = {point (0.5, 4.0)};
             n.exprLfos = {lfo};
         },
         nullptr,
         [] (const NoteData& n)
         {
             EXPECT_EQ (n.exprLfos[0].lane, 7);
             EXPECT_DOUBLE_EQ (n.exprLfos[0].startValue, 0.0);
             EXPECT_DOUBLE_EQ (n.exprLfos[0].generatedPoints[0].value, 1.0); // amount curve is 0..1
         }},
        {"expression LFO shape keeps the pitch range",
         [] (NoteData& n)
         {
             ExprLfo lfo;
             lfo.shapePoints = {point (0.5, 4.0)};
             n.exprLfos = {lfo};
         },
         nullptr, [] (const NoteData& n) { EXPECT_DOUBLE_EQ (n.exprLfos[0].shapePoints[0].value, 4.0); }},
        {"infinite expression LFO cycles",
         [] (NoteData& n)
         {
             n.exprLfos.resize (1);
             n.exprLfos[0].cycles = kInf;
         },
         "expression LFO settings out of bounds"},
        {"NaN expression LFO amount",
         [] (NoteData& n)
         {
             n.exprLfos.resize (1);
             n.exprLfos[0].generatedPoints = {point (0.0, kNaN)};
         },
         "expression LFO curves out of bounds"},
        {"chop off is never checked",
         [] (NoteData& n)
         {
             // chopOn is left at its default, off, so neither the NaN gap nor the 5000 cuts count.
             // The rows below that expect a refusal have to switch it on first.
             n.chop.gap = kNaN;
             n.chop.cutPositions.assign (5000, kNaN);
         },
         nullptr},
        {"chop with zero slices",
         [] (NoteData& n)
         {
             n.chopOn = true;
             // Zero slices become 1 and a zero rhythm rate becomes 0.01, so neither stays at zero.
             // Mode 99 is cut to 64.
             n.chop.sliceCount = 0;
             n.chop.mode = 99;
             n.chop.rhythmRate = 0.0;
         },
         nullptr,
         [] (const NoteData& n)
         {
             EXPECT_EQ (n.chop.sliceCount, 1);
             EXPECT_EQ (n.chop.mode, 64);
             EXPECT_DOUBLE_EQ (n.chop.rhythmRate, 0.01);
         }},
        {"chop NaN gap",
         [] (NoteData& n)
         {
             n.chopOn = true;
             n.chop.gap = kNaN;
         },
         "chop settings out of bounds"},
        {"chop NaN curve",
         [] (NoteData& n)
         {
             n.chopOn = true;
             n.chop.gapPoints = {point (0.0, kNaN)};
         },
         "chop curves out of bounds"},
        {"4097 chop slices",
         [] (NoteData& n)
         {
             n.chopOn = true;
             // The cuts themselves are valid at 0.5, so their number alone gets the note refused.
             n.chop.cutPositions.assign (4097, 0.5);
         },
         "too many chop slices"},
        {"NaN chop slice",
         [] (NoteData& n)
         {
             n.chopOn = true;
             n.chop.cutPositions = {kNaN};
         },
         "chop slice out of bounds"},
        {"infinite chop gate",
         [] (NoteData& n)
         {
             n.chopOn = true;
             n.chop.sliceRanges = {{0.0, kInf}};
         },
         "chop gate out of bounds"},
        {"chop gate clamped",
         [] (NoteData& n)
         {
             n.chopOn = true;
             // Gates and cuts are clamped to different ranges: a gate runs from 0 to 1.0e6, so
             // -3.0 and 2.0e6 end at those limits, while a cut position stops at 1.0.
             n.chop.sliceRanges = {{-3.0, 2.0e6}};
             n.chop.cutPositions = {1.5};
         },
         nullptr,
         [] (const NoteData& n)
         {
             EXPECT_DOUBLE_EQ (n.chop.sliceRanges[0].start, 0.0);
             EXPECT_DOUBLE_EQ (n.chop.sliceRanges[0].end, 1.0e6);
             EXPECT_DOUBLE_EQ (n.chop.cutPositions[0], 1.0);
         }},
    });
}

TEST (NoteSanitiser, SharedPointBudgetRunsOutAtTheSixtyThirdNote)
{
    // The budget is declared outside the loop because sanitiseNote lowers it for each note. At
    // 4000 points a note, 62 notes use 248000 and pass, and the 63rd would bring the total to
    // 252000, so the budget lies between the two. Changing kPointBudgetPerExtraction may move the
    // expected number.
    int budget = kPointBudgetPerExtraction;
    int refusedAt = 0;
    juce::String error;
    for (int i = 1; i <= 70 && refusedAt == 0; ++i)
    {
        NoteData n;
        // 4000 stays under the limit of 4096 for one list, so the refusal can come only from the
        // shared budget.
        n.pitchPoints.assign (4000, point (0.5, 0.0));
        if (!sanitiseNote (n, budget, error))
            refusedAt = i;
    }
    EXPECT_EQ (refusedAt, 63);
    // An exhausted budget gives the same text as a bad pitch point, not the one for a list that is
    // too long.
    EXPECT_EQ (error, "pitch points out of bounds");
}

TEST (NoteReader, HostileNumbersNeverOverflow)
{
    // Integers too long for an int end at its largest or smallest value instead of wrapping round.
    // 1e300 fits a double but not the float line width, which becomes infinite. 1e400 is beyond
    // even a double, whose largest value is about 1.8e308.
    auto n = readNote ("<Note nn=\"99999999999999999999999\" vel=\"-99999999999999999999\" start=\"1e400\" "
                       "lineW=\"1e300\" colA=\"99999999999999999999\"/>");
    EXPECT_EQ (n.noteNumber, std::numeric_limits<int>::max());
    EXPECT_EQ (n.velocity, std::numeric_limits<int>::min());
    EXPECT_TRUE (std::isinf (n.lineWidth));
    int budget = kPointBudgetPerExtraction;
    juce::String error;
    // The extreme note number, velocity and line width would be clamped or replaced, as the scalar
    // rows show. The start is what gets the note refused.
    EXPECT_FALSE (sanitiseNote (n, budget, error));
    EXPECT_EQ (error, "impossible timing");
}
