#include "StandaloneRig.h"

#include "pianoroll/panels/DesignPanelRoll.h"
#include "pianoroll/panels/DesignPress.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

#include <csignal>

// The eyedropper in the built program: the gear's "Change Design", the Accent slot and the
// eyedropper button clicked; then a press on the program's window, dragged by xdotool onto a plain
// window of another client filled with 0xFF3366 and released there. The accent swatch shows the
// colour, and the sketch the program saves at its quit carries it in the Custom theme.

using namespace standalone;
using quillotone::designpanel::Control;

namespace
{
    // Where a plain 120-pixel square fits on the 1920 x 1080 screen beside the window.
    std::optional<juce::Rectangle<int>> besideTheWindow (juce::Rectangle<int> window)
    {
        const juce::Rectangle<int> screen (0, 0, 1920, 1080);
        const int side = 120, gap = 30;
        for (const auto& r : {juce::Rectangle<int> (window.getRight() + gap, window.getY() + 100, side, side),
                              juce::Rectangle<int> (window.getX() + 100, window.getBottom() + gap, side, side),
                              juce::Rectangle<int> (window.getX() - gap - side, window.getY() + 100, side, side),
                              juce::Rectangle<int> (window.getX() + 100, window.getY() - gap - side, side, side)})
            if (screen.contains (r))
                return r;
        return std::nullopt;
    }

    int pixelsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
        return n;
    }
} // namespace

TEST (StandaloneEyedropper, ADragOntoAnotherWindowPicksItsColourIntoTheEditedSlot)
{
    auto state = freshProgramState();
    ASSERT_TRUE (writeStartState (state));
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    ASSERT_TRUE (settings.save());
    const auto themeBefore = ThemeRegistry::instance().current;
    const auto customBefore = ThemeRegistry::instance().getCustom();

    RunningProgram run ("standalone-eyedropper");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    // A twin of the program's editor: where the gear's "Change Design" is, and where the design
    // panel puts the Accent slot and the eyedropper button.
    StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    settle (*editor);
    int downs = 0;
    for (const auto& entry : editor->buildSettingsMenu())
    {
        downs += entry.kind == PluginMenuEntry::Kind::item || entry.kind == PluginMenuEntry::Kind::submenu;
        if (entry.text == "Change Design")
            break;
    }
    auto& roll = editor->getPianoRoll();
    roll.getPanels().designModalOpen = true;
    roll.createComponentSnapshot (roll.getLocalBounds());
    roll.createComponentSnapshot (roll.getLocalBounds());
    const auto inWindow = [&] (juce::Rectangle<float> r) { return (r.toNearestInt() + roll.getPosition()); };
    const auto slotInRoll = quillotone::designpanel::controlRect (roll.getHitZones(), Control::colourSlot, 4); // "Accent"
    const auto slot = inWindow (slotInRoll);
    // The colour editor below the slots lays out for the slot chosen.
    quillotone::designpanel::pressInRoll (roll, slotInRoll.getCentre(), false);
    roll.createComponentSnapshot (roll.getLocalBounds());
    const auto dropper = inWindow (quillotone::designpanel::controlRect (roll.getHitZones(), Control::eyedropper));
    ASSERT_FALSE (slot.isEmpty());
    ASSERT_FALSE (dropper.isEmpty());
    const auto origin = run.bounds.getPosition();

    const auto target = besideTheWindow (run.bounds);
    ASSERT_TRUE (target.has_value()) << "no room beside " << run.bounds.toString();
    const juce::Colour picked (0xFFFF3366u);
    const auto filled = run.x11.showFilledWindow (*target, picked, testenv::waitCeilingMs);
    ASSERT_NE (filled, 0u) << "the filled window shows";

    ASSERT_TRUE (pickFromMenu (run, editor->getHeaderPlacement().settings.getCentre(), downs));
    const auto panelShown = run.captureUntil ([&] (const juce::Image& img) { return pixelsOf (img, slot, juce::Colour (ThemeRegistry::instance().getCurrent().accent)) > 20; });
    testenv::X11Session::savePng (panelShown, run.folder.getChildFile ("design-panel.png"));
    ASSERT_TRUE (run.clickAt (origin + slot.getCentre()));
    ASSERT_TRUE (run.clickAt (origin + dropper.getCentre()));

    // Press on the window (over the eyedropper's layer), drag out onto the filled window, release.
    const auto start = origin + juce::Point<int> (run.bounds.getWidth() / 2, run.bounds.getHeight() / 2);
    const auto end = target->getCentre();
    ASSERT_TRUE (xdotool ({"mousemove", juce::String (start.x), juce::String (start.y)}));
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (xdotool ({"mousedown", "1"}));
    ASSERT_TRUE (run.handled());
    for (int step = 1; step <= 8; ++step)
    {
        const auto p = start + (end - start) * step / 8;
        ASSERT_TRUE (xdotool ({"mousemove", juce::String (p.x), juce::String (p.y)}));
        ASSERT_TRUE (run.handled());
    }
    ASSERT_TRUE (xdotool ({"mouseup", "1"}));
    ASSERT_TRUE (run.handled());

    const auto shown = run.captureUntil ([&] (const juce::Image& img) { return pixelsOf (img, slot, picked) > 20; });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("eyedropper-picked.png"));
    EXPECT_GT (pixelsOf (shown, slot, picked), 20) << "the Accent swatch in the picked colour, in " << run.folder.getFullPathName();
    run.x11.destroyWindow (filled);

    editor = nullptr;
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    auto& registry = ThemeRegistry::instance();
    ASSERT_TRUE (readSavedState ([] (QuillotoneAudioProcessor&) {})) << "the program saved its sketch";
    EXPECT_EQ (registry.current, ThemeRegistry::getCustomIndex());
    EXPECT_EQ (registry.getCustom().accent, picked.getARGB());
    registry.getCustom() = customBefore;
    registry.setCurrent (themeBefore);
}
