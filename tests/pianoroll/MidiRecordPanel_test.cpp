#include "pianoroll/RollRig.h"
#include "pianoroll/paint/MidiRecordPanel.h"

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
