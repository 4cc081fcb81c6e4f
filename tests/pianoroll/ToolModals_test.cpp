// The Set Pitch, Playback Settings and Tuning Snap cards: painted on the roll rig, pressed there,
// and their presses run against the recorded controls with counting hooks.

#include "pianoroll/RollRig.h"
#include "pianoroll/panels/MenuPanels.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/panels/ToolModals.h"
#include "pianoroll/tuning/TuningSnapPanel.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // AppSettings is one shared instance, so the fixture notes the two settings before a test
    // changes them and puts them back afterwards. The order of the members matters: panels refers
    // into the roll, so rig has to be declared before it.
    struct ToolModalRoll : ::testing::Test
    {
        AppSettings& settings = AppSettings::instance();
        bool auditionBefore = settings.auditionWhilePlaying;
        int rootBefore = settings.jiRootSource;
        rollrig::RollRig rig {1000, 700};
        RollPanels& panels = rig->getPanels();

        ~ToolModalRoll() override
        {
            settings.auditionWhilePlaying = auditionBefore;
            settings.jiRootSource = rootBefore;
            // Writes the restored values out as well, so that a later load does not bring back
            // what a test's presses left.
            settings.save();
        }
        // Reads the zones recorded by painting, so a card has to be painted after its flag is set
        // and before its controls are looked up. A card that is closed at the last paint gives an
        // empty rectangle.
        juce::Rectangle<float> rect (int modal, int control) { return toolmodals::controlRect (rig->getHitZones(), modal, control); }
        void click (juce::Point<float> p)
        {
            // The press and release are followed by a paint, so the next rect() call already sees
            // what the press opened, closed or switched.
            rig.press (p);
            rig.release (p);
            rig.paint();
        }
    };
} // namespace

TEST_F (ToolModalRoll, EachCardTakesEveryPressAndAnOutsidePressCloses)
{
    // Notes on every row the grid shows, so any press outside a card lies over one.
    for (int pitch = 30; pitch <= 100; ++pitch)
        rig.addNote (pitch, 0.0, 64.0);
    // The whole list is compared after each outside press, so a note that was added, moved or
    // deleted would show.
    const auto notes = rig.sequence.getNotes();
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop open and read each card's own flag through
        // panels.*c.flag.
        bool RollPanels::*flag;
        // modal picks the card's zones, and row is the number lastTaker must hold after a press.
        // The first three cards share row 15, so the row alone does not tell them apart.
        int modal, row;
    };
    for (const auto& c : {Case {"set pitch", &RollPanels::setPitchOpen, toolmodals::setPitchIndex, 15},
                          Case {"playback settings", &RollPanels::playbackSettingsOpen, toolmodals::playbackIndex, 15},
                          Case {"tuning snap", &RollPanels::tuningPanelOpen, toolmodals::tuningIndex, 15},
                          Case {"mpe defaults", &RollPanels::mpeDefaultsOpen, toolmodals::mpeDefaultsIndex, 16},
                          Case {"midi settings", &RollPanels::midiSettingsOpen, midirecord::panelIndex, 16},
                          Case {"preferences", &RollPanels::preferencesOpen, menupanels::preferencesIndex, 17},
                          Case {"camera", &RollPanels::cameraSettingsOpen, menupanels::cameraIndex, 18}})
    {
        SCOPED_TRACE (c.name);
        panels.*c.flag = true;
        const auto image = rig.paint();
        rig.savePng (image, (juce::String (c.name).replace (" ", "-") + ".png").toRawUTF8());
        const auto body = rect (c.modal, toolmodals::body);
        // The points pressed below are worked out from this rectangle; an empty one would put them
        // anywhere.
        ASSERT_FALSE (body.isEmpty());
        // Inside on nothing (the title line's right end, left of the close button).
        click ({body.getRight() - 60.0f, body.getY() + 8.0f});
        EXPECT_TRUE (panels.*c.flag);
        EXPECT_EQ (rig->getMouse().gestures.lastTaker, c.row);
        // Over a note behind the dimmed roll, outside the card: it closes, the notes untouched.
        const auto area = rig.view().getNoteArea();
        const juce::Rectangle<float> grid (area[0], area[1], area[2], area[3]);
        // Takes a point 20 px under the card if that is still on the grid, otherwise one 20 px in
        // from the grid's left edge at the card's middle height. With a grid ending at 600, a card
        // ending at 500 gives y = 520, while one ending at 590 needs the point at the left.
        const juce::Point<float> outside = body.getBottom() + 20.0f < grid.getBottom() ? juce::Point<float> (body.getCentreX(), body.getBottom() + 20.0f)
                                                                                       : juce::Point<float> (grid.getX() + 20.0f, body.getCentreY());
        ASSERT_FALSE (body.contains (outside));
        ASSERT_TRUE (grid.contains (outside)) << "the press lies over the notes";
        click (outside);
        EXPECT_FALSE (panels.*c.flag);
        EXPECT_EQ (rig.sequence.getNotes(), notes);
        EXPECT_TRUE (rig->getState().selection.empty()) << "nothing behind the card was selected";
        // The closing press counts as taken by the card's row as well; it is not handed on to the
        // grid after the card has gone.
        EXPECT_EQ (rig->getMouse().gestures.lastTaker, c.row);
        EXPECT_TRUE (rect (c.modal, toolmodals::body).isEmpty()) << "a closed card has nothing to hit";
    }
}

