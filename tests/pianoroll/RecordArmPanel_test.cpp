// The record-arm chip and its popup: the lines it lists, the lanes it adds and arms, and where its
// presses go, painted and pressed on the roll rig with a record-armed processor.

#include "pianoroll/RollRig.h"
#include "model/MusicHelpers.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/panels/RecordArmPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/expression/ExpressionRecord.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Fills in the three fields the line list is tested on and leaves the rest of the lane at its
    // defaults.
    CCAutomationLane lane (int id, int cc, const char* name = "")
    {
        CCAutomationLane l;
        l.id = id;
        l.ccNumber = cc;
        l.name = name;
        return l;
    }

    // Joins each label with its detail, if it has one, so a whole list can be compared in a single
    // check.
    juce::StringArray labels (const std::vector<recarm::Line>& lines)
    {
        juce::StringArray out;
        for (const auto& l : lines)
            out.add (l.label + (l.detail.isNotEmpty() ? " | " + l.detail : juce::String()));
        return out;
    }

    // A roll on a processor that is already armed for recording. The processor is declared before
    // the roll and is therefore destroyed after it, since the roll holds a pointer to it.
    struct ArmedRoll : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        std::unique_ptr<rollrig::RollRig> holder;
        rollrig::RollRig* rig = nullptr;
        RollPanels* panels = nullptr;

        void SetUp() override
        {
            // Arming comes before the paint at the end of SetUp, because painting is what lays out
            // the chip. Tests can then read its rectangle straight away.
            processor.getTriggerBlock().record.armed = true;
            holder = std::make_unique<rollrig::RollRig> (1000, 700, &processor);
            rig = holder.get();
            panels = &(*rig)->getPanels();
            rig->paint();
        }
        // Paints after the release so that the chip, popup and row rectangles match the new state
        // before the next press.
        void click (juce::Point<float> p, bool right = false)
        {
            rig->press (p, right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
            rig->release (p);
            rig->paint();
        }
        // Returns a pointer into the rows, which painting rebuilds, so look a row up again after
        // each click. In these tests kind 0 is the notes switch, 1 an expression stream, 2 an
        // existing lane and 4 a chip that adds one.
        const RollPanels::RecordArmRow* row (int kind, int value) const
        {
            for (const auto& r : panels->recordArm.rows)
                if (r.kind == kind && r.value == value)
                    return &r;
            return nullptr;
        }
    };
} // namespace

TEST (RecordArmLines, TheListFollowsTheOutputTheNotesSwitchAndTheLanes)
{
    std::vector<CCAutomationLane> none, params {lane (3, -1001, "Cutoff"), lane (4, -1002)};
    recarm::Inputs in;
    // Two streams are armed and two are not, yet all four are listed below: arming does not decide
    // which lines appear.
    in.laneArm = {false, true, true, false};
    in.lanes = &none;
    EXPECT_EQ (labels (recarm::buildLines (in)),
               juce::StringArray ({"Notes | MPE", "Pitch bend", "Pressure", "Slide (CC74)", "Pan (CC10)", "CC LANES", "No CC lanes yet"}));
    // Without MPE output the four stream lines go and the notes line names the pitch wheel
    // instead.
    in.mpeOutput = false;
    EXPECT_EQ (labels (recarm::buildLines (in)), juce::StringArray ({"Notes | Pitch wheel", "CC LANES", "No CC lanes yet"}));
    in.mpeOutput = true;
    // With notes not recorded, the stream lines go as well, even though the output is MPE again. A
    // parameter lane without a name is listed as "Parameter".
    in.recordNotes = false;
    in.lanes = &params;
    EXPECT_EQ (labels (recarm::buildLines (in)),
               juce::StringArray ({"Notes | overdub - no notes", "CC LANES", "Cutoff | not recordable - map it to a CC",
                                   "Parameter | not recordable - map it to a CC"}));
    for (const auto& l : recarm::buildLines (in))
        if (l.kind == 3)
        {
            EXPECT_FALSE (l.clickable);
        }

    // One lane for each of the six suggested controllers, so nothing is left to suggest.
    std::vector<CCAutomationLane> all {lane (1, 1), lane (2, -1), lane (3, -2), lane (4, 11), lane (5, 2), lane (6, 64)};
    EXPECT_TRUE (recarm::suggestions (all).empty());
    // The end of the range is exclusive, so this removes the lanes for -1, -2 and 11. Those three
    // are then suggested again, with Pitch Bend first and Expression last.
    all.erase (all.begin() + 1, all.begin() + 4);
    const auto left = recarm::suggestions (all);
    ASSERT_EQ (left.size(), 3u);
    EXPECT_STREQ (left[0].name, "Pitch Bend");
    EXPECT_STREQ (left[2].name, "Expression");
}

