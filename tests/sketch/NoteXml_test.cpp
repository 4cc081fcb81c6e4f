/*
 * Checks the XML form of a single note: what the writer puts down or leaves out, and how the
 * reader turns any element into a note whose values lie in range. Unlike a lane, a note is never
 * refused here; noteFromXml returns a note for each element, with defaults or clamped values where
 * the input is unusable. Later tests cover what the reader does after the plain fields: it sorts
 * the points, then settles the anchors that LFOs and the chop range hold into those lists, and
 * restores a flag that stored points may lack. Comparisons mostly use NoteData's equality, so a
 * field lost on the way shows up.
 */
#include "sketch/NoteXml.h"

#include "SketchTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace quillotone;
using sketchtest::parse;

namespace
{
    // Failure messages show a note in its written form, so a value the writer omits does not
    // appear there even if it caused the mismatch.
    juce::String describe (const NoteData& n)
    {
        return noteToXml (n)->toString();
    }

    // As this returns a value it can only use EXPECT. A parse failure is recorded and a default
    // note returned.
    NoteData read (const char* xmlText)
    {
        auto e = parse (xmlText);
        EXPECT_NE (e, nullptr) << xmlText;
        return e != nullptr ? noteFromXml (*e) : NoteData{};
    }

    // Sets time and value only; handles and flags keep their defaults. It also serves for pressure
    // points, which have the same type.
    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // Comparing the whole list of times checks count and order in one step.
    std::vector<double> times (const std::vector<PitchPoint>& points)
    {
        std::vector<double> out;
        for (const auto& p : points)
            out.push_back (p.time);
        return out;
    }
} // namespace

TEST (NoteXml, RandomNotesSurviveWriteAndReadThroughText)
{
    // The generator restarts for each seed, so a failing note can be rebuilt from the printed seed
    // without running the ones before it.
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        sketchtest::Random r (seed);
        const NoteData original = sketchtest::randomNote (r);
        auto written = noteToXml (original);
        auto parsed = sketchtest::throughText (*written);
        ASSERT_NE (parsed, nullptr);
        const NoteData back = noteFromXml (*parsed);
        ASSERT_TRUE (back == original) << "seed " << seed << "\nwritten: " << describe (original)
                                       << "\nread:    " << describe (back);
    }
}

TEST (NoteXml, FullPrecisionNumbersReadBackToTheSameValue)
{
    std::mt19937 engine (7);
    std::uniform_real_distribution<double> beats (0.0, 90000.0), unit (0.0, 1.0), semis (-48.0, 48.0);
    for (int i = 0; i < 300; ++i)
    {
        NoteData n;
        n.startBeat = beats (engine);
        // Values are drawn inside the ranges the reader enforces, so that no clamping hides a loss
        // of digits: the length is at least 0.5 and the micro-pitch stays between -0.5 and 0.5.
        n.lengthBeats = 0.5 + unit (engine);
        n.microPitch = unit (engine) - 0.5;
        // The first time is below 0.5 and the second at least 0.5, so the reader's sort keeps the
        // order and index k means the same point on both sides. Both arguments of pt draw from one
        // engine and C++ leaves their order open, so the numbers may differ between compilers; the
        // test compares only with n and does not mind.
        n.pitchPoints = {pt (unit (engine) * 0.5, semis (engine)), pt (0.5 + unit (engine) * 0.5, semis (engine))};
        n.pressurePoints = {pt (unit (engine), unit (engine))};
        // Kept at or below 0.99, because the writer leaves out an opacity very close to 1 and the
        // exact comparison below would then fail.
        n.opacity = (float)(unit (engine) * 0.99);

        const NoteData back = noteFromXml (*sketchtest::throughText (*noteToXml (n)));
        // The tolerance is relative above 1 and absolute below: a start near 90000 may be off by
        // 9e-9, a pressure value by 1e-13. Doubles are therefore allowed a difference in their
        // last digits; only the opacity must match exactly.
        const auto near = [] (double a, double b) { return std::abs (a - b) <= 1e-13 * std::max (1.0, std::abs (a)); };
        EXPECT_TRUE (near (back.startBeat, n.startBeat)) << n.startBeat << " vs " << back.startBeat;
        EXPECT_TRUE (near (back.lengthBeats, n.lengthBeats));
        EXPECT_TRUE (near (back.microPitch, n.microPitch));
        // Stops the test before the loop indexes points that may not be there.
        ASSERT_EQ (back.pitchPoints.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k)
        {
            EXPECT_TRUE (near (back.pitchPoints[k].time, n.pitchPoints[k].time));
            EXPECT_TRUE (near (back.pitchPoints[k].value, n.pitchPoints[k].value));
        }
        EXPECT_TRUE (near (back.pressurePoints[0].value, n.pressurePoints[0].value));
        EXPECT_EQ (back.opacity, n.opacity); // a float survives its widened double text exactly
    }
}

