// The shape dialogs' widgets in a real window on the test display: a canvas, a lit and a plain
// footer button, picker buttons, a saved-shape row and a slider, captured through X11 and saved
// for review, with the curve at the sine's peak and the lit button's glow checked on screen.

#include "model/LfoShapes.h"
#include "pianoroll/dialogs/DialogWidgets.h"
#include "pianoroll/dialogs/WaveformCanvas.h"
#include "pianoroll/lfo/LfoLibrary.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"
#include "ui/GlowButton.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillotone;

namespace
{
// Runs the message loop on this thread for the given time, so that window events and repaints are
// handled while the test waits.
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

struct Kit : juce::Component
{
    WaveformCanvas canvas;
    GlowButton lit { "Apply", 0xFF22C55E }, plain { "Cancel", 0xFFEF4444 };
    WaveformIconButton sine, flip, nudge;
    // The row gets an empty delete callback, since it is here to be drawn and not pressed.
    SavedShapeRow row { "Shape 01", renderShapeThumbnail (lfoShapeSine(), false), {} };
    juce::Slider slider;
    PitchPointSliderLookAndFeel sliderLook;

    Kit()
    {
        canvas.topLabel = "+2 st";
        canvas.bottomLabel = "-2 st";
        lit.setActive (true);
        sine.setCurve (lfoShapeSine(), false);
        sine.selected = true;
        // A glyph character selects the drawn arrow in place of a curve miniature, so these two
        // buttons are given no curve.
        flip.glyph = 'V';
        nudge.glyph = '>';
        slider.setLookAndFeel (&sliderLook);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.4);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &canvas, &lit, &plain, &sine, &flip, &nudge, &row, &slider })
            addAndMakeVisible (c);
        // Setting the size calls resized(), so the children must exist by now, and they have their
        // bounds before any window shows them.
        setSize (440, 330);
    }
    // Members are destroyed in reverse order, so sliderLook goes before slider. The slider has to
    // drop its pointer first or it would be left with a dangling one.
    ~Kit() override { slider.setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF0E1220)); }
    void resized() override
    {
        canvas.setBounds (10, 10, 400, 200);
        lit.setBounds (10, 220, 96, 34);
        plain.setBounds (112, 220, 96, 34);
        sine.setBounds (220, 226, 26, 22);
        flip.setBounds (250, 226, 26, 22);
        nudge.setBounds (280, 226, 26, 22);
        row.setBounds (10, 262, 214, 24);
        slider.setBounds (10, 292, 300, 22);
    }
};
} // namespace

TEST (DialogKitWindow, TheCanvasAndWidgetsOnScreen)
{
    Kit kit;
    const char* title = "Quillotone dialog kit window test";
    auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    // The kit lives on the stack, so the window must not own it; the last argument makes the
    // window resize to fit the content.
    window->setContentNonOwned (&kit, true);
    window->setTopLeftPosition (40, 40);
    window->setVisible (true);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    // Looks for the window by title and process id, pumping messages between tries because it
    // can't be mapped unless the loop runs.
    const auto xWindow = x11.waitForWindow (title, ::getpid(), testenv::waitCeilingMs, [] { pump (20); });
    ASSERT_NE (xWindow, 0u);
    x11.raise (xWindow);
    const auto between = [&] {
        x11.wake (xWindow);
        pump (30);
    };
    // A sine reaches 1.0 a quarter of the way through its cycle. toPixel answers in canvas
    // coordinates, so the canvas position is added to reach the kit's own, which the capture is
    // read in.
    const auto peak = kit.canvas.getPosition() + kit.canvas.toPixel (0.25, 1.0).roundToInt().translated (0, 2);
    // Eight pixels in and ten down from the lit button's corner at 10, 220 gives 18, 230, left of
    // the centred part of the button.
    const auto glow = kit.lit.getPosition() + juce::Point<int> (8, 10);
    const auto accent = juce::Colour (kit.canvas.curveColour);
    const auto near = [] (juce::Colour a, juce::Colour b, int by) {
        return std::abs (a.getRed() - b.getRed()) <= by && std::abs (a.getGreen() - b.getGreen()) <= by && std::abs (a.getBlue() - b.getBlue()) <= by;
    };
    juce::Image shot;
    const bool shown = testenv::waitFor (
        [&] {
            shot = x11.capture (xWindow);
            // An empty or too narrow capture counts as not ready, so the pixel reads below wait
            // for a later try.
            if (shot.getWidth() < kit.getWidth())
                return false;
            // The curve's 2 px stroke crosses the peak's column just below the point marker's dot.
            bool curve = false;
            // Reads seven pixels of the column 6 px right of the peak, which tolerates small
            // differences in where the stroke lands; one match is enough.
            for (int dy = -3; dy <= 3; ++dy)
                curve = curve || near (shot.getPixelAt (peak.x + 6, peak.y + dy), accent, 40);
            const auto g = shot.getPixelAt (glow.x, glow.y);
            // The accent 22C55E has green 197 and red 34, a lead of 163, while the background's
            // green of 18 fails the first limit.
            return curve && g.getGreen() > 120 && g.getGreen() > g.getRed() + 60;
        },
        between);
    // The picture is written before the result is checked, so a failed run still leaves one to
    // look at.
    const auto folder = juce::File (testenv::makeTempSubfolder ("kit-window").string());
    testenv::X11Session::savePng (shot, folder.getChildFile ("dialog-kit.png"));
    EXPECT_TRUE (shown) << "see " << folder.getFullPathName();
    // Same offset as the lit button's sample. The background's brightness is about 0.13, while the
    // full red accent would give about 0.94.
    const auto plainPixel = shot.getPixelAt (kit.plain.getX() + 8, kit.plain.getY() + 10);
    EXPECT_LT (plainPixel.getBrightness(), 0.2f) << "the plain button stays dark";
    window->setVisible (false);
    // Detaches the kit while both it and the window are still alive.
    window->clearContentComponent();
}