TEST_F (ArmedRoll, AddingALaneWithThePanelClosedOpensItOnThatLaneArmed)
{
    ASSERT_FALSE (panels->recordArm.chip.isEmpty()) << "the chip shows while recording is armed";
    click (panels->recordArm.chip.getCentre());
    ASSERT_TRUE (panels->recordArmOpen);
    rig->savePng (rig->paint(), "rec-arm-popup.png");
    ASSERT_FALSE (panels->recordArm.popup.isEmpty());
    auto& state = (*rig)->getState();
    // Closed on purpose, so the later check shows that adding a lane opens the panel.
    state.expressionPanelOpen = false;
    const auto* add = row (4, 1);
    ASSERT_NE (add, nullptr);
    click (add->rect.getCentre());
    const auto lanes = rig->sequence.getCCLanes();
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes[0].ccNumber, 1);
    EXPECT_EQ (juce::String (lanes[0].name), getCCName (1));
    // Armed flags are kept by lane id, not by controller number.
    EXPECT_TRUE (state.ccLanesArmed[lanes[0].id]);
    EXPECT_TRUE (state.expressionPanelOpen);
    const auto& expression = (*rig)->getNotePass().expression;
    EXPECT_EQ (expression.lane, 4);
    EXPECT_EQ (expression.ccLaneId, lanes[0].id);
    EXPECT_EQ (row (4, 1), nullptr) << "the controller is no longer suggested";
    ASSERT_NE (row (2, lanes[0].id), nullptr);
    // A press on an existing lane's row switches its arming off again and leaves the popup open.
    click (row (2, lanes[0].id)->rect.getCentre());
    EXPECT_FALSE (state.ccLanesArmed[lanes[0].id]);
    EXPECT_TRUE (panels->recordArmOpen);
}

TEST_F (ArmedRoll, AStreamSwitchWithoutAProcessorChangesOnlyTheRoll)
{
    click (panels->recordArm.chip.getCentre());
    const auto* pressure = row (1, 1);
    ASSERT_NE (pressure, nullptr);
    // A reference to the roll's own flags, so the checks below see each press take effect.
    auto& arm = (*rig)->getNotePass().expression.laneRecordArm;
    auto& record = processor.getTriggerBlock().record;
    // Both sides start on, so a press that switches the roll's flag off would show up in the
    // processor too if it got through.
    record.recordPressure = true;
    arm[1] = true;
    // The real roll's panels, state and sequence, with a null processor as the last member.
    recarm::Environment none {*panels, (*rig)->getState(), arm, rig->sequence, (*rig)->getModel().localCcLanes, nullptr};
    EXPECT_TRUE (recarm::press (pressure->rect.getCentre(), false, none));
    EXPECT_FALSE (arm[1]);
    EXPECT_TRUE (record.recordPressure.load()) << "nothing reaches a processor that is not there";
    // The two flags differ here: off in the roll, on in the processor. After the press both are
    // on, so the processor is given the roll's new value rather than having its own flipped.
    // Nothing has painted since the row was looked up, so its pointer still holds.
    click (pressure->rect.getCentre());
    EXPECT_TRUE (arm[1]);
    EXPECT_TRUE (record.recordPressure.load());
    click (row (1, 1)->rect.getCentre());
    EXPECT_FALSE (arm[1]);
    EXPECT_FALSE (record.recordPressure.load()) << "mirrored once a processor is there";
    click (row (0, 0)->rect.getCentre());
    EXPECT_FALSE ((*rig)->getState().recordNotes);
    EXPECT_FALSE (record.recordNotes.load());
}

