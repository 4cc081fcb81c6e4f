#include "pianoroll/RollRig.h"
#include "pianoroll/panels/MenuPanels.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    struct RecordingPanel : ::testing::Test
    {
        rollrig::RollRig rig;
        int routingCalls = 0;

        void SetUp() override
        {
            rig->onOpenRouting = [this] { ++routingCalls; };
            rig->getPanels().midiSettingsOpen = true;
        }

        // The centre of a control as the last paint recorded it (none: an empty rectangle).
        juce::Rectangle<float> control (midirecord::Control c)
        {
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
    rig->getPanels().midiSettingsOpen = true;
    rig.paint();
    rig.press (button.getCentre());
    EXPECT_FALSE (rig->getPanels().midiSettingsOpen);
}

TEST_F (RecordingPanel, OtherPressesCloseOrAreSwallowedWithoutReachingTheNotes)
{
    struct Case
    {
        const char* name;
        std::function<juce::Point<float> (RecordingPanel&)> where;
        bool staysOpen;
    };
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
        const auto before = rig.sequence.getNotes().size();
        rig.press (p);
        rig.release (p);
        EXPECT_EQ (rig->getPanels().midiSettingsOpen, c.staysOpen);
        EXPECT_EQ (rig.sequence.getNotes().size(), before);
        EXPECT_EQ (routingCalls, 0);
    }
}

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
    struct MenuPanelsRoll : ::testing::Test
    {
        rollrig::RollRig rig;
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
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
        }
    };
} // namespace

TEST_F (MenuPanelsRoll, CameraSettingsEditsItsThreeValuesAndClosesOutside)
{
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
        menupanels::Control hit, track;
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
    click ({card.getCentreX(), card.getY() + 8.0f});
    EXPECT_TRUE (rig->getPanels().cameraSettingsOpen);
    click (rect (menupanels::cameraIndex, menupanels::closeButton).getCentre());
    EXPECT_FALSE (rig->getPanels().cameraSettingsOpen);
    rig->getPanels().cameraSettingsOpen = true;
    rig.paint();
    click ({card.getX() - 10.0f, card.getBottom() + 10.0f});
    EXPECT_FALSE (rig->getPanels().cameraSettingsOpen);
}

TEST_F (MenuPanelsRoll, PreferencesCanBeLeftByItsCloseButtonAPressOutsideAndEscape)
{
    const int notesBefore = (int) rig.sequence.getNotes().size();
    struct Way
    {
        const char* name;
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
        std::function<float (const AppSettings&)> value;
    };
    const Row rows[] = {
        {menupanels::smoothingTrack, "cameraFollowSmoothing", [] (const AppSettings& s) { return s.getCameraFollowSmoothing(); }},
        {menupanels::shakeTrack, nullptr, [] (const AppSettings& s) { return s.getCameraShake(); }},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.track);
        settings.setCameraFollowSmoothing (0.5f, true);
        rig->getPanels().cameraSettingsOpen = true;
        rig.paint();
        const auto track = rect (menupanels::cameraIndex, r.track);
        ASSERT_FALSE (track.isEmpty());
        auto at = [&track] (float along) { return juce::Point<float> (track.getX() + track.getWidth() * along, track.getCentreY()); };
        rig.press (at (0.2f));
        EXPECT_NEAR (r.value (settings), 0.2f, 0.02f);
        // The pointer may wander off the track vertically; the value follows its x only.
        rig.dragTo (at (0.9f).translated (0.0f, 40.0f));
        EXPECT_NEAR (r.value (settings), 0.9f, 0.02f);
        rig.dragTo (at (1.4f));
        EXPECT_NEAR (r.value (settings), 1.0f, 1e-6f);
        rig.release (at (1.4f));
        EXPECT_TRUE (rig->getPanels().cameraSettingsOpen);
        if (r.key != nullptr)
        {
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
        AppSettings& settings = AppSettings::instance();
        int offsetBefore = settings.recordOffsetMs, modeBefore = settings.recordSimplifyMode;
        bool highBefore = settings.mpeHighSampleRecording, countBefore = settings.recordCountIn;
        float strengthBefore = settings.recordSimplifyStrength;
        std::unique_ptr<QuillotoneAudioProcessor> processor;
        std::unique_ptr<rollrig::RollRig> rig;

        ~CaptureRows() override
        {
            settings.recordOffsetMs = offsetBefore;
            settings.recordSimplifyMode = modeBefore;
            settings.mpeHighSampleRecording = highBefore;
            settings.recordCountIn = countBefore;
            settings.recordSimplifyStrength = strengthBefore;
            settings.save();
        }
        void make (bool withProcessor)
        {
            if (withProcessor)
                processor = std::make_unique<QuillotoneAudioProcessor>();
            rig = std::make_unique<rollrig::RollRig> (1000, 700, processor.get());
            (*rig)->getPanels().midiSettingsOpen = true;
            rig->paint();
        }
        juce::Rectangle<float> control (int c)
        {
            for (const auto& z : (*rig)->getHitZones().all())
                if (z.region == HitRegion::panel && z.index == midirecord::panelIndex && z.sub == c)
                    return z.rect;
            return {};
        }
        void click (juce::Point<float> p)
        {
            rig->press (p);
            rig->release (p);
            rig->paint();
        }
        bool open() { return (*rig)->getPanels().midiSettingsOpen; }
    };
} // namespace