TEST_F (ToolModalRoll, SetPitchTabsAndPlaybackSwitch)
{
    panels.setPitchOpen = true;
    // Setting the flag records no zones; the tab's rectangle can be read after this paint.
    rig.paint();
    click (rect (toolmodals::setPitchIndex, toolmodals::frequencyTab).getCentre());
    // Mode 1 is the frequency tab and 0 the note tab. Going there and back leaves the card open,
    // and Cancel is what closes it.
    EXPECT_EQ (panels.setPitchMode, 1);
    click (rect (toolmodals::setPitchIndex, toolmodals::noteTab).getCentre());
    EXPECT_EQ (panels.setPitchMode, 0);
    EXPECT_TRUE (panels.setPitchOpen);
    click (rect (toolmodals::setPitchIndex, toolmodals::cancelButton).getCentre());
    EXPECT_FALSE (panels.setPitchOpen);

    panels.playbackSettingsOpen = true;
    rig.paint();
    // A press on the card away from its buttons (here its title) is swallowed.
    click (rect (toolmodals::playbackIndex, toolmodals::body).getTopLeft() + juce::Point<float> (40.0f, 30.0f));
    EXPECT_TRUE (panels.playbackSettingsOpen);
    click (rect (toolmodals::playbackIndex, toolmodals::applyButton).getCentre());
    EXPECT_FALSE (panels.playbackSettingsOpen);
}

TEST_F (ToolModalRoll, TuningSnapSwitchAndPresets)
{
    panels.tuningPanelOpen = true;
    rig.paint();
    int loads = 0, hints = 0, divisions = 0, customs = 0, lastDivision = 0;
    auto& state = rig->getState();
    state.tuningSnapOn = true;
    // The first presses go straight to tuningsnap::press with these counting hooks instead of the
    // roll's own. state, panels and settings are the real ones, so the snap switch and the root
    // source really change, while a chip just raises a counter.
    tuningsnap::Environment env {state, panels, settings};
    env.loadSelectedTuning = [&] { ++loads; };
    env.updateOldTuningHint = [&] { ++hints; };
    env.setPitchDivision = [&] (int d) { ++divisions; lastDivision = d; };
    env.openCustomPitchDivision = [&] { ++customs; };
    const auto& zones = rig->getHitZones();
    // The id tells apart controls that share one number, as the division chips do: 19 is the chip
    // for 19 steps, and -1 finds the chip that asks for a custom division. The centre is looked up
    // afresh at each call.
    const auto at = [&] (int control, int id = -1) { return tuningsnap::controlRect (zones, control, id).getCentre(); };

    // Snapping was set on above, so this first press switches it off. The hint is updated, but a
    // tuning is loaded only by the press that switches it on again.
    tuningsnap::press (zones, at (tuningsnap::snapCard), env);
    EXPECT_FALSE (state.tuningSnapOn);
    EXPECT_EQ (loads, 0) << "switching off loads nothing";
    EXPECT_EQ (hints, 1);
    tuningsnap::press (zones, at (tuningsnap::snapCard), env);
    EXPECT_TRUE (state.tuningSnapOn);
    EXPECT_EQ (loads, 1);

    tuningsnap::press (zones, at (tuningsnap::edoChip, 19), env);
    EXPECT_EQ (divisions, 1);
    EXPECT_EQ (lastDivision, 19);
    tuningsnap::press (zones, at (tuningsnap::edoChip, -1), env);
    EXPECT_EQ (customs, 1) << "the ninth chip asks for the division";

    tuningsnap::press (zones, at (tuningsnap::scaleKeyButton), env);
    // The two root buttons write 1 and 0 into the shared settings; the fixture puts the earlier
    // value back.
    EXPECT_EQ (settings.jiRootSource, 1);
    tuningsnap::press (zones, at (tuningsnap::bassAutoButton), env);
    EXPECT_EQ (settings.jiRootSource, 0);

    // Through the roll: IMPORT asks for a Scala file (answered "cancelled" here), the grid really
    // switches to 19 and CLOSE closes.
    juce::StringArray asked;
    // The hook notes the title and the filter and answers at once, so no file dialog opens. An
    // empty answer must leave the card open.
    rig->getHooks().chooseFile = [&] (const FileChooserRequest& r, FileChooserCallback done)
    {
        asked.add (r.title + " | " + r.filter);
        done ({});
    };
    click (at (tuningsnap::importButton));
    EXPECT_EQ (asked.joinIntoString (";"), "Import a Scala scale (.scl) or keyboard map (.kbm) | *.scl;*.kbm");
    EXPECT_TRUE (panels.tuningPanelOpen);
    click (at (tuningsnap::edoChip, 19));
    EXPECT_EQ (rig.view().edoDivisions, 19);
    click (at (tuningsnap::closeButton));
    EXPECT_FALSE (panels.tuningPanelOpen);
}