TEST_F (ArmedRoll, TheChipTogglesTheRightButtonOpensMidiSettingsAndOutsidePressesGoOn)
{
    click (panels->recordArm.chip.getCentre());
    ASSERT_TRUE (panels->recordArmOpen);
    click (panels->recordArm.chip.getCentre(), true);
    EXPECT_TRUE (panels->midiSettingsOpen);
    EXPECT_TRUE (panels->recordArmOpen) << "the popup stays as it was";
    // Closed through its flag and painted away, so the settings no longer take the presses meant
    // for the popup.
    panels->midiSettingsOpen = false;
    rig->paint();

    const auto popup = panels->recordArm.popup;
    click (popup.getBottomLeft().translated (10.0f, -4.0f)); // on the hint line: no row
    EXPECT_EQ ((*rig)->getMouse().gestures.lastTaker, 7);
    EXPECT_TRUE (panels->recordArmOpen);
    // Left of the popup and below its bottom edge, so the press has to pass on to another taker.
    const juce::Point<float> outside (popup.getX() - 60.0f, popup.getBottom() + 40.0f);
    click (outside);
    EXPECT_NE ((*rig)->getMouse().gestures.lastTaker, 7);
    EXPECT_TRUE (panels->recordArmOpen) << "an outside press leaves the popup open";
    click (panels->recordArm.chip.getCentre());
    EXPECT_FALSE (panels->recordArmOpen);
}

// A modal over the roll shadows the card: the press on it is the modal's, and the popup stays shut.
TEST_F (ArmedRoll, AnOpenModalTakesAPressOnTheCard)
{
    // The member pointer lets one loop open each modal by its own flag; row is the number of the
    // taker expected to receive the press.
    struct Case
    {
        const char* name;
        bool RollPanels::*flag;
        int row;
    };
    for (const auto& c : {Case {"playback settings", &RollPanels::playbackSettingsOpen, 15}, Case {"mpe defaults", &RollPanels::mpeDefaultsOpen, 16},
                          Case {"midi settings", &RollPanels::midiSettingsOpen, 16}, Case {"preferences", &RollPanels::preferencesOpen, 17},
                          Case {"camera", &RollPanels::cameraSettingsOpen, 18}})
    {
        SCOPED_TRACE (c.name);
        panels->*c.flag = true;
        // Painted with the modal open, so the card's rectangle is current and the press really
        // lands on it.
        rig->paint();
        const auto card = panels->recArmCard;
        ASSERT_FALSE (card.isEmpty());
        ASSERT_EQ (panels->recordArm.chip, card) << "the card is the chip its presses test";
        click (card.getCentre());
        EXPECT_EQ ((*rig)->getMouse().gestures.lastTaker, c.row);
        EXPECT_FALSE (panels->recordArmOpen);
        // Closed again so that each case has a single modal open, and the press after the loop
        // meets none.
        panels->*c.flag = false;
        rig->paint();
    }
    click (panels->recArmCard.getCentre());
    EXPECT_TRUE (panels->recordArmOpen) << "with no modal the card opens its popup";
    EXPECT_TRUE (panels->ccLanesPanelOpen);
    // The panel's older fields are kept equal to the record-arm ones, so code that reads either
    // finds the same area.
    EXPECT_EQ (panels->ccLanesPanel, panels->recordArm.popup);
    // Disarming alone does not clear the hit areas; the paint that follows empties the rectangles
    // and both row lists.
    processor.getTriggerBlock().record.armed = false;
    rig->paint();
    EXPECT_TRUE (panels->recArmCard.isEmpty() && panels->recordArm.chip.isEmpty() && panels->recordArm.popup.isEmpty());
    EXPECT_TRUE (panels->recordArm.rows.empty() && panels->ccLanesRows.empty()) << "nothing of it is hit while not armed";
}

