// The header's controls in the real program: X11 clicks on play, sound, the metronome and the
// tempo's plus zone, the window read back where an editor of the same size here places them.
#include "editor/FakeWindowing.h"
#include "pianoroll/StandaloneRig.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    int countNear (const juce::Image& img, juce::Rectangle<int> r, juce::Colour c, int tolerance = 24)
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

    double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
    {
        double total = 0;
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
                ++n;
            }
        return n > 0 ? total / (3.0 * n) : 1.0e9;
    }
} // namespace

TEST (HeaderProgram, ClicksOnPlaySoundMetronomeAndTempo)
{
    auto& s = standalone::testInterfaceSettings();
    s.showWhatsNewOnStartup = false;
    s.midiInputsChosen = true;
    ASSERT_TRUE (s.save());

    standalone::RunningProgram run ("header-program");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    // An editor of the program's size here: where the controls are.
    standalone::StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    standalone::pump (50);
    editor->setSize (run.bounds.getWidth(), run.bounds.getHeight());
    standalone::settle (*editor);
    ASSERT_EQ (editor->getWidth(), 1400);
    const auto& place = editor->getHeaderPlacement();
    const auto origin = run.bounds.getPosition();
    // Each click goes in once the pointer is seen over its control and is handled before the
    // picture is looked at; the picture is then read until it shows the wanted state.
    auto clickAt = [&] (juce::Point<int> p) { EXPECT_TRUE (run.clickAt (origin + p)) << "a click the program never handled"; };
    // The pointer off the controls, so no hover light stays on the one just clicked.
    auto away = [&] { EXPECT_TRUE (run.moveTo (origin + juce::Point<int> (1000, 44))); };
    const auto play = juce::Colour (PianoColors::playColour()), accent = juce::Colour (PianoColors::accent());
    auto captureUntil = [&] (const std::function<bool (const juce::Image&)>& ready) { return run.captureUntil (ready); };

    auto before = captureUntil ([&] (const juce::Image& img) { return countNear (img, place.pill, accent, 40) > 20; });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("header-before.png"));
    // The pill names the output mode in the accent colour.
    EXPECT_GT (countNear (before, place.pill, accent, 40), 20);
    EXPECT_EQ (countNear (before, place.play, play, 30), 0);
    const int dotX = (int)editor->getHeaderLayout().brandWidth;
    const juce::Rectangle<int> dot (dotX - 2, 24 - 6, 14, 12);
    EXPECT_EQ (countNear (before, dot, play, 30), 0);

    clickAt (place.play.getCentre());
    away();
    auto playing = captureUntil ([&] (const juce::Image& img) { return countNear (img, place.play, play, 30) > 20; });
    testenv::X11Session::savePng (playing, run.folder.getChildFile ("header-playing.png"));
    EXPECT_GT (countNear (playing, place.play, play, 30), 20) << "the pause bars in the play colour";
    EXPECT_GT (countNear (playing, dot, play, 40), 4) << "the status dot in the play colour";

    clickAt (place.sound.getCentre());
    auto muted = captureUntil ([&] (const juce::Image& img)
    { return countNear (img, place.sound, juce::Colour (0xFFEF4444u), 30) + countNear (img, place.sound, juce::Colour (0xFFDC2626u), 30) > 10; });
    testenv::X11Session::savePng (muted, run.folder.getChildFile ("header-muted.png"));
    EXPECT_GT (countNear (muted, place.sound, juce::Colour (0xFFEF4444u), 30) + countNear (muted, place.sound, juce::Colour (0xFFDC2626u), 30),
               10)
        << "the red cross";

    clickAt (place.metronome.getCentre());
    away();
    auto metronome = captureUntil ([&] (const juce::Image& img) { return countNear (img, place.metronome, play, 30) > 20; });
    testenv::X11Session::savePng (metronome, run.folder.getChildFile ("header-metronome.png"));
    EXPECT_GT (countNear (metronome, place.metronome, play, 30), 20) << "the glyph lit in the play colour";

    // The plus zone: 121, drawn as an editor here draws it.
    auto& bpm = editor->headerButtons().bpm;
    bpm.hostTempo = bpm.tempo = 121.0;
    bpm.repaint();
    const auto local = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testenv::X11Session::savePng (local, run.folder.getChildFile ("inprocess-tempo.png"));
    bpm.hostTempo = bpm.tempo = 120.0;
    bpm.repaint();
    const auto local120 = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    clickAt ({place.bpm.getRight() - 8, place.bpm.getCentreY()});
    away();
    auto tempo = captureUntil ([&] (const juce::Image& img) { return meanDifference (local, img, place.bpm) < 4.0; });
    testenv::X11Session::savePng (tempo, run.folder.getChildFile ("header-tempo.png"));
    EXPECT_LT (meanDifference (local, tempo, place.bpm), 4.0) << "121 in the tempo field";
    EXPECT_GT (meanDifference (local120, tempo, place.bpm), meanDifference (local, tempo, place.bpm));

    editor = nullptr;
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    // The quit program saved its tempo with the sketch.
    const auto xml = juce::parseXML (standalone::settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::String state;
    for (auto* e : xml->getChildIterator())
        if (e->getStringAttribute ("name") == "filterState")
            state = e->getStringAttribute ("val");
    juce::MemoryBlock data;
    ASSERT_TRUE (state.isNotEmpty() && data.fromBase64Encoding (state));
    // The sketch document holds the tempo as written (a processor here reads its tempo only as a
    // standalone program would, so the text is read).
    const auto doc = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    ASSERT_NE (doc, nullptr);
    const juce::XmlElement* withTempo = doc->hasAttribute ("tempoBpm") ? doc.get() : nullptr;
    for (auto* e : doc->getChildIterator())
        if (withTempo == nullptr && e->hasAttribute ("tempoBpm"))
            withTempo = e;
    ASSERT_NE (withTempo, nullptr) << doc->toString().substring (0, 300);
    EXPECT_DOUBLE_EQ (withTempo->getDoubleAttribute ("tempoBpm"), 121.0);
}
