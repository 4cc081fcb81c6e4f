// Where new notes and auditions take their pressure, slide and pan from: the fixed values of the
// "MPE Expression Defaults" card, or the note pressed last with any expression point dragged since.
// A roll on a real processor: the auditions are read back from the processor's block.

#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/mouse/Audition.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/panels/ToolModals.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    // Sets just the two fields the tests look at; the rest of the point keeps its defaults.
    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // The three curves' first values, or what a flat (0, v) (1, v) curve holds.
    std::array<double, 3> flatValues (const NoteData& n)
    {
        // Reads a curve that must be flat: exactly two points with the same value, so a drawn note
        // that took a sloped curve shows up as a failure here.
        const auto flat = [] (const std::vector<PitchPoint>& points)
        {
            EXPECT_EQ (points.size(), 2u);
            // EXPECT does not leave the function, so this return keeps the indexing below in
            // range. -1 lies outside 0..1 and fails the caller's comparison as well.
            if (points.size() != 2u)
                return -1.0;
            EXPECT_DOUBLE_EQ (points[0].value, points[1].value);
            return points[0].value;
        };
        // The order is pressure, slide, pan, the same indices as mpeManualDefaults and
        // mpeLastEdited. All the triples in these tests rely on it.
        return {flat (n.pressurePoints), flat (n.slidePoints), flat (n.panPoints)};
    }

    // Goes through the audition's own conversion, so the tests check which value was chosen and
    // leave the scaling to MIDI data out of it.
    std::array<int, 3> midiOf (const std::array<double, 3>& v)
    {
        return {PointerAudition::expressionData (v[0]), PointerAudition::expressionData (v[1]), PointerAudition::expressionData (v[2])};
    }

    struct MpeDefaultsRoll : testenv::ProcessorBlockTest
    {
        // Held by pointer because it can only be built in SetUp, once the processor has been set
        // up and its routing chosen.
        std::unique_ptr<rollrig::RollRig> rig;

        void SetUp() override
        {
            // The base must run first: the lines below configure the processor and hand its
            // address to the roll.
            ProcessorBlockTest::SetUp();
            processor.setInterfaceMidiRouting (2); // kept in the interface: the block shows the auditions
            rig = std::make_unique<rollrig::RollRig> (1000, 700, &processor);
            rig->tick();
            guardedBlock(); // nothing from before the test
        }
        PointerAudition& audition() { return (*rig)->getMouse().audition; }
        void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            rig->press (p, mods);
            rig->release (p);
            rig->paint();
        }

        // The pressure, slide and pan the last audition sent, in that message order before its note-on.
        std::array<int, 3> sentExpression()
        {
            // Auditions reach the MIDI buffer only when a block runs. Each call uses up one block,
            // so it belongs straight after the click whose note is wanted.
            guardedBlock();
            // -1 is no MIDI data value (0..127), so a message that never arrives fails the
            // caller's comparison.
            std::array<int, 3> out {-1, -1, -1};
            std::vector<int> order; // 0 pressure, 1 slide, 2 pan, 3 note-on
            for (const auto meta : processor.getBlockInterfaceMidi())
            {
                const auto m = meta.getMessage();
                // Controller 10 is pan and controller 74 is what MPE uses for slide. They go to
                // slots 2 and 1, while channel pressure fills slot 0 below.
                if (m.isController() && (m.getControllerNumber() == 10 || m.getControllerNumber() == 74))
                {
                    const int slot = m.getControllerNumber() == 10 ? 2 : 1;
                    out[(size_t) slot] = m.getControllerValue();
                    order.push_back (slot);
                }
                else if (m.isChannelPressure())
                {
                    out[0] = m.getChannelPressureValue();
                    order.push_back (0);
                }
                else if (m.isNoteOn())
                    order.push_back (3);
            }
            // The whole list is compared, so a repeated message or a second note-on fails too.
            // Expression has to precede the note-on for the note to start with it. Messages of
            // other kinds, such as note-offs, are not recorded.
            EXPECT_EQ (order, (std::vector<int> {2, 1, 0, 3})) << "pan, slide, pressure, then the note";
            return out;
        }

        // Draws a note on an empty row; returns it as the sequence holds it.
        NoteData draw (double beat, int pitch)
        {
            const int before = rig->sequence.getNoteCount();
            click (rig->at (beat, pitch));
            EXPECT_EQ (rig->sequence.getNoteCount(), before + 1);
            // The pitch must match exactly, but the start may differ by less than a beat, since
            // the roll may place the note beside the clicked beat. The caller gets a copy and does
            // not see later edits.
            for (const auto& n : rig->sequence.getNotes())
                if (n.noteNumber == pitch && std::abs (n.startBeat - beat) < 1.0)
                    return n;
            // ASSERT cannot be used in a function that returns a value, so the failure is recorded
            // and a default note goes back.
            ADD_FAILURE() << "no note drawn";
            return {};
        }
    };
} // namespace