TEST_F (ArmedRoll, ChipsAddLanesNamedFromTheControllerTableAndFullSketchesOfferNone)
{
    click (panels->recordArm.chip.getCentre());
    ASSERT_TRUE (panels->recordArmOpen);
    // The height with six chips and no lanes. At the end six lane rows stand where one line stood,
    // adding 5 x 20 = 100, while the heading and three chip rows take away 15 + 60 = 75, so the
    // popup ends up 25 taller.
    const float fullHeight = panels->recordArm.popup.getHeight();
    struct Add
    {
        int controller;
        const char* name;
    };
    const Add adds[] = {{1, "Modulation Wheel"}, {64, "Sustain Pedal"}, {-1, "Pitch Bend"}, {-2, "Aftertouch"}};
    for (const auto& a : adds)
    {
        SCOPED_TRACE (a.name);
        const auto* chip = row (4, a.controller);
        ASSERT_NE (chip, nullptr);
        click (chip->rect.getCentre());
        const auto lanes = rig->sequence.getCCLanes();
        // The newest lane is the last in the list, which is why the checks below read back().
        ASSERT_FALSE (lanes.empty());
        EXPECT_EQ (lanes.back().ccNumber, a.controller);
        EXPECT_EQ (juce::String (lanes.back().name), a.name);
        EXPECT_TRUE ((*rig)->getState().ccLanesArmed[lanes.back().id]);
        EXPECT_EQ (row (4, a.controller), nullptr) << "the chip is gone";
        EXPECT_EQ ((*rig)->getNotePass().expression.ccLaneId, lanes.back().id) << "the new lane is the one shown below";
    }

    // Expression (11) and Breath (2) are left: one row of two chips.
    std::vector<juce::Rectangle<float>> chips;
    for (const auto& r : panels->recordArm.rows)
        if (r.kind == 4)
            chips.push_back (r.rect);
    ASSERT_EQ (chips.size(), 2u);
    EXPECT_FLOAT_EQ (chips[0].getY(), chips[1].getY());
    // Each click repaints and moves the remaining chips, so the row is looked up afresh by
    // controller.
    for (int c : {11, 2})
        click (row (4, c)->rect.getCentre());
    rig->savePng (rig->paint(), "rec-arm-all-lanes.png");
    EXPECT_TRUE (std::none_of (panels->recordArm.rows.begin(), panels->recordArm.rows.end(), [] (const auto& r) { return r.kind == 4; }));
    // Six lane rows replace "No CC lanes yet" (five rows more); the heading and three chip rows go.
    EXPECT_FLOAT_EQ (panels->recordArm.popup.getHeight(), fullHeight + 5.0f * 20.0f - (15.0f + 3.0f * 20.0f));
}

TEST_F (ArmedRoll, ThreeSuggestionsLayOutAsTwoChipsAndOne)
{
    // Lanes for these three controllers leave three of the six suggestions, an odd number for a
    // layout of two chips to a row.
    for (int c : {1, -1, -2})
        rig->sequence.addCCLane (c, "lane", -1);
    // The lanes were added to the sequence behind the roll, so it gets a tick before the popup
    // opens.
    rig->tick();
    click (panels->recordArm.chip.getCentre());
    rig->savePng (rig->paint(), "rec-arm-three-chips.png");
    std::vector<juce::Rectangle<float>> chips;
    for (const auto& r : panels->recordArm.rows)
        if (r.kind == 4)
            chips.push_back (r.rect);
    ASSERT_EQ (chips.size(), 3u);
    EXPECT_FLOAT_EQ (chips[0].getY(), chips[1].getY());
    EXPECT_LT (chips[0].getRight(), chips[1].getX());
    EXPECT_FLOAT_EQ (chips[2].getX(), chips[0].getX());
    // The third chip wraps to the left column, one 20-pixel row further down.
    EXPECT_FLOAT_EQ (chips[2].getY(), chips[0].getY() + 20.0f);
    const auto popup = panels->recordArm.popup;
    EXPECT_TRUE (popup.contains (chips[2]));
}

TEST (RecordArmPanelPlace, ANarrowRollNeverPutsThePanelLeftOfTheGrid)
{
    // Declared outside the loop, so it outlives each roll built on it.
    QuillotoneAudioProcessor processor;
    processor.getTriggerBlock().record.armed = true;
    struct Case
    {
        int width;
        bool hungFromTheChip; // room for the panel left of the chip's right edge
    };
    // At 1000 pixels the popup lines up with the chip's right edge. At 330 and 280 that would
    // carry it over the key column, so it is placed 4 pixels inside the grid's left edge instead.
    for (const auto& [width, hung] : {Case {1000, true}, Case {330, false}, Case {280, false}})
    {
        SCOPED_TRACE (width);
        rollrig::RollRig rig (width, 500, &processor);
        auto& panels = rig->getPanels();
        rig.paint();
        ASSERT_FALSE (panels.recordArm.chip.isEmpty());
        rig.press (panels.recordArm.chip.getCentre());
        rig.release (panels.recordArm.chip.getCentre());
        rig.paint();
        const auto popup = panels.recordArm.popup;
        ASSERT_FALSE (popup.isEmpty());
        const float gridLeft = (float) rig.view().keyColumnWidth;
        if (hung)
            EXPECT_FLOAT_EQ (popup.getRight(), panels.recordArm.chip.getRight());
        else
            EXPECT_FLOAT_EQ (popup.getX(), gridLeft + 4.0f);
        // The vertical place is the same in both cases, 6 pixels below the chip.
        EXPECT_FLOAT_EQ (popup.getY(), panels.recordArm.chip.getBottom() + 6.0f);
    }
}