TEST_F (CaptureRows, TheBendRangeNeedsAProcessorAndOtherwiseFallsToTheBody)
{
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
    EXPECT_EQ (processor->getPitchBendRangeOverride(), 0);
}

TEST_F (CaptureRows, TheTimingOffsetStopsAtItsBoundsAndStillSaves)
{
    make (true);
    settings.recordOffsetMs = 145;
    rig->paint();
    const auto plus = control (midirecord::offsetPlus).getCentre();
    click (plus);
    EXPECT_EQ (settings.recordOffsetMs, 150);
    EXPECT_EQ (processor->getRecordOffsetMs(), 150);
    settings.recordOffsetMs = 150;
    juce::File file = AppSettings::getSettingsFile();
    file.deleteFile();
    click (plus);
    EXPECT_EQ (settings.recordOffsetMs, 150);
    EXPECT_EQ ((int) juce::JSON::parse (file).getProperty ("recordOffsetMs", 0), 150) << "a + at the bound still saves";
    settings.recordOffsetMs = -150;
    rig->paint();
    click (control (midirecord::offsetMinus).getCentre());
    EXPECT_EQ (settings.recordOffsetMs, -150);
    EXPECT_EQ (processor->getRecordOffsetMs(), -150);
}

TEST_F (CaptureRows, StrengthSlidersTakePressesJustOffTheirTrack)
{
    make (false);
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
        settings.recordSimplifyStrength = 0.1f;
        rig->paint();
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
    auto& lanes = (*rig)->getNotePass().expression.laneRecordArm;
    auto& record = processor->getTriggerBlock().record;
    const bool before = lanes[1];
    click (control (midirecord::expressionFirst + 1).getCentre());
    EXPECT_NE (lanes[1], before);
    EXPECT_EQ (record.recordPressure.load(), lanes[1]);
    const auto pitchArm = lanes;
    click (control (midirecord::expressionFirst).getCentre());
    EXPECT_EQ (lanes, pitchArm) << "Pitch is not a switch";
    click (control (midirecord::captureHighSample).getCentre());
    EXPECT_TRUE (settings.mpeHighSampleRecording);
    EXPECT_TRUE (record.fineCapture.load());
    click (control (midirecord::simplifyFirst + 2).getCentre());
    EXPECT_EQ (settings.recordSimplifyMode, 2);
    EXPECT_TRUE (open());
}
