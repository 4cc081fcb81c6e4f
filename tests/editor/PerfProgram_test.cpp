// The performance overlay in the real program: F10 typed by XTest shows the box at the roll's
// bottom right, the trace file fills, and "c" puts the report on the X clipboard.
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    // Pixels of the box's border colours (green, amber or red) in a rectangle of the shot.
    int borderPixels (const juce::Image& img, juce::Rectangle<int> r)
    {
        const juce::Colour borders[] = {juce::Colour (0xFF22C55Eu), juce::Colour (0xFFF59E0Bu), juce::Colour (0xFFEF4444u)};
        int n = 0;
        r = r.getIntersection (img.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto p = img.getPixelAt (x, y);
                for (auto c : borders)
                    if (std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) + std::abs (p.getBlue() - c.getBlue()) < 40)
                    {
                        ++n;
                        break;
                    }
            }
        return n;
    }

    juce::String clipboardText()
    {
        juce::ChildProcess xclip;
        if (!xclip.start (juce::StringArray {"xclip", "-o", "-selection", "clipboard"}))
            return {};
        const auto text = xclip.readAllProcessOutput();
        xclip.waitForProcessToFinish (5000);
        return text;
    }
} // namespace

TEST (PerfProgram, F10ShowsTheBoxWritesTheTraceAndCCopiesTheReport)
{
    auto& s = standalone::testInterfaceSettings();
    s.showWhatsNewOnStartup = false;
    s.midiInputsChosen = true;
    ASSERT_TRUE (s.save());
    const auto traceFile = QuillotoneAudioProcessorEditor::getPerfTraceFile(); // the same test home as the program's
    traceFile.deleteFile();

    standalone::RunningProgram run ("perf-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto window = run.window;
    const auto origin = run.bounds.getPosition();
    // The roll's bottom right, where the box sits (it is 260 px wide at scale 100).
    const juce::Rectangle<int> corner (run.bounds.getWidth() - 300, run.bounds.getHeight() - 520, 300, 480);

    x11.raise (window);
    // The header's empty stretch: the editor takes the keys.
    ASSERT_TRUE (run.clickAt (origin + juce::Point<int> (1000, 44)));
    const auto before = run.captureUntil ([] (const juce::Image&) { return true; }, 1);
    const int borderBefore = borderPixels (before, corner);

    x11.typeKey ("F10");
    const auto shown = run.captureUntil ([&] (const juce::Image& img) { return borderPixels (img, corner) > borderBefore + 200; });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("perf-overlay.png"));
    EXPECT_GT (borderPixels (shown, corner), borderBefore + 200) << "the box's border at the roll's bottom right";

    // The header and one second's line, as soon as they are there.
    int lines = 0;
    testenv::waitFor (
        [&] {
            lines = juce::StringArray::fromLines (traceFile.loadFileAsString().trimEnd()).size();
            return lines >= 5;
        },
        [&run] { run.pumpAwake(); });
    EXPECT_GE (lines, 5) << traceFile.getFullPathName();
    EXPECT_TRUE (traceFile.loadFileAsString().startsWith ("Quillotone perf trace - v"));

    x11.typeKey ("c");
    juce::String report;
    testenv::waitFor (
        [&] {
            report = clipboardText();
            return report.startsWith ("=== Quillotone perf report ===");
        },
        [&run] { run.pumpAwake(); });
    EXPECT_TRUE (report.startsWith ("=== Quillotone perf report ===")) << report;
    EXPECT_TRUE (report.contains (traceFile.getFullPathName()));

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (15000), 0) << run.log.loadFileAsString();
}