namespace
{
    // The processor's own audio block under a roll editing its live sketch, as in the program.
    struct ArmedLaneRecording : testenv::ProcessorBlockTest
    {
        // Belongs to the derived fixture, so it is destroyed before the base's processor that it
        // points to.
        std::unique_ptr<rollrig::RollRig> rig;
        void SetUp() override
        {
            // The base goes first, because the roll built below needs the processor it sets up.
            ProcessorBlockTest::SetUp();
            processor.getTriggerBlock().record.armed = true;
            // The roll edits the processor's live sequence, so a lane added in the popup is one
            // the audio block can record into.
            rig = std::make_unique<rollrig::RollRig> (1000, 700, &processor, processor.getLiveSequence());
            rig->paint();
        }
        void click (juce::Point<float> p)
        {
            rig->press (p);
            rig->release (p);
            rig->paint();
        }
    };
} // namespace

TEST_F (ArmedLaneRecording, ALaneAddedFromAChipRecordsTheControllerPlayedIntoIt)
{
    auto& panels = (*rig)->getPanels();
    click (panels.recordArm.chip.getCentre());
    const RollPanels::RecordArmRow* mod = nullptr;
    for (const auto& r : panels.recordArm.rows)
        if (r.kind == 4 && r.value == 1)
            mod = &r;
    ASSERT_NE (mod, nullptr);
    click (mod->rect.getCentre());
    const auto lanes = processor.getLiveSequence().getCCLanes();
    ASSERT_EQ (lanes.size(), 1u);
    const int laneId = lanes[0].id;

    // Passes the roll's armed lanes on to the processor's recorder. Until this runs, the new lane
    // exists in the sequence but the audio block does not know to record it.
    expression::handRecordFlags (**rig, processor); // the editor's tick
    const auto recording = processor.getTriggerBlock().recorder.getCcRecordLanes();
    ASSERT_EQ (recording.size(), 1u);
    EXPECT_EQ (recording[0].source, 1);
    EXPECT_EQ (recording[0].laneId, laneId);

    processor.setInternalPosition (0.0);
    processor.startInternalTransport();
    midi.clear();
    // An empty block runs first, so the controller arrives in the second block and its position
    // has to count the first one.
    guardedBlock();
    // Sent on the lane's own channel, as controller 1 with value 96, 200 samples into the block.
    midi.addEvent (juce::MidiMessage::controllerEvent (lanes[0].channel, 1, 96), 200);
    guardedBlock();
    midi.clear();
    // Recording a controller must not allocate memory inside the audio callback.
    EXPECT_EQ (allocations, 0);
    // The take opens with the controller's value at its start, then what was played, where it was.
    std::vector<RecordedEvent> events;
    // Takes events off the queue until it reports that none is left.
    for (RecordedEvent e; processor.popRecordedCc (e);)
        events.push_back (e);
    ASSERT_FALSE (events.empty());
    for (const auto& e : events)
        EXPECT_EQ (e.source, 1);
    const auto& played = events.back();
    EXPECT_EQ (played.channel, lanes[0].channel);
    EXPECT_NEAR (played.value, 96.0 / 127.0, 1e-9);
    // Samples since the start, turned into seconds and then beats. With blocks of 512 at 48000 Hz
    // and 120 BPM, for example, (512 + 200) / 48000 x 2 is about 0.0297 beat.
    EXPECT_NEAR (played.beat, (blockSize + 200) / rate * processor.getTempoBpm() / 60.0, 1e-9);
}
