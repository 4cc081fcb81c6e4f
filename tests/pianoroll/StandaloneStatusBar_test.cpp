#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program at a sketch's smallest usual size (1000 x 650): the Pencil tool's hint in the
// status bar stops before the mode pills at the roll's lower right instead of running under them.
// Where the pills are on the screen comes from an editor of the same size here.

using namespace standalone;

namespace
{
    // The hint's light text on its dark card; the pills' texts are coloured.
    int hintPixelsIn (const juce::Image& img, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (img.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = img.getPixelAt (x, y);
                n += c.getSaturation() < 0.2f && c.getBrightness() > 0.6f ? 1 : 0;
            }
        return n;
    }
} // namespace

TEST (StandaloneStatusBar, TheToolHintStopsBeforeTheModePills)
{
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor p;
        p.getSketchSettings().editorW = 1000;
        p.getSketchSettings().editorH = 650;
        p.getStateInformation (state);
    }
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-status-bar");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    Mirror twin (state);
    auto& editor = *twin.editor;
    ASSERT_EQ (editor.getWidth(), 1000);
    auto& roll = editor.getPianoRoll();
    for (int i = 0; i < 20; ++i)
    {
        editor.runLoopTickForTests();
        editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
    const auto twinPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto pillsInEditor = roll.getPanels().modePillRow.translated ((float) roll.getX(), (float) roll.getY());
    ASSERT_FALSE (pillsInEditor.isEmpty());
    auto& bar = editor.headerButtons().status;
    ASSERT_TRUE (bar.getShownText().contains ("Pencil")) << bar.getShownText();

    run.moveTo (run.bounds.getCentre());
    const auto first = run.captureUntil ([] (const juce::Image& image) { return image.isValid(); });
    const auto origin = locateTwin (first, twinPicture);
    ASSERT_GE (origin.x, 0) << "the twin fits in the window";
    const auto pills = pillsInEditor.getSmallestIntegerContainer() + origin;
    // The hint's band left of the pills, in the window: its text shows there once it has faded in
    // (over the empty grid the line is the Pencil's hover line, shorter than the tool's own).
    const auto band = juce::Rectangle<int> (bar.getX(), pills.getY(), pills.getX() - bar.getX(), pills.getHeight()) + origin;
    const auto shot = run.captureUntil ([&] (const juce::Image& image) { return hintPixelsIn (image, band) > 80; });
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("status-bar.png"));
    EXPECT_GT (hintPixelsIn (shot, band), 80) << "the hint shows left of the pills";
    EXPECT_EQ (hintPixelsIn (shot, pills), 0) << "no hint text over the pills " << pills.toString();

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
