// The real standalone program on the test display: its window captured and probed where an
// in-process editor of the same size and settings paints its header and roll.
#include "pianoroll/StandaloneRig.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
    void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // The settings both the program and the in-process editor start from.
    void writeSettings (int percent)
    {
        auto& s = AppSettings::instance();
        s.uiScale = percent;
        s.uiScalePlugin = percent;
        s.uiScaleChosen = true;
        s.pillCalloutDismissed = true;
        s.headerScopeShown = false;
        // Nothing of the start-up notices over the roll while it is compared.
        s.showWhatsNewOnStartup = false;
        s.midiInputsChosen = true;
        ASSERT_TRUE (s.save());
    }

    juce::Image paintInProcess (int w, int h, std::unique_ptr<QuillotoneAudioProcessorEditor>& keep, QuillotoneAudioProcessor& processor)
    {
        keep = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
        pump();
        keep->setSize (w, h);
        for (int i = 0; i < 2; ++i) // the first paint measures the brand, the relayout follows
        {
            auto img = keep->createComponentSnapshot (keep->getLocalBounds(), true, 1.0f);
            pump();
        }
        return keep->createComponentSnapshot (keep->getLocalBounds(), true, 1.0f);
    }

    // Mean channel difference over a rectangle of two images, the second offset.
    double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r, juce::Point<int> offset)
    {
        double total = 0;
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x + offset.x, y + offset.y);
                total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
                ++n;
            }
        return n > 0 ? total / (3.0 * n) : 1.0e9;
    }

    void checkProgramAtScale (int percent, int expectedHeader)
    {
        writeSettings (percent);
        // The program's window up and painted by its editor, its layout settled.
        standalone::RunningProgram run (("editor-program-" + juce::String (percent)).toRawUTF8());
        ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
        auto shot = run.x11.capture (run.window);
        testenv::X11Session::savePng (shot, run.folder.getChildFile ("program-" + juce::String (percent) + ".png"));
        auto corner = testenv::findOutlineCorner (shot, juce::Colour (0xFF01030Au));
        ASSERT_TRUE (corner.has_value());

        // The in-process editor of the program's size, as the standalone program.
        FakeWindowing windowing;
        windowing.standalone = true;
        windowing.setUserArea (1920, 1040);
        const standalone::StandaloneWrapperType asTheProgram; // its bar shows no plug-in-only controls
        QuillotoneAudioProcessor processor;
        AppSettings::instance().uiScalePlugin = percent;
        const float s = (float)percent / 100.0f;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        // The program's editor is as wide as its window from the corner on.
        // The editor's size: its outline's top row and left column run its whole width and height.
        const juce::Colour outline (0xFF01030Au);
        int programW = 0, programH = 0;
        while (corner->x + programW < shot.getWidth() && shot.getPixelAt (corner->x + programW, corner->y) == outline)
            ++programW;
        while (corner->y + programH < shot.getHeight() && shot.getPixelAt (corner->x, corner->y + programH) == outline)
            ++programH;
        EXPECT_GE (programW, 600);
        EXPECT_GE (programH, 400);
        // With the system's title bar and no window manager the window is exactly the editor.
        EXPECT_EQ (*corner, juce::Point<int> (0, 0));
        EXPECT_EQ (shot.getWidth(), programW);
        EXPECT_EQ (shot.getHeight(), programH);
        EXPECT_EQ (juce::Point<int> (programW, programH), juce::Point<int> (1400, 850)); // a new sketch's size
        // A program writes no start-up window report, also after a plug-in would have written it (4 s
        // after its editor was made): at that moment the program logs that it left it out.
        ASSERT_TRUE (run.waitForLog ("no start-up window report in the program")) << run.log.loadFileAsString();
        EXPECT_TRUE (run.handled());
        EXPECT_FALSE (getAppDataFolder().getChildFile ("window-report.txt").exists());
        const auto local = paintInProcess (programW, programH, editor, processor);
        testenv::X11Session::savePng (local, run.folder.getChildFile ("inprocess-" + juce::String (percent) + ".png"));
        EXPECT_EQ (editor->getPianoRoll().getY(), expectedHeader);

        const auto& p = editor->getHeaderPlacement();
        struct Probe
        {
            const char* what;
            juce::Rectangle<int> area;
        };
        const int headerH = expectedHeader;
        const Probe probes[] = {
            {"header gradient rows", {4, 3, 12, headerH - 5}},
            {"roll background", {programW / 2, headerH + 20, 40, 40}},
            {"brand chip", editor->getLogoArea().getSmallestIntegerContainer().withX ((int)editor->getLogoArea().getRight()).withWidth (70)},
            {"status dot", juce::Rectangle<int> ((int)editor->getHeaderLayout().brandWidth - 1, headerH / 2 - (int)(4 * s), (int)(10 * s), (int)(10 * s))},
            {"transport panel", editor->getTransportGroup().getSmallestIntegerContainer()},
            {"file", p.file},
            {"undo", p.undo},
            {"redo", p.redo},
            {"playlist", p.playlistNav},
            {"mixer", p.mixerNav},
            {"synth tab", p.synthTab},
            {"settings", p.settings},
            {"full screen", p.fullscreen},
        };
        for (const auto& probe : probes)
            ASSERT_FALSE (probe.area.isEmpty()) << probe.what;
        // The program's picture matches throughout once it has drawn everything the editor here did.
        juce::StringArray mismatches;
        const auto matches = [&] (const juce::Image& now)
        {
            mismatches.clear();
            for (const auto& probe : probes)
                if (const auto d = meanDifference (local, now, probe.area, *corner); !(d < 3.0))
                    mismatches.add (juce::String (probe.what) + " " + probe.area.toString() + ": " + juce::String (d, 2));
            return mismatches.isEmpty();
        };
        shot = run.captureUntil (matches);
        matches (shot);
        EXPECT_TRUE (mismatches.isEmpty()) << mismatches.joinIntoString ("; ");
        // And the probes mean something: the frames differ from the plain header beside them.
        EXPECT_GT (meanDifference (local, local, p.file, {p.file.getWidth() + 200, 0}), 3.0);
        run.program->signal (SIGTERM);
        EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    }
} // namespace

TEST (EditorProgram, WindowMatchesTheInProcessEditor)
{
    checkProgramAtScale (100, 48);
}

TEST (EditorProgram, WindowMatchesAtOneAndAHalf)
{
    checkProgramAtScale (150, 72);
}
