// The header's pill and File menu in the real program: X11 clicks open the routing dialog over the
// editor, and File > New Workspace, confirmed, leaves a sketch without notes.
#include "editor/FakeWindowing.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    int countNear (const juce::Image& img, juce::Rectangle<int> r, juce::Colour c, int tolerance = 10)
    {
        int n = 0;
        for (int y = std::max (0, r.getY()); y < std::min (img.getHeight(), r.getBottom()); ++y)
            for (int x = std::max (0, r.getX()); x < std::min (img.getWidth(), r.getRight()); ++x)
            {
                const auto p = img.getPixelAt (x, y);
                if (std::abs (p.getRed() - c.getRed()) <= tolerance && std::abs (p.getGreen() - c.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - c.getBlue()) <= tolerance)
                    ++n;
            }
        return n;
    }
} // namespace

TEST (MenusProgram, PillOpensRoutingAndNewWorkspaceClearsTheNotes)
{
    auto& s = AppSettings::instance();
    s.uiScale = s.uiScalePlugin = 100;
    s.uiScaleChosen = true;
    s.pillCalloutDismissed = true;
    s.headerScopeShown = false;
    s.showWhatsNewOnStartup = false;
    s.midiInputsChosen = true;
    ASSERT_TRUE (s.save());

    const juce::File sketchFolder (juce::String (testenv::makeTempSubfolder ("menus-program-sketch").string()));
    const auto sketch = sketchFolder.getChildFile ("three.qo");
    {
        QuillotoneAudioProcessor processor;
        for (int i = 0; i < 3; ++i)
            processor.getLiveSequence().addNote (60 + i, 2.0 * i, 1.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (sketch.replaceWithData (state.getData(), state.getSize()));
    }
    standalone::RunningProgram run ("menus-program", {sketch.getFullPathName()});
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto window = run.window;

    FakeWindowing windowing;
    windowing.standalone = true;
    windowing.setUserArea (1920, 1040);
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    standalone::pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    standalone::pump (100);
    const auto& place = editor->getHeaderPlacement();
    const auto origin = run.bounds.getPosition();
    auto capture = [&]
    {
        x11.raise (window);
        juce::Thread::sleep (150);
        return x11.capture (window);
    };
    auto captureUntil = [&] (const std::function<bool (const juce::Image&)>& ready)
    {
        auto shot = capture();
        for (int attempt = 0; attempt < 24 && !ready (shot); ++attempt)
        {
            standalone::pump (250);
            shot = capture();
        }
        return shot;
    };
    auto clickAt = [&] (juce::Point<int> p)
    {
        x11.movePointer (origin + p);
        standalone::pump (150);
        x11.click();
        standalone::pump (400);
    };
    // The card of the routing dialog and of the confirmation, in the middle of the window.
    const auto middle = juce::Rectangle<int> (0, 0, 200, 120).withCentre (run.bounds.withZeroOrigin().getCentre());
    const juce::Colour routingCard (0xFF111827u);

    auto before = capture();
    const int cardBefore = countNear (before, middle, routingCard);
    clickAt (place.pill.getCentre());
    auto routing = captureUntil ([&] (const juce::Image& img) { return countNear (img, middle, routingCard) > 10000; });
    testenv::X11Session::savePng (routing, run.folder.getChildFile ("routing-dialog.png"));
    EXPECT_GT (countNear (routing, middle, routingCard), 10000) << "the dialog's card covers the middle (" << cardBefore << " before)";
    x11.typeKey ("Escape");
    auto closed = captureUntil ([&] (const juce::Image& img) { return countNear (img, middle, routingCard) < 10000; });
    EXPECT_LT (countNear (closed, middle, routingCard), 10000);

    // File, the first item ("New Workspace"), then the confirmation's own button by Return.
    clickAt (place.file.getCentre());
    standalone::pump (400);
    auto menu = capture();
    testenv::X11Session::savePng (menu, run.folder.getChildFile ("file-menu.png"));
    x11.typeKey ("Down");
    standalone::pump (200);
    x11.typeKey ("Return");
    standalone::pump (600);
    auto confirm = capture();
    testenv::X11Session::savePng (confirm, run.folder.getChildFile ("new-workspace-confirm.png"));
    x11.typeKey ("Return");
    standalone::pump (800);
    testenv::X11Session::savePng (capture(), run.folder.getChildFile ("new-workspace-done.png"));

    editor = nullptr;
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (15000), 0) << run.log.loadFileAsString();
    EXPECT_TRUE (standalone::savedNotes().empty()) << "the saved state holds no notes";
}
