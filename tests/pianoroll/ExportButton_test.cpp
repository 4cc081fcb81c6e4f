/*
 * Paints the roll into an image and checks where the export button sits, what its pixels show and
 * what presses on it do. Notes go into the rig's sequence, the fixture resyncs and paints, and
 * only then is the button's rectangle read back from the panels, so a test takes a frame before it
 * asks for the button. The last test needs no rig: it feeds plain inputs to exportButtonLook and
 * compares the colours and rectangle that come back.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/ExportButton.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    struct ExportButtonRoll : ::testing::Test
    {
        rollrig::RollRig rig;

        // The resync comes before the paint so that notes a test has just put into the sequence
        // are in the picture.
        juce::Image frame()
        {
            rig->resyncFromSequence();
            return rig.paint();
        }
        // Returns a copy, so a test can keep the old position after a later frame has emptied the
        // recorded one.
        juce::Rectangle<float> button() { return rig->getPanels().exportButton; }
    };

    // The brightest and darkest pixels inside a rectangle, by perceived brightness.
    std::pair<juce::Colour, juce::Colour> extremes (const juce::Image& image, juce::Rectangle<float> r)
    {
        // The start values are the wrong way round on purpose: any pixel brighter than black
        // replaces bright, and any darker than white replaces dark.
        juce::Colour bright = juce::Colours::black, dark = juce::Colours::white;
        // The two pixel inset keeps the outline and its blended corners out; a 24 px wide button
        // on whole pixels leaves 20 columns to scan.
        for (int y = (int) r.getY() + 2; y < (int) r.getBottom() - 2; ++y)
            for (int x = (int) r.getX() + 2; x < (int) r.getRight() - 2; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getPerceivedBrightness() > bright.getPerceivedBrightness())
                    bright = c;
                if (c.getPerceivedBrightness() < dark.getPerceivedBrightness())
                    dark = c;
            }
        return {bright, dark};
    }
} // namespace

TEST_F (ExportButtonRoll, SitsAtTheTopRightOfTheNoteAreaLevelWithTheQuickBar)
{
    rig.addNote (60, 1.0, 1.0);
    const auto image = frame();
    const auto r = button();
    ASSERT_FALSE (r.isEmpty());
    const auto area = rig.view().getNoteArea();
    EXPECT_FLOAT_EQ (r.getWidth(), 24.0f);
    // The note area's x plus its width is its right edge, and the button ends 8 px inside it.
    EXPECT_FLOAT_EQ (r.getRight(), area[0] + area[2] - 8.0f);
    rig.savePng (image, "export_button_enabled.png");

    // The play colour fills it; a green play colour is bright, so the icon is near black.
    const auto [bright, dark] = extremes (image, r);
    EXPECT_TRUE (rollrig::nearColour (bright, juce::Colour (PianoColors::playColour()), 30)) << bright.toDisplayString (true);
    EXPECT_LT (dark.getPerceivedBrightness(), 0.15f) << dark.toDisplayString (true);
}

TEST_F (ExportButtonRoll, IsGreyedButKeptWhenNothingWouldRender)
{
    const int id = rig.addNote (60, 1.0, 1.0);
    // The sketch still holds a note, but its only one is ghosted, which leaves nothing to render.
    rig.sequence.editNote (id, [] (NoteData& n) { n.ghosted = true; });
    const auto image = frame();
    const auto r = button();
    ASSERT_FALSE (r.isEmpty()) << "still clickable";
    rig.savePng (image, "export_button_disabled.png");
    // Three pixels in from the left edge at mid height is beside the icon, so this reads the fill.
    const auto centre = image.getPixelAt ((int) r.getX() + 3, (int) r.getCentreY());
    EXPECT_LT (centre.getPerceivedBrightness(), 0.1f) << centre.toDisplayString (true);
    const auto [bright, dark] = extremes (image, r);
    EXPECT_TRUE (rollrig::nearColour (bright, juce::Colour (0xFF64748B), 30)) << "slate icon: " << bright.toDisplayString (true);
}

TEST_F (ExportButtonRoll, IsHiddenAndUnclickableUnderPanelsAndThePerformTool)
{
    rig.addNote (60, 1.0, 1.0);
    frame();
    const auto shown = button();
    ASSERT_FALSE (shown.isEmpty());
    // Nine pixels above the centre is still inside a 24 px button, whose half height is 12.
    const auto before = frame().getPixelAt ((int) shown.getCentreX(), (int) shown.getCentreY() - 9);

    const std::function<void (PianoRollEditor&)> covers[] = {
        [] (auto& r) { r.getPanels().exportModalOpen = true; },
        [] (auto& r) { r.getPanels().preferencesOpen = true; },
        [] (auto& r) { r.getPanels().cameraSettingsOpen = true; },
        [] (auto& r) { r.getState().currentTool = 6; },
    };
    for (const auto& cover : covers)
    {
        cover (*rig);
        frame();
        EXPECT_TRUE (button().isEmpty());
        EXPECT_EQ (button(), juce::Rectangle<float>());
        // Each cover is undone before the next, so every case hides the button by itself.
        rig->getPanels() = {};
        rig->getState().currentTool = 0;
    }
    rig->getState().currentTool = 6;
    const auto image = frame();
    rig.savePng (image, "export_button_perform_tool.png");
    EXPECT_NE (image.getPixelAt ((int) shown.getCentreX(), (int) shown.getCentreY() - 9), before) << "nothing drawn there";
    // The press goes to where the button was, since its current rectangle is empty.
    rig.press (shown.getCentre());
    rig.release (shown.getCentre());
    EXPECT_NE (rig->getMouse().gestures.lastTaker, 27);
}

TEST_F (ExportButtonRoll, AClickOpensTheExportAndADragOffDoesNot)
{
    rig.addNote (60, 1.0, 1.0);
    frame();
    const auto r = button();
    rig.press (r.getCentre());
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 27);
    EXPECT_TRUE (rig->getPanels().exportButtonArmed) << "shown pressed";
    const auto armedImage = frame();
    rig.savePng (armedImage, "export_button_armed.png");
    rig.release (r.getCentre());
    EXPECT_FALSE (rig->getPanels().exportButtonArmed);
    ASSERT_EQ (rig->getKeys().commandLog.size(), 1u);
    EXPECT_EQ (rig->getKeys().commandLog.back(), "Sketch Export");
    EXPECT_TRUE (rig->getPanels().exportModalOpen) << "the export opens";
    EXPECT_EQ (rig->getPanels().exportModalTab, 0) << "on its MIDI tab";
    for (const auto& message : rig.statusMessages)
        EXPECT_FALSE (message.contains ("not available")) << message;
    // An open modal hides the button, so it is closed before the button is pressed again.
    rig->getPanels().exportModalOpen = false;

    // Installed, the entry point runs instead of the message.
    int opened = 0;
    rig->getKeys().commands["Sketch Export"] = [&opened] { ++opened; };
    rig.press (r.getCentre());
    rig.release (r.getCentre());
    EXPECT_EQ (opened, 1);

    rig.press (r.getCentre());
    rig.dragTo (r.getCentre().translated (-60.0f, 0.0f));
    // The release is back on the button's centre, so looking at the release point alone would
    // count this as a click.
    rig.release (r.getCentre());
    EXPECT_EQ (opened, 1) << "dragged off: nothing opens";
    EXPECT_FALSE (rig->getPanels().exportButtonArmed);
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
}

TEST (ExportButtonLook, FillsTrackThePressAndTheIconContrastsWithThePlayColour)
{
    ExportButtonInputs in;
    in.noteAreaRight = 500.0f;
    in.quickBarTopY = 300.0f;
    in.uiScale = 2.0f;
    in.playColour = 0xFF6080A0;
    const auto plain = exportButtonLook (in);
    // At scale 2 the 24 px size becomes 48 and the 8 px margin 16, which puts the left edge at 500
    // - 48 - 16 = 436.
    EXPECT_EQ (plain.rect, juce::Rectangle<float> (500.0f - 48.0f - 16.0f, 300.0f, 48.0f, 48.0f));
    EXPECT_EQ (plain.fill, juce::Colour (0xFF6080A0));
    EXPECT_EQ (plain.icon, juce::Colours::white) << "dark play colour: white icon";
    EXPECT_EQ (plain.outline, juce::Colour (0xFF42586E));

    in.armed = true;
    // Pressed, each channel falls to about 0.87 of itself: 0x60 is 96 and becomes 83, or 0x53.
    EXPECT_EQ (exportButtonLook (in).fill, juce::Colour (0xFF536F8B));
    in.armed = false;
    in.hovered = true;
    // Hovered, each channel moves about a tenth of the way to white: 96 becomes 113, or 0x71.
    EXPECT_EQ (exportButtonLook (in).fill, juce::Colour (0xFF718DAA));

    in.hovered = false;
    in.playColour = 0xFFF0F0A0;
    EXPECT_EQ (exportButtonLook (in).icon, juce::Colour (0xFF05070A)) << "bright play colour: dark icon";
    in.hidden = true;
    EXPECT_TRUE (exportButtonLook (in).rect.isEmpty());
}
