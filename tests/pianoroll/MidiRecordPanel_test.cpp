/*
 * Drives the roll's pop-up panels through simulated input and checks the panel flags, the
 * settings, the settings file and the processor. A paint records each control's rectangle as a hit
 * zone; tests look the zone up, press, drag or release there, and paint again before relying on a
 * changed layout. The application settings are one shared instance, so the two fixtures that edit
 * them store the old values on construction and put them back on destruction. Pure helpers for
 * geometry, text and status are called directly, without a roll.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/panels/MenuPanels.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "pianoroll/expression/ExpressionRecord.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Opens the recording panel on a roll that has no processor. SetUp sets the flag but does not
    // paint, so each test has to paint before control() can find anything.
    struct RecordingPanel : ::testing::Test
    {
        rollrig::RollRig rig;
        // Counts how often the roll asked for the routing dialog; tests that must not open it
        // expect 0.
        int routingCalls = 0;

        void SetUp() override
        {
            rig->onOpenRouting = [this] { ++routingCalls; };
            rig->getPanels().midiSettingsOpen = true;
        }

        // The centre of a control as the last paint recorded it (none: an empty rectangle).
        juce::Rectangle<float> control (midirecord::Control c)
        {
            // A zone is identified by three values together: the region, which panel it belongs
            // to, and the control number within that panel. The first match wins.
            for (const auto& z : rig->getHitZones().all())
                if (z.region == HitRegion::panel && z.index == midirecord::panelIndex && z.sub == (int) c)
                    return z.rect;
            return {};
        }
    };
} // namespace

TEST_F (RecordingPanel, PaintsOverTheDimmedRollAndRecordsItsControls)
{
    const auto image = rig.paint();
    rig.savePng (image, "recording_panel.png");

    const auto panel = control (midirecord::body);
    // An assertion rather than an expectation: with an empty rectangle the size and containment
    // checks below would say nothing.
    ASSERT_FALSE (panel.isEmpty());
    EXPECT_FLOAT_EQ (panel.getWidth(), midirecord::widthUnits);
    EXPECT_NEAR (panel.getCentreX(), rig->getWidth() / 2.0f, 0.5f);
    for (auto c : {midirecord::closeButton, midirecord::doneButton, midirecord::midiSettingsButton})
    {
        const auto r = control (c);
        ASSERT_FALSE (r.isEmpty()) << c;
        EXPECT_TRUE (panel.contains (r)) << c;
    }
    // The roll outside the card is dimmed to near black.
    EXPECT_LT (image.getPixelAt (4, rig->getHeight() - 4).getPerceivedBrightness(), 0.12f);

    // Clearing the flag does not touch the zones already recorded; the paint that follows rebuilds
    // them without the panel.
    rig->getPanels().midiSettingsOpen = false;
    rig.paint();
    EXPECT_TRUE (control (midirecord::body).isEmpty());
}

TEST_F (RecordingPanel, TheMidiSettingsButtonClosesThePanelAndOpensTheEditorsDialog)
{
    rig.paint();
    const auto button = control (midirecord::midiSettingsButton);
    ASSERT_FALSE (button.isEmpty());
    rig.press (button.getCentre());
    rig.release (button.getCentre());
    EXPECT_FALSE (rig->getPanels().midiSettingsOpen);
    EXPECT_EQ (routingCalls, 1);

    // Without an editor behind it the button only closes the panel.
    rig->onOpenRouting = nullptr;
    // The first press closed the panel, so it is reopened. The button's old rectangle still fits
    // because the roll has kept its size.
    rig->getPanels().midiSettingsOpen = true;
    rig.paint();
    rig.press (button.getCentre());
    // Checked before any release, which shows that the press itself closes the panel and that an
    // empty callback is tolerated.
    EXPECT_FALSE (rig->getPanels().midiSettingsOpen);
}

TEST_F (RecordingPanel, OtherPressesCloseOrAreSwallowedWithoutReachingTheNotes)
{
    struct Case
    {
        const char* name;
        // A function instead of a fixed point, because the control rectangles exist only after the
        // paint inside the loop.
        std::function<juce::Point<float> (RecordingPanel&)> where;
        bool staysOpen;
    };
    // The outside point lies 30 px below the card's bottom edge, still within its width. The last
    // point lies 10 px under the card's centre, where no control takes the press, so the panel has
    // to swallow it and stay open.
    const Case cases[] = {
        {"close button", [] (RecordingPanel& t) { return t.control (midirecord::closeButton).getCentre(); }, false},
        {"Done", [] (RecordingPanel& t) { return t.control (midirecord::doneButton).getCentre(); }, false},
        {"outside", [] (RecordingPanel& t) { return t.control (midirecord::body).getBottomLeft().translated (200.0f, 30.0f); }, false},
        {"inside on nothing", [] (RecordingPanel& t) { return t.control (midirecord::body).getCentre().translated (0.0f, 10.0f); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig->getPanels().midiSettingsOpen = true;
        rig.paint();
        const auto p = c.where (*this);
        // A press that fell through to the roll could add or remove a note, so the count has to be
        // the same afterwards.
        const auto before = rig.sequence.getNotes().size();
        rig.press (p);
        rig.release (p);
        EXPECT_EQ (rig->getPanels().midiSettingsOpen, c.staysOpen);
        EXPECT_EQ (rig.sequence.getNotes().size(), before);
        EXPECT_EQ (routingCalls, 0);
    }
}

// A null processor is accepted input: the first line turns into a warning about missing inputs,
// while the footer still reports ready.
TEST (RecordingPanelStatus, WithoutAProcessorShowsTheStandaloneLinesAndReady)
{
    const auto s = midirecord::readStatus (nullptr, 5000);
    EXPECT_EQ (s.line1, "No MIDI inputs enabled");
    EXPECT_TRUE (s.line1Warning);
    EXPECT_EQ (s.line2, "Waiting for MIDI");
    EXPECT_EQ (s.footer, "Status: Ready - arm RECORD to capture");
}

namespace
{
    // Fixture for the camera and preferences panels. The old camera values are captured by member
    // initialisers and restored by the destructor, which also runs when a failed ASSERT leaves the
    // test body early.
    struct MenuPanelsRoll : ::testing::Test
    {
        rollrig::RollRig rig;
        // Must stay declared above the saved values: members are initialised in declaration order,
        // and those initialisers read from this reference.
        AppSettings& settings = AppSettings::instance();
        bool followBefore = settings.getCameraRightClickFollow();
        float smoothBefore = settings.getCameraFollowSmoothing(), shakeBefore = settings.getCameraShake();

        ~MenuPanelsRoll() override
        {
            settings.setCameraRightClickFollow (followBefore);
            settings.setCameraFollowSmoothing (smoothBefore, false);
            settings.setCameraPanelValue (shakeBefore, true);
        }
        juce::Rectangle<float> rect (int index, menupanels::Control c) { return menupanels::controlRect (rig->getHitZones(), index, c); }
        // Presses and releases without painting, so zones looked up afterwards still describe the
        // state before the click.
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
        }
    };
} // namespace

TEST_F (MenuPanelsRoll, CameraSettingsEditsItsThreeValuesAndClosesOutside)
{
    // Starts shake at zero, so that the 0.25 read further down has to come from the press.
    settings.setCameraPanelValue (0.0f, false);
    rig->getPanels().cameraSettingsOpen = true;
    const auto image = rig.paint();
    rig.savePng (image, "camera_settings.png");
    const auto card = rect (menupanels::cameraIndex, menupanels::body);
    ASSERT_FALSE (card.isEmpty());
    EXPECT_FLOAT_EQ (card.getWidth(), 380.0f);
    EXPECT_NEAR (card.getCentreX(), rig->getWidth() / 2.0f, 1.0f);

    // The toggle row inverts right-click follow.
    const bool follow = settings.getCameraRightClickFollow();
    click (rect (menupanels::cameraIndex, menupanels::rightClickRow).getCentre());
    EXPECT_EQ (settings.getCameraRightClickFollow(), !follow);

    // A press on a track sets the value where it lands: three quarters along, and the far left.
    struct Row
    {
        // The track's rectangle is what the press is aimed at; the hit value here just selects
        // which setting is read back.
        menupanels::Control hit, track;
        // A fraction of the track's width, measured from its left edge. It may lie outside 0 to 1:
        // -0.02 lands just left of the track, is still taken by the slider, and gives 0.
        float along, expected;
    };
    for (const auto& r : {Row {menupanels::smoothingHit, menupanels::smoothingTrack, 0.75f, 0.75f},
                          Row {menupanels::shakeHit, menupanels::shakeTrack, 0.25f, 0.25f},
                          Row {menupanels::shakeHit, menupanels::shakeTrack, -0.02f, 0.0f}})
    {
        rig.paint();
        const auto track = rect (menupanels::cameraIndex, r.track);
        ASSERT_FALSE (track.isEmpty());
        click ({track.getX() + track.getWidth() * r.along, track.getCentreY()});
        const float value = r.hit == menupanels::smoothingHit ? settings.getCameraFollowSmoothing() : settings.getCameraShake();
        EXPECT_NEAR (value, r.expected, 0.02f);
        EXPECT_TRUE (rig->getPanels().cameraSettingsOpen);
    }

    // Inside on nothing keeps it; the close button and a press outside close it.
    rig.paint();
    // Eight pixels below the card's top edge, at its middle, there is no control, so this press
    // must change nothing.
    click ({card.getCentreX(), card.getY() + 8.0f});
    EXPECT_TRUE (rig->getPanels().cameraSettingsOpen);
    click (rect (menupanels::cameraIndex, menupanels::closeButton).getCentre());
    EXPECT_FALSE (rig->getPanels().cameraSettingsOpen);
    rig->getPanels().cameraSettingsOpen = true;
    rig.paint();
    // Ten pixels left of and below the card's bottom left corner. The rectangle from the first
    // paint is still valid, since the card is placed the same way when it reopens.
    click ({card.getX() - 10.0f, card.getBottom() + 10.0f});
    EXPECT_FALSE (rig->getPanels().cameraSettingsOpen);
}

TEST_F (MenuPanelsRoll, PreferencesCanBeLeftByItsCloseButtonAPressOutsideAndEscape)
{
    const int notesBefore = (int) rig.sequence.getNotes().size();
    struct Way
    {
        const char* name;
        // Receives the fixture so that it can look up rectangles from the latest paint. The Escape
        // entry also expects the key to be reported as handled.
        std::function<void (MenuPanelsRoll&)> leave;
    };
    const Way ways[] = {
        {"close button", [] (MenuPanelsRoll& t) { t.click (t.rect (menupanels::preferencesIndex, menupanels::closeButton).getCentre()); }},
        {"outside", [] (MenuPanelsRoll& t) { t.click (t.rect (menupanels::preferencesIndex, menupanels::body).getTopLeft().translated (-20.0f, -20.0f)); }},
        {"Escape", [] (MenuPanelsRoll& t) { EXPECT_TRUE (t.rig.key (juce::KeyPress (juce::KeyPress::escapeKey))); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        rig->getPanels().preferencesOpen = true;
        const auto image = rig.paint();
        ASSERT_FALSE (rect (menupanels::preferencesIndex, menupanels::body).isEmpty());
        // Clicking inside comes first: the panel has to survive it, so the closing checked below
        // is the work of the chosen way out.
        click (rect (menupanels::preferencesIndex, menupanels::body).getCentre());
        EXPECT_TRUE (rig->getPanels().preferencesOpen) << "inside the card";
        way.leave (*this);
        EXPECT_FALSE (rig->getPanels().preferencesOpen);
        EXPECT_EQ ((int) rig.sequence.getNotes().size(), notesBefore) << "no press reached the notes";
    }
}

TEST_F (MenuPanelsRoll, CameraSlidersFollowADragAndSaveAtTheRelease)
{
    struct Row
    {
        menupanels::Control track;
        const char* key; // the saved key; null: a session-only value
        // Reads the live setting, which changes during the drag, before anything is looked up in
        // the file.
        std::function<float (const AppSettings&)> value;
    };
    const Row rows[] = {
        {menupanels::smoothingTrack, "cameraFollowSmoothing", [] (const AppSettings& s) { return s.getCameraFollowSmoothing(); }},
        {menupanels::shakeTrack, nullptr, [] (const AppSettings& s) { return s.getCameraShake(); }},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.track);
        // Starting at 0.5 makes the first press, at 0.2, a visible change for smoothing.
        settings.setCameraFollowSmoothing (0.5f, true);
        rig->getPanels().cameraSettingsOpen = true;
        rig.paint();
        const auto track = rect (menupanels::cameraIndex, r.track);
        ASSERT_FALSE (track.isEmpty());
        // Turns a fraction of the track into a point on its centre line. With a track 200 px wide,
        // 0.2 is 40 px from the left edge and 1.4 is 80 px past the right one.
        auto at = [&track] (float along) { return juce::Point<float> (track.getX() + track.getWidth() * along, track.getCentreY()); };
        rig.press (at (0.2f));
        EXPECT_NEAR (r.value (settings), 0.2f, 0.02f);
        // The pointer may wander off the track vertically; the value follows its x only.
        rig.dragTo (at (0.9f).translated (0.0f, 40.0f));
        EXPECT_NEAR (r.value (settings), 0.9f, 0.02f);
        rig.dragTo (at (1.4f));
        // The pointer is 40 % of the track's width beyond its end, yet the value stops at 1.
        EXPECT_NEAR (r.value (settings), 1.0f, 1e-6f);
        rig.release (at (1.4f));
        // The gesture began on the slider, so letting go past the track's end does not count as a
        // press outside the card.
        EXPECT_TRUE (rig->getPanels().cameraSettingsOpen);
        if (r.key != nullptr)
        {
            // Read from disk, not from the settings object, because the in-memory value was
            // already 1 before the release.
            const auto saved = juce::JSON::parse (AppSettings::getSettingsFile());
            EXPECT_NEAR ((double) saved[r.key], 1.0, 1e-4);
        }
    }
}

namespace
{
    // The capture and reduction rows of the MIDI settings panel, with or without a processor.
    struct CaptureRows : ::testing::Test
    {
        // Declared first because the initialisers below copy their old values out of it.
        AppSettings& settings = AppSettings::instance();
        int offsetBefore = settings.recordOffsetMs, modeBefore = settings.recordSimplifyMode;
        bool highBefore = settings.mpeHighSampleRecording, countBefore = settings.recordCountIn;
        bool lfoBefore = settings.recordCaptureLFOs, fineBefore = settings.preserveFineTuning, rawBefore = settings.recordRawAndSimplified;
        float strengthBefore = settings.recordSimplifyStrength, exprBefore = settings.recordSimplifyStrengthExpr;
        // Declared before the roll, which is given a raw pointer to it. Members are destroyed in
        // reverse order, so the roll goes first and the processor outlives it.
        std::unique_ptr<QuillotoneAudioProcessor> processor;
        // Being a pointer to the rig, it has two levels: rig-> calls the rig's own paint, press
        // and key helpers, (*rig)-> reaches the roll inside it.
        std::unique_ptr<rollrig::RollRig> rig;

        ~CaptureRows() override
        {
            settings.recordOffsetMs = offsetBefore;
            settings.recordSimplifyMode = modeBefore;
            settings.mpeHighSampleRecording = highBefore;
            settings.recordCountIn = countBefore;
            settings.recordSimplifyStrength = strengthBefore;
            settings.recordSimplifyStrengthExpr = exprBefore;
            settings.recordCaptureLFOs = lfoBefore;
            settings.preserveFineTuning = fineBefore;
            settings.recordRawAndSimplified = rawBefore;
            // Tests here delete and rewrite the settings file, so restoring the fields in memory
            // is not enough; the old values are written back as well.
            settings.save();
        }
        // Builds the processor if wanted, then the roll, opens the panel and paints once so that
        // control() works straight away. Passing false does not drop a processor made earlier in
        // the same test, so a case without one has to come first.
        void make (bool withProcessor, int width = 1000, int height = 1100)
        {
            if (withProcessor)
                processor = std::make_unique<QuillotoneAudioProcessor>();
            rig = std::make_unique<rollrig::RollRig> (width, height, processor.get());
            (*rig)->getPanels().midiSettingsOpen = true;
            rig->paint();
        }
        // Takes a plain int because cells in a row are addressed as the row's first control plus
        // an offset, such as bendRangeFirst + 2 for 48st.
        juce::Rectangle<float> control (int c)
        {
            for (const auto& z : (*rig)->getHitZones().all())
                if (z.region == HitRegion::panel && z.index == midirecord::panelIndex && z.sub == c)
                    return z.rect;
            return {};
        }
        // Paints after the release, so the next control() call sees the layout that the click
        // produced. If the click changed the panel's height, settled() is needed as well.
        void click (juce::Point<float> p)
        {
            rig->press (p);
            rig->release (p);
            rig->paint();
        }
        bool open() { return (*rig)->getPanels().midiSettingsOpen; }
        // Paints until the measured height holds (the first paint measures, the next one uses it).
        juce::Rectangle<float> settled()
        {
            // After a change of content the first pass still uses the old height and the second
            // the new one, so three passes leave the zones recorded at the final size.
            for (int i = 0; i < 3; ++i)
                rig->paint();
            return control (midirecord::body);
        }
        // A missing or unreadable file parses to a void value whose properties convert to 0 or
        // false. Tests that expect such a value therefore check first that the file exists.
        static juce::var savedFile() { return juce::JSON::parse (AppSettings::getSettingsFile()); }
    };
} // namespace

TEST_F (CaptureRows, TheBendRangeNeedsAProcessorAndOtherwiseFallsToTheBody)
{
    // With no processor there is nothing to hold the range. The cell is still drawn, and a press
    // on it must be swallowed by the panel instead of closing it.
    make (false);
    rig->savePng (rig->paint(), "midi-settings.png");
    const auto b48 = control (midirecord::bendRangeFirst + 2);
    ASSERT_FALSE (b48.isEmpty());
    click (b48.getCentre());
    EXPECT_TRUE (open()) << "without a processor 48st takes nothing and the panel stays";

    make (true);
    click (control (midirecord::bendRangeFirst + 2).getCentre());
    EXPECT_EQ (processor->getPitchBendRangeOverride(), 48);
    EXPECT_TRUE (open());
    click (control (midirecord::bendRangeFirst).getCentre());
    // Auto is stored as an override of 0, meaning that no fixed range is forced.
    EXPECT_EQ (processor->getPitchBendRangeOverride(), 0);
}

TEST_F (CaptureRows, TheTimingOffsetStopsAtItsBoundsAndStillSaves)
{
    make (true);
    // One step of 5 below the upper bound, so a single press reaches 150 exactly and the next one
    // has nowhere to go.
    settings.recordOffsetMs = 145;
    rig->paint();
    const auto plus = control (midirecord::offsetPlus).getCentre();
    click (plus);
    EXPECT_EQ (settings.recordOffsetMs, 150);
    EXPECT_EQ (processor->getRecordOffsetMs(), 150);
    settings.recordOffsetMs = 150;
    juce::File file = AppSettings::getSettingsFile();
    // With the file gone, whatever is read back below was written by the next click, even though
    // that click leaves the value at 150.
    file.deleteFile();
    click (plus);
    EXPECT_EQ (settings.recordOffsetMs, 150);
    EXPECT_EQ ((int) juce::JSON::parse (file).getProperty ("recordOffsetMs", 0), 150) << "a + at the bound still saves";
    // Set on the field directly, so the processor still holds 150. Its change to -150 below shows
    // that a press at the bound also passes the value on.
    settings.recordOffsetMs = -150;
    rig->paint();
    click (control (midirecord::offsetMinus).getCentre());
    EXPECT_EQ (settings.recordOffsetMs, -150);
    EXPECT_EQ (processor->getRecordOffsetMs(), -150);
}

TEST_F (CaptureRows, StrengthSlidersTakePressesJustOffTheirTrack)
{
    make (false);
    // The slider's position depends on the measured panel height, so the layout has to settle
    // before its rectangle is taken.
    settled();
    const auto track = control (midirecord::pitchStrength);
    ASSERT_FALSE (track.isEmpty());
    struct Case
    {
        float dy, fraction;
        bool sets;
    };
    // dy from the track's top edge when negative, from its bottom edge otherwise.
    for (const auto& c : {Case {-4.0f, 0.25f, true}, Case {4.0f, 0.75f, true}, Case {6.0f, 0.5f, false}})
    {
        // Different from all three fractions, so both an accepted press and an ignored one can be
        // told from the result.
        settings.recordSimplifyStrength = 0.1f;
        rig->paint();
        // With dy -4 the point is 4 px above the track and with 4 it is 4 px below, and both set
        // the value. At 6 px below the press misses and the strength stays at 0.1.
        const juce::Point<float> p (track.getX() + c.fraction * track.getWidth(), (c.dy < 0 ? track.getY() : track.getBottom()) + c.dy);
        click (p);
        if (c.sets)
            EXPECT_NEAR (settings.recordSimplifyStrength, c.fraction, 0.01f) << c.dy;
        else
            EXPECT_FLOAT_EQ (settings.recordSimplifyStrength, 0.1f) << c.dy;
    }
}

TEST_F (CaptureRows, ExpressionRowsAndCaptureReachTheProcessor)
{
    make (true);
    // A reference to the roll's own switches, in the order pitch, pressure, slide, pan; the
    // processor keeps separate flags for the last three.
    auto& lanes = (*rig)->getNotePass().expression.laneRecordArm;
    auto& record = processor->getTriggerBlock().record;
    const bool before = lanes[1];
    click (control (midirecord::expressionFirst + 1).getCentre());
    EXPECT_NE (lanes[1], before);
    EXPECT_EQ (record.recordPressure.load(), lanes[1]);
    // A copy of all four switches, so the comparison after the press on Pitch would catch a change
    // to any lane.
    const auto pitchArm = lanes;
    click (control (midirecord::expressionFirst).getCentre());
    EXPECT_EQ (lanes, pitchArm) << "Pitch is not a switch";
    // The offset within the row is the stored mode: 0 is the first cell and 2 is Off.
    click (control (midirecord::simplifyFirst + 2).getCentre());
    EXPECT_EQ (settings.recordSimplifyMode, 2);
    // One press has to update two places, the saved setting and the flag in the processor's
    // recording state.
    click (control (midirecord::captureHighSample).getCentre());
    EXPECT_TRUE (settings.mpeHighSampleRecording);
    EXPECT_TRUE (record.fineCapture.load());
    EXPECT_TRUE (open());
}

TEST_F (CaptureRows, TheCloseButtonInTheHeaderStripClosesTheRestOfTheStripMovesThePanelAndEscapeCloses)
{
    make (false, 1400);
    const auto panel = settled();
    const auto close = control (midirecord::closeButton);
    ASSERT_FALSE (close.isEmpty());
    // The strip is 46 px high and doubles as the drag handle, so the close button must win over
    // the start of a move. The moving flag is checked after the click for that reason.
    ASSERT_LE (close.getBottom(), panel.getY() + 46.0f) << "the close button lies in the header strip";
    click (close.getCentre());
    EXPECT_FALSE (open());
    EXPECT_FALSE ((*rig)->getMouse().gestures.later.recordModalMoving);

    (*rig)->getPanels().midiSettingsOpen = true;
    rig->paint();
    // 200 px in and 20 px down is in the strip but off the close button. On this 1400 px roll the
    // panel starts at x = (1400 - 736) / 2 = 332, so a drag of -60 leaves it at 272.
    const juce::Point<float> grab (panel.getX() + 200.0f, panel.getY() + 20.0f);
    rig->press (grab);
    rig->dragTo (grab.translated (-60.0f, 30.0f));
    rig->release (grab.translated (-60.0f, 30.0f));
    const auto moved = settled();
    EXPECT_TRUE (open());
    EXPECT_FLOAT_EQ (moved.getX(), panel.getX() - 60.0f);
    EXPECT_FLOAT_EQ (moved.getY(), panel.getY() + 30.0f);

    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (open());
    (*rig)->getPanels().midiSettingsOpen = true;
    // The drag offset outlives the closing, so reopening does not centre the panel again.
    EXPECT_EQ (settled(), moved) << "it opens again where it was left";
}

TEST_F (CaptureRows, HighSampleHidesTheReductionControlsAndOffHidesTheSliders)
{
    make (false);
    settings.mpeHighSampleRecording = false;
    settings.recordSimplifyMode = 0;
    settings.recordSimplifyStrength = settings.recordSimplifyStrengthExpr = 0.5f;
    const float standardHeight = settled().getHeight();
    rig->savePng (rig->paint(), "recording-standard.png");
    // The order matters: entries 3 and 4, the two sliders, are picked out by index near the end of
    // the test.
    const int hidden[] = {midirecord::simplifyFirst, midirecord::simplifyFirst + 1, midirecord::simplifyFirst + 2,
                          midirecord::pitchStrength, midirecord::expressionStrength};
    // The rectangles from the standard layout are kept, because the controls have none once they
    // are hidden.
    std::vector<juce::Rectangle<float>> where;
    for (int c : hidden)
    {
        where.push_back (control (c));
        ASSERT_FALSE (where.back().isEmpty()) << c;
    }
    // Checks that mode and both strengths still have the values set at the top; the text names the
    // situation in a failure message.
    const auto unchanged = [this] (const char* what)
    {
        EXPECT_EQ (settings.recordSimplifyMode, 0) << what;
        EXPECT_FLOAT_EQ (settings.recordSimplifyStrength, 0.5f) << what;
        EXPECT_FLOAT_EQ (settings.recordSimplifyStrengthExpr, 0.5f) << what;
    };

    click (control (midirecord::captureHighSample).getCentre());
    ASSERT_TRUE (settings.mpeHighSampleRecording);
    const float highHeight = settled().getHeight();
    rig->savePng (rig->paint(), "recording-high-sample.png");
    for (int c : hidden)
        EXPECT_TRUE (control (c).isEmpty()) << c;
    // The rows below moved up, so a press where a slider was may land on one of them (a switch):
    // none of them is a reduction control.
    for (const auto& r : where)
    {
        // Calls the panel's press handler directly to inspect its result, where a strengthSlider
        // of -1 means that no slider took the press. The null is the processor.
        midirecord::Environment env {settings, nullptr, (*rig)->getNotePass().expression.laneRecordArm, (*rig)->getPanels()};
        EXPECT_EQ (midirecord::press ((*rig)->getHitZones(), r.getCentre(), env).strengthSlider, -1);
    }
    unchanged ("with High sample");
    EXPECT_LT (highHeight, standardHeight) << "the shorter content makes the panel shorter";
    EXPECT_GE (highHeight, 200.0f);

    // The reduction rows exist only in Standard, so it has to be switched back before Off can be
    // pressed.
    click (control (midirecord::captureStandard).getCentre());
    rig->paint();
    click (control (midirecord::simplifyFirst + 2).getCentre());
    ASSERT_EQ (settings.recordSimplifyMode, 2);
    settled();
    rig->savePng (rig->paint(), "recording-simplify-off.png");
    EXPECT_TRUE (control (midirecord::pitchStrength).isEmpty());
    EXPECT_TRUE (control (midirecord::expressionStrength).isEmpty());
    // Off hides the sliders but keeps the mode cells; otherwise there would be no way back to
    // another mode.
    EXPECT_FALSE (control (midirecord::simplifyFirst).isEmpty());
    settings.recordSimplifyMode = 2;
    for (const auto& r : {where[3], where[4]})
    {
        midirecord::Environment env {settings, nullptr, (*rig)->getNotePass().expression.laneRecordArm, (*rig)->getPanels()};
        EXPECT_EQ (midirecord::press ((*rig)->getHitZones(), r.getCentre(), env).strengthSlider, -1);
    }
    EXPECT_FLOAT_EQ (settings.recordSimplifyStrength, 0.5f);
    EXPECT_FLOAT_EQ (settings.recordSimplifyStrengthExpr, 0.5f);
}

TEST (RecordingPanelGeometry, TheHeightFollowsTheContentWithinItsBoundsAndThePanelStaysInside)
{
    struct HeightCase
    {
        // The height is the content plus 72, held between 200 and 1500: 50 gives 122 and is raised
        // to 200, 129 gives 201, and 3000 is cut to 1500.
        float content, height;
    };
    for (const auto& c : {HeightCase {50.0f, 200.0f}, HeightCase {128.0f, 200.0f}, HeightCase {129.0f, 201.0f},
                          HeightCase {600.0f, 672.0f}, HeightCase {1428.0f, 1500.0f}, HeightCase {3000.0f, 1500.0f}})
        EXPECT_FLOAT_EQ (midirecord::heightForContent (c.content), c.height) << c.content;

    struct PlaceCase
    {
        // The stored height is the one measured by an earlier paint; 0 means not measured yet and
        // gives 760.
        float rollW, rollH, stored;
        // The drag distance from the centred position. It is limited so that 4 px stay free at
        // each side, and the left and top margins win when the roll is too small for both.
        juce::Point<float> offset;
        juce::Point<float> at;
        float height;
    };
    // Centred on 1000 x 1000, x is (1000 - 736) / 2 = 132 and y is (1000 - 760) / 2 = 120. The far
    // limits are 1000 - 736 - 4 = 260 and 1000 - 800 - 4 = 196. On the 600 x 400 roll those limits
    // turn negative, so 4 applies.
    const PlaceCase cases[] = {
        {1000.0f, 1000.0f, 0.0f, {}, {132.0f, 120.0f}, 760.0f},           // centred, 760 before any measurement
        {1000.0f, 1000.0f, 800.0f, {}, {132.0f, 100.0f}, 800.0f},         // the measured height
        {1000.0f, 1000.0f, 800.0f, {-500.0f, -500.0f}, {4.0f, 4.0f}, 800.0f}, // dragged past the top left
        {1000.0f, 1000.0f, 800.0f, {500.0f, 500.0f}, {260.0f, 196.0f}, 800.0f}, // past the bottom right
        {600.0f, 400.0f, 800.0f, {300.0f, 300.0f}, {4.0f, 4.0f}, 800.0f},  // a roll smaller than the panel
    };
    for (const auto& c : cases)
    {
        const auto r = midirecord::panelRect (c.rollW, c.rollH, 1.0f, c.stored, c.offset);
        EXPECT_EQ (r.getPosition(), c.at) << c.rollW << "x" << c.rollH << " " << c.offset.toString();
        EXPECT_FLOAT_EQ (r.getWidth(), 736.0f);
        EXPECT_FLOAT_EQ (r.getHeight(), c.height);
    }
}

TEST_F (CaptureRows, ARollSmallerThanThePanelKeepsItFourPixelsFromTheLeftAndTop)
{
    // At 736 px wide and starting at 4, the card runs 140 px past the right edge of this 600 px
    // roll; it is not shrunk to fit.
    make (false, 600, 400);
    const auto panel = settled();
    rig->savePng (rig->paint(), "recording-small-roll.png");
    EXPECT_FLOAT_EQ (panel.getX(), 4.0f);
    EXPECT_FLOAT_EQ (panel.getY(), 4.0f);
    EXPECT_FLOAT_EQ (panel.getWidth(), 736.0f);
}

TEST_F (CaptureRows, ThirtyOnePressesOnPlusOrMinusEndAtTheBoundWithItsSign)
{
    make (true);
    struct Case
    {
        int control, end;
        const char* text;
    };
    for (const auto& c : {Case {midirecord::offsetPlus, 150, "+150 ms"}, Case {midirecord::offsetMinus, -150, "-150 ms"}})
    {
        // Settings and processor are both reset, because the previous row left them at the
        // opposite bound.
        settings.setRecordOffsetMs (0);
        processor->setRecordOffsetMs (0);
        rig->paint();
        // Thirty steps of 5 reach 150; the thirty-first must leave it there.
        for (int i = 0; i < 31; ++i)
            click (control (c.control).getCentre());
        EXPECT_EQ (settings.recordOffsetMs, c.end);
        EXPECT_EQ (processor->getRecordOffsetMs(), c.end);
        EXPECT_EQ ((int) savedFile()["recordOffsetMs"], c.end);
        EXPECT_EQ (midirecord::offsetText (settings.recordOffsetMs), c.text);
    }
    // Zero carries no sign, while positive values get an explicit plus.
    EXPECT_EQ (midirecord::offsetText (0), "0 ms");
    EXPECT_EQ (midirecord::offsetText (5), "+5 ms");
    EXPECT_EQ (midirecord::offsetText (-5), "-5 ms");
}

TEST_F (CaptureRows, ADraggedStrengthSliderPinsAtItsEndsAndIsSavedOnlyAtTheRelease)
{
    make (false);
    // The strength sliders are not drawn when the mode is Off, so another mode has to be set
    // first.
    settings.recordSimplifyMode = 0;
    struct Row
    {
        int control;
        // A pointer to the member lets the same loop body set and read either strength.
        float AppSettings::*value;
        const char* key;
    };
    for (const auto& r : {Row {midirecord::pitchStrength, &AppSettings::recordSimplifyStrength, "recordSimplifyStrength"},
                          Row {midirecord::expressionStrength, &AppSettings::recordSimplifyStrengthExpr, "recordSimplifyStrengthExpr"}})
    {
        SCOPED_TRACE (r.key);
        settings.*r.value = 0.5f;
        settings.save();
        settled();
        const auto track = control (r.control);
        ASSERT_FALSE (track.isEmpty());
        auto file = AppSettings::getSettingsFile();
        // Each end is tried 80 px beyond the track: past the right the value pins to 1, past the
        // left to 0.
        for (const auto& [pastX, pinned] : {std::pair {track.getRight() + 80.0f, 1.0f}, std::pair {track.getX() - 80.0f, 0.0f}})
        {
            // The previous save or release left a file behind. Without removing it, the check that
            // nothing is written during the drag could not work.
            ASSERT_TRUE (file.deleteFile());
            rig->press (track.getCentre());
            // 25 px below the track is too far for a press to be taken, but a drag that began on
            // the slider keeps hold of it.
            rig->dragTo ({track.getX() + 0.3f * track.getWidth(), track.getCentreY() + 25.0f});
            EXPECT_NEAR (settings.*r.value, 0.3f, 0.01f) << "the value follows x only";
            rig->dragTo ({pastX, track.getCentreY()});
            EXPECT_FLOAT_EQ (settings.*r.value, pinned);
            EXPECT_FALSE (file.existsAsFile()) << "nothing is written while the slider moves";
            rig->release ({pastX, track.getCentreY()});
            // Must come before the value check: for the pinned 0 a missing file would read as 0
            // too and pass unnoticed.
            ASSERT_TRUE (file.existsAsFile()) << "the release writes the settings";
            EXPECT_FLOAT_EQ ((float) (double) savedFile()[r.key], pinned);
            EXPECT_TRUE (open());
            rig->paint();
        }
    }
    struct Text
    {
        float value;
        const char* pitch;
        const char* expression;
    };
    // The percentage is cut off, not rounded: 0.759 shows as 75%, not 76%.
    for (const auto& t : {Text {1.0f, "100% - keeps pitch detail above ~8 cents", "100% - pressure / slide / pan lanes"},
                          Text {0.0f, "0% - keeps pitch detail above ~1 cents", "0% - pressure / slide / pan lanes"},
                          Text {0.5f, "50% - keeps pitch detail above ~3 cents", "50% - pressure / slide / pan lanes"},
                          Text {0.759f, "75% - keeps pitch detail above ~5 cents", "75% - pressure / slide / pan lanes"}})
    {
        EXPECT_EQ (midirecord::pitchStrengthText (t.value), t.pitch);
        EXPECT_EQ (midirecord::expressionStrengthText (t.value), t.expression);
    }
}

TEST_F (CaptureRows, EachControlWritesItsKeyAndTheProcessorValueTheRecorderReads)
{
    make (true);
    // Every switch starts opposite to what its row expects, so a click that did nothing would
    // fail.
    settings.mpeHighSampleRecording = false;
    settings.recordSimplifyMode = 0;
    settings.recordCaptureLFOs = true;
    settings.preserveFineTuning = false;
    settings.recordCountIn = true;
    settings.recordOffsetMs = 0;
    auto& record = processor->getTriggerBlock().record;
    auto& lanes = (*rig)->getNotePass().expression.laneRecordArm;
    // The roll's switches and the processor's flags are set to the same state by hand, since a
    // direct assignment to one does not reach the other.
    lanes = {false, true, true, false};
    record.recordPressure = record.recordSlide = true;
    record.recordPan = false;
    processor->setPitchBendRangeOverride (0);
    settled();

    struct Row
    {
        const char* name;
        int control;
        const char* key; // null: nothing is written
        juce::var saved;
        std::function<int()> processorValue; // null: no processor value
        int expected;
    };
    auto& p = *processor;
    // The rows depend on their order. Standard has to follow High sample because Geometric is
    // hidden while High sample is on, and Auto follows 96st so that there is an override to clear.
    const Row rows[] = {
        {"High sample", midirecord::captureHighSample, "mpeHighSampleRecording", true, [&record] { return (int) record.fineCapture.load(); }, 1},
        {"Standard", midirecord::captureStandard, "mpeHighSampleRecording", false, [&record] { return (int) record.fineCapture.load(); }, 0},
        {"Geometric", midirecord::simplifyFirst + 1, "recordSimplifyMode", 1, nullptr, 0},
        {"LFO capture", midirecord::lfoCapture, "recordCaptureLFOs", false, nullptr, 0},
        {"fine tuning", midirecord::fineTuning, "preserveFineTuning", true, nullptr, 0},
        {"count-in", midirecord::countIn, "recordCountIn", false, nullptr, 0},
        {"+", midirecord::offsetPlus, "recordOffsetMs", 5, [&p] { return p.getRecordOffsetMs(); }, 5},
        {"48st", midirecord::bendRangeFirst + 2, nullptr, {}, [&p] { return p.getEffectivePitchBendRange(); }, 48},
        {"96st", midirecord::bendRangeFirst + 3, nullptr, {}, [&p] { return p.getEffectivePitchBendRange(); }, 96},
        {"Auto", midirecord::bendRangeFirst, nullptr, {}, [&p] { return p.getPitchBendRangeOverride(); }, 0},
        {"Pan", midirecord::expressionFirst + 3, nullptr, {}, [&record] { return (int) record.recordPan.load(); }, 1},
        {"Slide", midirecord::expressionFirst + 2, nullptr, {}, [&record] { return (int) record.recordSlide.load(); }, 0},
    };
    auto file = AppSettings::getSettingsFile();
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // Deleted for each row, so the file's presence or absence afterwards is due to this click
        // alone.
        file.deleteFile();
        const auto at = control (r.control);
        ASSERT_FALSE (at.isEmpty());
        click (at.getCentre());
        EXPECT_TRUE (open());
        if (r.key != nullptr)
        {
            ASSERT_TRUE (file.existsAsFile());
            EXPECT_EQ (savedFile()[r.key], r.saved);
        }
        else
            EXPECT_FALSE (file.existsAsFile()) << "no setting behind this control";
        if (r.processorValue)
        {
            EXPECT_EQ (r.processorValue(), r.expected);
        }
    }
    // The Pan and Slide rows flipped these through the card: lane 3 went on and lane 2 went off.
    EXPECT_TRUE (lanes[3]) << "the card and the expression panel share the switches";
    EXPECT_FALSE (lanes[2]);
}

TEST_F (CaptureRows, AnExpressionCellSwitchedOffIsOffInTheExpressionPanelAndStaysOffAtTheHandOver)
{
    make (true);
    auto& lanes = (*rig)->getNotePass().expression.laneRecordArm;
    auto& record = processor->getTriggerBlock().record;
    lanes = {false, true, true, true};
    record.recordPressure = record.recordSlide = record.recordPan = true;
    rig->paint();
    // Starts at lane 1 because Pitch, lane 0, is not a switch.
    for (int lane = 1; lane <= 3; ++lane)
        click (control (midirecord::expressionFirst + lane).getCentre());
    EXPECT_EQ (lanes, (std::array<bool, 4> {false, false, false, false}));
    // The editor's tick hands the expression panel's switches over: the same, because they are one.
    expression::handRecordFlags (**rig, *processor);
    EXPECT_FALSE (record.recordPressure.load());
    EXPECT_FALSE (record.recordSlide.load());
    EXPECT_FALSE (record.recordPan.load());
    // A snapshot of the flags taken in one call, checked as well as the individual atomics.
    const auto load = record.load();
    EXPECT_FALSE (load.recordPressure || load.recordSlide || load.recordPan);
}

TEST_F (CaptureRows, RecordRawAndSimplifiedIsKeptOnlyUntilTheNextStart)
{
    make (false);
    settings.recordRawAndSimplified = false;
    rig->paint();
    auto file = AppSettings::getSettingsFile();
    file.deleteFile();
    click (control (midirecord::rawAndSimplified).getCentre());
    EXPECT_TRUE (settings.recordRawAndSimplified);
    // Saves explicitly so that there is a file to look at; with none, the missing property would
    // prove nothing.
    settings.save();
    EXPECT_FALSE (savedFile().hasProperty ("recordRawAndSimplified")) << "never in the file";
    settings.load(); // what a new start reads
    EXPECT_FALSE (settings.recordRawAndSimplified);
}

TEST (RecordingSettingsAtStart, TheSavedCaptureDensityAndOffsetReachANewProcessor)
{
    auto& settings = AppSettings::instance();
    const bool high = settings.mpeHighSampleRecording;
    const int offset = settings.recordOffsetMs;
    // Two passes with opposite density and offsets of different sign, so a fixed default in the
    // processor could not satisfy both.
    for (const auto& [fine, ms] : {std::pair {true, 40}, std::pair {false, -25}})
    {
        settings.setMpeHighSampleRecording (fine);
        settings.setRecordOffsetMs (ms);
        // Rereads the file over the values in memory, so the processor built next sees what the
        // setters saved.
        settings.load();
        QuillotoneAudioProcessor processor;
        EXPECT_EQ (processor.getTriggerBlock().record.fineCapture.load(), fine);
        // The live flag and the snapshot are both compared, as either one could miss the starting
        // value.
        EXPECT_EQ (processor.getTriggerBlock().record.load().fineCapture, fine);
        EXPECT_EQ (processor.getRecordOffsetMs(), ms);
    }
    // There is no fixture here to restore the settings. The checks above are expectations, which
    // do not leave the test early, so these lines are reached even after a failure.
    settings.setMpeHighSampleRecording (high);
    settings.setRecordOffsetMs (offset);
}

TEST_F (CaptureRows, ACardTallerThanTheRollScrollsWithTheWheelUntilDoneIsInReach)
{
    make (false, 1000, 600);
    const auto top = settled();
    // The 8 px are the 4 px margins above and below the card; only a card that does not fit
    // between them has anything to scroll.
    ASSERT_GT (top.getHeight() + 8.0f, 600.0f) << "the card is taller than this roll";
    EXPECT_FLOAT_EQ (top.getY(), 4.0f);
    EXPECT_GT (control (midirecord::doneButton).getBottom(), 600.0f) << "Done starts below the roll";
    // The count of 40 stops the loop if the wheel has no effect; the check after it then fails
    // instead of the test hanging.
    for (int i = 0; i < 40 && control (midirecord::doneButton).getBottom() > 600.0f; ++i)
    {
        rig->wheel (top.getCentre(), -0.5f);
        rig->paint();
    }
    EXPECT_LE (control (midirecord::doneButton).getBottom(), 600.0f);
    rig->wheel (top.getCentre(), -20.0f); // far past the end
    rig->paint();
    const auto scrolled = control (midirecord::body);
    // The roll is 600 px high, so the scrolled card ends at 600 - 4 = 596 however far the wheel
    // was turned.
    EXPECT_FLOAT_EQ (scrolled.getBottom(), 596.0f) << "scrolled to its end, 4 px above the roll's bottom";
    rig->savePng (rig->paint(), "recording-scrolled.png");
    click (control (midirecord::doneButton).getCentre());
    EXPECT_FALSE (open());
    (*rig)->getPanels().midiSettingsOpen = true;
    // A large turn the other way is limited too, which brings the card back to its 4 px top
    // margin.
    rig->wheel (top.getCentre(), 20.0f);
    EXPECT_FLOAT_EQ (settled().getY(), 4.0f) << "and back to its top, never past it";
}