TEST_F (MpeDefaultsRoll, InManualADrawnNoteAndItsAuditionTakeTheCardsValues)
{
    audition().mpeDefaultsMode = 1;
    const std::array<double, 3> manual {0.2, 0.9, 0.35};
    std::copy (manual.begin(), manual.end(), audition().mpeManualDefaults);
    audition().mpeLastEdited[0] = 0.6; // what Auto would use: not taken
    const auto note = draw (2.0, 64);
    // Compared exactly: the note must hold the card's doubles themselves, with no trip through
    // 7-bit MIDI values.
    EXPECT_EQ (flatValues (note), manual);
    EXPECT_EQ (sentExpression(), midiOf (manual));
}

TEST_F (MpeDefaultsRoll, InAutoTheLastPressedNoteGivesItsValuesAndADraggedSlidePointReplacesItsSlide)
{
    ASSERT_EQ (audition().mpeDefaultsMode, 0) << "a new roll starts in Auto";
    const int pressed = rig->addNote (60, 1.0, 4.0);
    // All three curves slope, so the opening value can be told from later ones. The press at beat
    // 2 is a quarter into the note, where a straight line from 0.3 to 0.8 would already read
    // 0.425, yet 0.3 is expected.
    rig->sequence.setPressurePoints (pressed, {pt (0.0, 0.3), pt (1.0, 0.8)});
    rig->sequence.setSlidePoints (pressed, {pt (0.0, 0.7), pt (1.0, 0.1)});
    rig->sequence.setPanPoints (pressed, {pt (0.0, 0.2), pt (1.0, 0.9)});
    auto& v = rig->view();
    // Pixels per beat divided by the zoom is the width of a beat at zoom 1. Were that 25 px, the
    // zoom would become 4. Known spacing keeps the clicks below clear of the note's ends.
    v.zoomX = 100.0f / (v.getPixelsPerBeat() / v.zoomX); // 100 px a beat
    v.scrollX = 0.0f;
    rig->tick();
    rig->paint();

    click (rig->at (2.0, 60));
    EXPECT_EQ (audition().mpeLastEdited[0], 0.3);
    EXPECT_EQ (audition().mpeLastEdited[1], 0.7);
    EXPECT_EQ (audition().mpeLastEdited[2], 0.2);
    EXPECT_EQ (sentExpression(), midiOf ({0.3, 0.7, 0.2})) << "the pressed note sounds with its own opening values";

    // The slide lane under the roll: its first point dragged down.
    auto& panel = (*rig)->getNotePass().expression;
    // The height is set before the panel opens, and the paint after it lays out the tab and lane
    // rectangles read next.
    v.expressionPanelHeight = 200;
    (*rig)->setExprPanelOpen (true);
    rig->paint();
    // The panel numbers its lanes differently from the triples: slide is lane 2 here but index 1
    // in mpeLastEdited.
    click (panel.laneTabRects[2].getCentre());
    ASSERT_EQ (panel.lane, 2);
    const auto lane = panel.laneRect;
    // The note starts at beat 1, so its first slide point, value 0.7 at time 0, is drawn at that
    // beat's x.
    const juce::Point<float> first (v.beatToX (1.0), expressionValueToY (0.7, lane));
    rig->press (first);
    rig->dragTo ({first.x, expressionValueToY (0.45, lane)});
    rig->release ({first.x, expressionValueToY (0.45, lane)});
    rig->paint();
    // The drag works in pixels, so the result is only near 0.45. The value the sequence really
    // stored is what the exact comparisons below use.
    const double dragged = rig->sequence.findNote (pressed)->slidePoints.front().value;
    ASSERT_NEAR (dragged, 0.45, 0.03);
    EXPECT_EQ (audition().mpeLastEdited[1], dragged);
    EXPECT_EQ (audition().mpeLastEdited[0], 0.3) << "the other lanes keep the pressed note's values";
    // Empties out anything the drag sounded, so the last check sees only the audition of the drawn
    // note.
    guardedBlock();

    (*rig)->setExprPanelOpen (false);
    rig->tick();
    rig->paint();
    const auto note = draw (8.0, 67);
    // A mixture: pressure and pan still come from the pressed note, slide from the later drag.
    const std::array<double, 3> expected {0.3, dragged, 0.2};
    EXPECT_EQ (flatValues (note), expected);
    EXPECT_EQ (sentExpression(), midiOf (expected));
}