TEST (NoteXml, DefaultNoteWritesOnlyItsFiveKeys)
{
    // Anything else a note holds is written only when it differs from its default, so a new field
    // that is always written would break this count and change the text of every stored note.
    auto e = noteToXml (NoteData{});
    ASSERT_EQ (e->getNumAttributes(), 5);
    const char* keys[] = {"nn", "start", "len", "vel", "relVel"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (e->getAttributeName (i), juce::String (keys[i]));
    EXPECT_EQ (e->getIntAttribute ("nn"), 60);
    EXPECT_EQ (e->getDoubleAttribute ("len"), 1.0);
    EXPECT_EQ (e->getIntAttribute ("vel"), 100);
    EXPECT_EQ (e->getIntAttribute ("relVel"), 64);
    EXPECT_EQ (e->getNumChildElements(), 0);
    // Holds only while the reader's values for absent attributes agree with NoteData's own
    // defaults; change one and the other has to follow.
    EXPECT_TRUE (noteFromXml (*e) == NoteData{});
}

TEST (NoteXml, WriterFormsAndOmissions)
{
    NoteData n;
    n.startBeat = 4.0;
    n.customColours = true;
    n.colourA = 0xFF22C55E;
    n.colourStops = {{0.0f, 1}, {1.0f, 2}}; // two stops are not kept
    n.pointColourOn = true;
    n.pointColour = 0xFFFBBF24;
    // Values this close to their default are left out, so they do not come back as they were:
    // 0.9995 reads as 1.0. The chop range below gets the same treatment at both ends, 0.0005
    // reading as 0.0 and 0.9995 as 1.0.
    n.opacity = 0.9995f;
    n.pitchPoints = {pt (0.5, 1.0)};
    n.pitchPoints[0].handlesBroken = true; // without handles it is not written
    n.chopOn = true;
    n.chop.rangeStart = 0.0005;
    n.chop.rangeEnd = 0.9995;

    auto e = noteToXml (n);
    // A whole number of beats still keeps its decimal part in the text.
    EXPECT_EQ (e->getStringAttribute ("start"), "4.0");
    EXPECT_EQ (e->getStringAttribute ("colA"), "-14498466");
    // Signed 32-bit decimal again: 0xFFFBBF24 lies 278748 below 2 to the power of 32.
    EXPECT_EQ (e->getStringAttribute ("ptCol"), "-278748");
    EXPECT_FALSE (e->hasAttribute ("colStops"));
    EXPECT_FALSE (e->hasAttribute ("opac"));
    const auto* pp = e->getChildByName ("PP");
    ASSERT_NE (pp, nullptr);
    EXPECT_FALSE (pp->hasAttribute ("broken"));
    EXPECT_FALSE (pp->hasAttribute ("hix"));
    const auto* chop = e->getChildByName ("Chop");
    ASSERT_NE (chop, nullptr);
    EXPECT_FALSE (chop->hasAttribute ("rs"));
    EXPECT_FALSE (chop->hasAttribute ("re"));
    EXPECT_FALSE (chop->hasAttribute ("rlen"));

    const NoteData back = noteFromXml (*e);
    EXPECT_EQ (back.opacity, 1.0f);
    EXPECT_FALSE (back.pitchPoints[0].handlesBroken);
    EXPECT_TRUE (back.colourStops.empty());
    EXPECT_EQ (back.chop.rangeStart, 0.0);
    EXPECT_EQ (back.chop.rangeEnd, 1.0);
    EXPECT_EQ (back.colourA, 0xFF22C55Eu);
    EXPECT_EQ (back.pointColour, 0xFFFBBF24u);

    // A third stop is enough for the list to be written. Positions get four decimals and colours
    // are plain hex without leading zeros, unlike the signed decimal of "colA". Stops stay in
    // stored order, so 0.5 comes last.
    n.colourStops.push_back ({0.5f, 0xFF22C55E});
    EXPECT_EQ (noteToXml (n)->getStringAttribute ("colStops"), "0.0000:1,1.0000:2,0.5000:ff22c55e");
}

// Values a file may hold that no note can: each is brought back into the note's range.
TEST (NoteXml, HostileScalarsAreBroughtIntoRange)
{
    // The predicate takes the whole note, so a row can also check that neighbouring fields were
    // still read when one was rejected.
    struct Case
    {
        const char* xml;
        std::function<bool (const NoteData&)> holds;
        const char* what;
    };
    const double minLen = NoteData::kMinLengthBeats;
    // Finite numbers move to the nearest bound in rows such as note 300, which becomes 127, or
    // start 1e300, which becomes 1.0e6. NaN and infinity take the default, so a NaN length is 1.0
    // and not 1/64. Text without digits is neither case: it reads as the integer 0, not as the
    // default note 60. An unknown expression mode falls back to 0 without discarding the gradient
    // mode or lane beside it. For "colA" the unsigned 4280468830 gives the same colour as the
    // signed form.
    const Case cases[] = {
        {R"(<Note len="0"/>)", [=] (const NoteData& n) { return n.lengthBeats == minLen; }, "length 0 -> 1/64"},
        {R"(<Note len="-3"/>)", [=] (const NoteData& n) { return n.lengthBeats == minLen; }, "negative length"},
        {R"(<Note len="nan"/>)", [] (const NoteData& n) { return n.lengthBeats == 1.0; }, "NaN length -> default"},
        {R"(<Note len="1e999"/>)", [] (const NoteData& n) { return n.lengthBeats == 1.0; }, "infinite length"},
        {R"(<Note nn="300"/>)", [] (const NoteData& n) { return n.noteNumber == 127; }, "note 300"},
        {R"(<Note nn="-4"/>)", [] (const NoteData& n) { return n.noteNumber == 0; }, "note -4"},
        {R"(<Note nn="99999999999999"/>)", [] (const NoteData& n) { return n.noteNumber == 127; }, "huge note"},
        {R"(<Note nn="x"/>)", [] (const NoteData& n) { return n.noteNumber == 0; }, "no digits read as 0"},
        {R"(<Note nn=" 72abc"/>)", [] (const NoteData& n) { return n.noteNumber == 72; }, "leading digits"},
        {R"(<Note vel="0"/>)", [] (const NoteData& n) { return n.velocity == 1; }, "velocity 0"},
        {R"(<Note vel="900"/>)", [] (const NoteData& n) { return n.velocity == 127; }, "velocity 900"},
        {R"(<Note relVel="-1"/>)", [] (const NoteData& n) { return n.releaseVelocity == 0; }, "release -1"},
        {R"(<Note relVel="128"/>)", [] (const NoteData& n) { return n.releaseVelocity == 127; }, "release 128"},
        {R"(<Note och="20"/>)", [] (const NoteData& n) { return n.outputChannel == 15; }, "channel 20"},
        {R"(<Note och="-3"/>)", [] (const NoteData& n) { return n.outputChannel == 0; }, "channel -3"},
        {R"(<Note mp="3.5"/>)", [] (const NoteData& n) { return n.microPitch == 0.5; }, "micro-pitch 3.5"},
        {R"(<Note mp="-0.75"/>)", [] (const NoteData& n) { return n.microPitch == -0.5; }, "micro-pitch -0.75"},
        {R"(<Note mp="nan"/>)", [] (const NoteData& n) { return n.microPitch == 0.0; }, "NaN micro-pitch"},
        {R"(<Note start="-8"/>)", [] (const NoteData& n) { return n.startBeat == 0.0; }, "negative start"},
        {R"(<Note start="NaN"/>)", [] (const NoteData& n) { return n.startBeat == 0.0; }, "NaN start"},
        {R"(<Note start="1e300"/>)", [] (const NoteData& n) { return n.startBeat == 1.0e6; }, "far start"},
        {R"(<Note sgrp="-2"/>)", [] (const NoteData& n) { return n.stackGroup == 0; }, "negative group"},
        {R"(<Note opac="nan"/>)", [] (const NoteData& n) { return n.opacity == 1.0f; }, "NaN opacity"},
        {R"(<Note opac="7"/>)", [] (const NoteData& n) { return n.opacity == 1.0f; }, "opacity 7"},
        {R"(<Note lineW="1e300"/>)", [] (const NoteData& n) { return n.lineWidth == -1.0f; }, "width beyond float"},
        {R"(<Note exprCol="9" exprGrad="3" exprCCLane="4"/>)",
         [] (const NoteData& n) { return n.exprColourMode == 0 && n.exprGradientMode == 3 && n.exprCCLane == 4; },
         "expression mode 9 ignored, the rest read"},
        {R"(<Note exprCol="2" exprCCLane="-9"/>)", [] (const NoteData& n) { return n.exprCCLane == -1; },
         "lane below -1"},
        {R"(<Note><ExprGS p="4" c="-1"/></Note>)",
         [] (const NoteData& n) { return n.exprGradientStops.size() == 1 && n.exprGradientStops[0].position == 1.0f; },
         "gradient stop past the end"},
        {R"(<Note><PP t="nan" p="inf"/></Note>)",
         [] (const NoteData& n) { return n.pitchPoints[0].time == 0.0 && n.pitchPoints[0].value == 0.0; },
         "non-finite pitch point"},
        {R"(<Note><PP t="0.2" p="1" hix="nan" hiy="1" hox="0.1" hoy="0"/></Note>)",
         [] (const NoteData& n) { return n.pitchPoints[0].handleInX == 0.0 && n.pitchPoints[0].handleInY == 1.0; },
         "NaN handle"},
        {R"(<Note><PP t="1.5" p="1"/><PP t="-1" p="2"/></Note>)",
         [] (const NoteData& n) {
             // 1.5 is cut to 1.0 and -1 raised to 0.0, and the list comes back ascending, so the
             // point stored first ends up last.
             return times (n.pitchPoints) == std::vector<double>{0.0, 1.0};
         },
         "pitch times outside the note"},
        {R"(<Note><PressP t="0.5" v="3"/><PanP t="0.5" v="-2"/></Note>)",
         [] (const NoteData& n) { return n.pressurePoints[0].value == 1.0 && n.panPoints[0].value == 0.0; },
         "lane values outside 0..1"},
        {R"(<Note colA="1" colStops="0.1:ff,1.5:ff00,:12,nan:ff0000"/>)",
         [] (const NoteData& n) {
             // Of four entries ":12" is dropped for want of a position, which leaves exactly the
             // three a list needs. 1.5 becomes 1.0 and the NaN position 0.0; that stop stays last,
             // so stops are not sorted by position.
             return n.colourStops.size() == 3 && n.colourStops[1].position == 1.0f && n.colourStops[2].position == 0.0f;
         },
         "colour stops clamped, one without a position skipped"},
        {R"(<Note colA="1" colStops="0.1:ff,0.2:ff00"/>)", [] (const NoteData& n) { return n.colourStops.empty(); },
         "two colour stops give none"},
        {R"(<Note colA="4280468830"/>)", [] (const NoteData& n) { return n.colourA == 0xFF22C55Eu; },
         "an unsigned colour word"},
        {R"(<Note><Chop/></Note>)",
         [] (const NoteData& n)
         {
             // The mere presence of the element turns the chop on, and its settings must then
             // equal a default ChopSettings.
             const ChopSettings def;
             return n.chopOn && n.chop == def;
         },
         "chop without attributes"},
        {R"(<Note><Chop slices="0" gap="3" rs="0.8" re="0.2" rlen="-1" rrate="nan" mode="-2"/></Note>)",
         [] (const NoteData& n)
         {
             // The range 0.8 to 0.2 is swapped. Zero slices become 1 and gap 3 becomes 1.0, but a
             // rhythm length of -1 gives 4.0 and not a small positive number, and a NaN rate gives
             // 1.0.
             return n.chop.sliceCount == 1 && n.chop.gap == 1.0 && n.chop.rangeStart == 0.2 && n.chop.rangeEnd == 0.8 &&
                    n.chop.rhythmLength == 4.0 && n.chop.rhythmRate == 1.0 && n.chop.mode == 0;
         },
         "chop scalars out of range"},
        {R"(<Note><Chop><CSlice t="0.9"/><CSlice t="0.1"/><CSlice t="2"/></Chop></Note>)",
         [] (const NoteData& n) {
             // The cut at 2 is brought to 1.0 and stays in the list; nothing is dropped.
             return n.chop.cutPositions == std::vector<double>{0.1, 0.9, 1.0};
         },
         "cut positions sorted and clamped"},
        {R"(<Note><LFO t0="0.9" t1="0.1" cy="1e12" sa="5"/><ExprLFO type="7" v0="3"/></Note>)",
         [] (const NoteData& n)
         {
             // "sa" 5 and "type" 7 are both cut to 2, the highest value seen here, where an
             // unknown "exprCol" falls back to 0. The span is swapped and 1e12 cycles are limited
             // to 1000.
             const auto& p = n.pitchLfos[0];
             const auto& x = n.exprLfos[0];
             return p.startTime == 0.1 && p.endTime == 0.9 && p.cycles == 1000.0 && p.speedMode == 2 && x.lane == 2 &&
                    x.startValue == 1.0;
         },
         "LFO span reversed, cycles and modes out of range"},
    };
    for (const auto& c : cases)
    {
        const NoteData n = read (c.xml);
        EXPECT_TRUE (c.holds (n)) << c.what << ": " << c.xml << "\nread as " << describe (n);
    }
}

TEST (NoteXml, OutOfOrderPointsAreSortedAndAnchorsFollowThem)
{
    // Pitch points stored backwards; the LFO's stored anchors name them by their old positions.
    const NoteData n = read (R"(<Note>
        <PP t="1.0" p="0.0"/><PP t="0.75" p="3.0"/><PP t="0.25" p="1.0"/><PP t="0.0" p="0.0"/>
        <PressP t="0.9" v="0.2"/><PressP t="0.1" v="0.8"/><PressP t="0.5" v="0.5"/>
        <LFO t0="0.25" t1="0.75" ai0="2" ai1="1"/>
        <ExprLFO type="0" t0="0.1" t1="0.5" ai0="1" ai1="2"/>
        <ExprLFO type="1" ai0="0" ai1="3"/>
    </Note>)");
    EXPECT_EQ (times (n.pitchPoints), (std::vector<double>{0.0, 0.25, 0.75, 1.0}));
    EXPECT_EQ (n.pitchPoints[2].value, 3.0);
    // Old position 2 held time 0.25 and old position 1 held 0.75. After sorting these are
    // positions 1 and 2, so anchors 2 and 1 become 1 and 2.
    ASSERT_EQ (n.pitchLfos.size(), 1u);
    EXPECT_EQ (n.pitchLfos[0].startAnchor, 1);
    EXPECT_EQ (n.pitchLfos[0].endAnchor, 2);

    // Each expression LFO has its anchors resolved in the list its "type" selects. For pressure,
    // 0.9, 0.1, 0.5 sort to 0.1, 0.5, 0.9, so anchors 1 and 2 become 0 and 1.
    EXPECT_EQ (times (n.pressurePoints), (std::vector<double>{0.1, 0.5, 0.9}));
    EXPECT_EQ (n.pressurePoints[0].value, 0.8);
    EXPECT_EQ (n.exprLfos[0].startAnchor, 0);
    EXPECT_EQ (n.exprLfos[0].endAnchor, 1);
    // The slide lane has no points: anchors into it name nothing.
    EXPECT_EQ (n.exprLfos[1].startAnchor, -1);
    EXPECT_EQ (n.exprLfos[1].endAnchor, -1);
}

TEST (NoteXml, EqualTimesKeepTheirStoredOrder)
{
    // The sort has to be stable: the point at 0.2 moves to the front, while the three at 0.5 keep
    // the order 1, 2, 3. An unstable sort would be free to shuffle them.
    const NoteData n =
        read (R"(<Note><PP t="0.5" p="1"/><PP t="0.2" p="9"/><PP t="0.5" p="2"/><PP t="0.5" p="3"/></Note>)");
    ASSERT_EQ (n.pitchPoints.size(), 4u);
    EXPECT_EQ (n.pitchPoints[0].value, 9.0);
    EXPECT_EQ (n.pitchPoints[1].value, 1.0);
    EXPECT_EQ (n.pitchPoints[2].value, 2.0);
    EXPECT_EQ (n.pitchPoints[3].value, 3.0);
}

TEST (NoteXml, OlderFilesGetTheirAutomaticEndPointBack)
{
    struct Case
    {
        const char* xml;
        bool lastIsAuto;
    };
    // The flag is derived only when the last of at least two points lies at 1.0 with value 0, has
    // no handles, and another point has a value other than 0. An "org" attribute on any point,
    // here on the first, switches the derivation off. Each false row breaks one of these
    // conditions; 0.99, for example, is not close enough to the end.
    const Case cases[] = {
        {R"(<Note><PP t="0" p="2"/><PP t="1.0" p="0"/></Note>)", true},
        {R"(<Note><PP t="1.0" p="0"/><PP t="0" p="2"/></Note>)", true}, // sorted first
        {R"(<Note><PP t="0" p="0"/><PP t="1.0" p="0"/></Note>)", false},
        {R"(<Note><PP t="0" p="2" org="1"/><PP t="1.0" p="0"/></Note>)", false},
        {R"(<Note><PP t="0" p="2"/><PP t="1.0" p="0" hix="-0.1" hiy="0" hox="0" hoy="0"/></Note>)", false},
        {R"(<Note><PP t="0" p="2"/><PP t="0.99" p="0"/></Note>)", false},
        {R"(<Note><PP t="1.0" p="0"/></Note>)", false},
    };
    for (const auto& c : cases)
    {
        const NoteData n = read (c.xml);
        ASSERT_FALSE (n.pitchPoints.empty());
        // Looks at the last point after sorting, which is why the row that stores its end point
        // first also gets the flag.
        EXPECT_EQ (n.pitchPoints.back().autoEndPoint, c.lastIsAuto) << c.xml;
    }
}

TEST (NoteXml, StoredAnchorsAreOnlyAFirstGuess)
{
    // Anchors beyond the list and anchors naming points at other times are found again by time.
    const NoteData n = read (R"(<Note>
        <PP t="0" p="0"/><PP t="0.3" p="1"/><PP t="0.6" p="2"/><PP t="1" p="0" org="1"/>
        <LFO t0="0.3" t1="0.6" ai0="40" ai1="0"/>
        <LFO t0="0.2" t1="0.6" ai0="1" ai1="2"/>
        <Chop rs="0.3" re="1" ra0="9" ra1="9"/>
    </Note>)");
    // Anchor 40 is beyond the four points and anchor 0 names time 0 where the LFO ends at 0.6.
    // Both are looked up by time instead: 0.3 is point 1 and 0.6 is point 2.
    EXPECT_EQ (n.pitchLfos[0].startAnchor, 1);
    EXPECT_EQ (n.pitchLfos[0].endAnchor, 2);
    EXPECT_EQ (n.pitchLfos[1].startAnchor, -1); // no point at 0.2
    // The anchors stand or fall as a pair: point 2 does lie at 0.6, yet the end anchor is cleared
    // because the start found no point.
    EXPECT_EQ (n.pitchLfos[1].endAnchor, -1);
    // The chop range is resolved against the pitch points in the same way: 0.3 is point 1 and 1 is
    // point 3, whatever the stored 9 says.
    EXPECT_EQ (n.chop.rangeStartAnchor, 1);
    EXPECT_EQ (n.chop.rangeEndAnchor, 3);
}

TEST (NoteXml, UnknownElementsAndAttributesAreSkipped)
{
    const NoteData n = read (R"(<Note nn="61" zz="4"><Mystery t="0.5"/><PP t="0.5" p="1"><Deep/></PP></Note>)");
    EXPECT_EQ (n.noteNumber, 61);
    EXPECT_EQ (n.pitchPoints.size(), 1u);
    // Comparing with a note built by hand shows that the unknown parts left no trace in any
    // compared field, which the two single checks above could not.
    NoteData expected;
    expected.noteNumber = 61;
    expected.pitchPoints = {pt (0.5, 1.0)};
    EXPECT_TRUE (n == expected) << describe (n);
}