TEST_F (ToolModalRoll, MpeDefaultsSlidersTakePressesOnlyInManualMode)
{
    auto& audition = rig->getMouse().audition;
    // Mode 1 is Manual. The card is painted in this mode first because that is when the sliders
    // have rectangles; the one read below is kept and pressed again in Auto, where the slider
    // itself is gone.
    audition.mpeDefaultsMode = 1;
    audition.mpeManualDefaults[1] = 0.5;
    panels.mpeDefaultsOpen = true;
    rig.paint();
    const auto slide = rect (toolmodals::mpeDefaultsIndex, toolmodals::mpeSliderFirst + 1);
    ASSERT_FALSE (slide.isEmpty());
    rig.savePng (rig.paint(), "mpe-defaults.png");

    // Auto: the sliders are not there; the press on the track falls to the body and changes nothing.
    click (rect (toolmodals::mpeDefaultsIndex, toolmodals::autoButton).getCentre());
    ASSERT_EQ (audition.mpeDefaultsMode, 0);
    // A quarter of the way along the track, so in Manual the same press must give about 0.25.
    const juce::Point<float> onTrack (slide.getX() + 0.25f * slide.getWidth(), slide.getCentreY());
    click (onTrack);
    EXPECT_DOUBLE_EQ (audition.mpeManualDefaults[1], 0.5);
    EXPECT_TRUE (panels.mpeDefaultsOpen);

    // Manual: the press sets the value from x and the drag carries it on.
    click (rect (toolmodals::mpeDefaultsIndex, toolmodals::manualButton).getCentre());
    ASSERT_EQ (audition.mpeDefaultsMode, 1);
    rig.press (onTrack);
    EXPECT_NEAR (audition.mpeManualDefaults[1], 0.25, 0.02);
    // The pointer ends 30 px below the slider's middle: once the slider is held, the drag goes by
    // x alone and gives 0.75.
    rig.dragTo ({slide.getX() + 0.75f * slide.getWidth(), slide.getCentreY() + 30.0f});
    EXPECT_NEAR (audition.mpeManualDefaults[1], 0.75, 0.02);
    rig.release ({slide.getX() + 0.75f * slide.getWidth(), slide.getCentreY() + 30.0f});
    rig.paint();
    click ({4.0f, 4.0f});
    EXPECT_FALSE (panels.mpeDefaultsOpen) << "a press outside closes it";
}

// A slider spans its left edge and stops short of its right one: a press on the left edge gives 0,
// one exactly on the right edge misses every slider and leaves the values alone.
TEST_F (ToolModalRoll, AnMpeDefaultsSliderTakesItsLeftEdgeAndMissesItsRightEdge)
{
    auto& audition = rig->getMouse().audition;
    // A reference, so it follows the gesture: -1 while no slider is held, otherwise the held
    // slider's index from 0 to 2.
    const int& dragged = rig->getMouse().gestures.later.mpeDefaultsSlider;
    audition.mpeDefaultsMode = 1;
    panels.mpeDefaultsOpen = true;
    rig.paint();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto r = rect (toolmodals::mpeDefaultsIndex, toolmodals::mpeSliderFirst + i);
        ASSERT_FALSE (r.isEmpty());
        // All three go back to 0.5 in each round. The slider before this one was left at 0 by its
        // left edge, which would upset the comparison below.
        for (int k = 0; k < 3; ++k)
            audition.mpeManualDefaults[k] = 0.5;
        // A JUCE rectangle contains its left edge but not its right one. x = getRight() is
        // therefore already a miss, while x = getX() is a hit at distance 0 and gives the value 0.
        const juce::Point<float> rightEdge (r.getRight(), r.getCentreY()), leftEdge (r.getX(), r.getCentreY());
        rig.press (rightEdge);
        EXPECT_EQ (dragged, -1);
        rig.release (rightEdge);
        rig.paint();
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ (audition.mpeManualDefaults[k], 0.5) << "slider " << k;
        // The card has to be open still, since the left-edge press that follows needs its slider;
        // a press outside the card would have closed it.
        ASSERT_TRUE (panels.mpeDefaultsOpen) << "the press fell on the card's body";
        rig.press (leftEdge);
        // Read between press and release, while the slider is held.
        EXPECT_EQ (dragged, i);
        rig.release (leftEdge);
        rig.paint();
        EXPECT_DOUBLE_EQ (audition.mpeManualDefaults[i], 0.0);
    }
}