TEST_F (MpeDefaultsRoll, TheCardShowsAutosValuesDimmedAndManualsToChangeAndStaysInsideASmallRoll)
{
    auto& panels = (*rig)->getPanels();
    audition().mpeLastEdited[1] = 0.125;
    panels.mpeDefaultsOpen = true;
    rig->savePng (rig->paint(), "mpe-defaults-auto.png");
    const auto& zones = (*rig)->getHitZones();
    // Keeps a reference to the roll's hit zones, so each call reads the latest painted frame.
    // After a change, paint before asking for a control's rectangle.
    const auto rect = [&zones] (int c) { return toolmodals::controlRect (zones, toolmodals::mpeDefaultsIndex, c); };
    const auto card = rect (toolmodals::body);
    ASSERT_FALSE (card.isEmpty());
    EXPECT_GE (card.getWidth(), 340.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (rect (toolmodals::mpeSliderFirst + i).isEmpty()) << "Auto's sliders take nothing";
    // 12.5 rounds up to 13, and both ends of the range print without decimals.
    EXPECT_EQ (toolmodals::mpeValueText (0.125), "13%");
    EXPECT_EQ (toolmodals::mpeValueText (1.0), "100%");
    EXPECT_EQ (toolmodals::mpeValueText (0.0), "0%");

    click (rect (toolmodals::manualButton).getCentre());
    ASSERT_EQ (audition().mpeDefaultsMode, 1);
    rig->savePng (rig->paint(), "mpe-defaults-manual.png");
    const std::array<double, 3> start {audition().mpeManualDefaults[0], audition().mpeManualDefaults[1], audition().mpeManualDefaults[2]};
    // The 0.125 written to Auto's slide above must not show up here: Manual still starts with
    // slide at 0.5.
    EXPECT_EQ (start, (std::array<double, 3> {1.0, 0.5, 0.5})) << "Manual shows its own values, not Auto's";
    // Dragged past either end the value pins at 0 or 1.
    const auto pan = rect (toolmodals::mpeSliderFirst + 2);
    ASSERT_FALSE (pan.isEmpty());
    rig->press (pan.getCentre());
    rig->dragTo ({pan.getRight() + 100.0f, pan.getCentreY()});
    EXPECT_DOUBLE_EQ (audition().mpeManualDefaults[2], 1.0);
    // One press carries on from the right end to the left. The pointer is also 50 px above the
    // slider now, so only the horizontal position may count.
    rig->dragTo ({pan.getX() - 100.0f, pan.getCentreY() - 50.0f});
    EXPECT_DOUBLE_EQ (audition().mpeManualDefaults[2], 0.0);
    rig->release ({pan.getX() - 100.0f, pan.getCentreY() - 50.0f});
    // The release fell outside the slider and must not count as a click that closes the card.
    EXPECT_TRUE (panels.mpeDefaultsOpen);
    rig->paint();
    click (rect (toolmodals::closeButton).getCentre());
    EXPECT_FALSE (panels.mpeDefaultsOpen);

    // A card at least 340 px wide cannot fit a 300 px roll, so its top-left corner is held 4 px
    // from the roll's corner and the right side runs over. The roll has its own hit zones, hence
    // the direct controlRect call.
    rollrig::RollRig small (300, 260, &processor);
    small->getPanels().mpeDefaultsOpen = true;
    small.savePng (small.paint(), "mpe-defaults-small-roll.png");
    const auto smallCard = toolmodals::controlRect (small->getHitZones(), toolmodals::mpeDefaultsIndex, toolmodals::body);
    EXPECT_FLOAT_EQ (smallCard.getX(), 4.0f);
    EXPECT_FLOAT_EQ (smallCard.getY(), 4.0f);
    EXPECT_GE (smallCard.getWidth(), 340.0f);
}
