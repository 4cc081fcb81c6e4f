/*
 * Runs the dialog inside a real roll built on a real processor and checks what each press changes.
 * Host asks the roll to open the dialog. The tests then call its mouse handlers directly or paint
 * it into an image, and read the outcome from the roll's keys, from AppSettings or from pixels.
 * The roll, its panels and the dialog share the keyboard state, so a test can set that state by
 * hand and look for it in the picture. AppSettings is one instance for the whole process, so the
 * layout is set before use and put back after.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/dialogs/KeyboardMidiDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

// The Computer Keyboard dialog: its painting from the roll's keyboard state, its controls and how
// the roll opens and closes it.

using namespace quillotone;

namespace
{
    // Builds a single left click on c at p, in c's own coordinates. p is also stored as the
    // mouse-down position, so a drag made from it with withNewPosition still knows where the press
    // began.
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
    }

    // The processor is declared before the rig because the rig is given its address: members are
    // built in this order and destroyed in reverse, so the roll goes first.
    struct Host
    {
        Host() : rig (1200, 800, &processor) {}
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;
        KeyboardMidiDialog& open()
        {
            rig->openKeyboardMidiDialog();
            auto* d = rig->getKeyboardMidiDialog();
            EXPECT_NE (d, nullptr);
            return *d;
        }
        juce::Image paint (KeyboardMidiDialog& d)
        {
            juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
            juce::Graphics g (image);
            // Calling paint directly draws only what the dialog itself paints, without child
            // components or the roll behind it.
            d.paint (g);
            return image;
        }
    };
} // namespace

TEST (KeyboardMidiDialog, NoteLabels)
{
    EXPECT_EQ (KeyboardMidiDialog::noteLabel (60), "C4");
    EXPECT_EQ (KeyboardMidiDialog::noteLabel (61), "C#4");
    EXPECT_EQ (KeyboardMidiDialog::noteLabel (36), "C2");
    EXPECT_EQ (KeyboardMidiDialog::noteLabel (127), "G9");
    // The octave is the note divided by 12, less one: 60 gives 5 - 1 = 4, and 127 gives 10 - 1 = 9
    // with remainder 7, a G. 128 lies past the last MIDI note and has no label.
    EXPECT_EQ (KeyboardMidiDialog::noteLabel (128), "");
}

TEST (KeyboardMidiDialog, OpensOnceWhereTheRollPutsItAndClosesWithoutSwitchingOff)
{
    Host h;
    h.rig->getKeys().keyboardMidiOn = true;
    auto& d = h.open();
    const int w = d.getWidth(), hgt = d.getHeight();
    // The dialog sits 20 pixels from the right edge and 70 from the bottom. The lower limits of 10
    // and 30 take over when the roll is too small for that.
    EXPECT_EQ (d.getX(), std::max (10, 1200 - w - 20));
    EXPECT_EQ (d.getY(), std::max (30, 800 - hgt - 70));
    EXPECT_EQ (d.getParentComponent(), h.rig.roll.get());
    h.rig->openKeyboardMidiDialog();
    EXPECT_EQ (h.rig->getKeyboardMidiDialog(), &d) << "one at a time";
    EXPECT_TRUE (h.rig->isAnyOverlayOpen());
    h.paint (d);
    d.mouseDown (pressAt (d, d.closeButton.getCentre()));
    EXPECT_EQ (h.rig->getKeyboardMidiDialog(), nullptr);
    EXPECT_TRUE (h.rig->getKeys().keyboardMidiOn) << "closing keeps keyboard MIDI on";
}

TEST (KeyboardMidiDialog, HeldKeysLayoutButtonsAndControlsReachTheRoll)
{
    Host h;
    auto& settings = AppSettings::instance();
    settings.keyboardLayout = 0;
    auto& keys = h.rig->getKeys();
    keys.keyboardMidiOn = true;
    auto& d = h.open();
    auto plain = h.paint (d);
    // The held map goes from key code to sounding note. Writing it directly sends no MIDI, so the
    // two pictures can differ only through the painting of these keys.
    keys.keyboard.held[(int) 'z'] = 36;
    keys.keyboard.held[(int) 'e'] = 52;
    auto pressed = h.paint (d);
    h.rig.savePng (pressed, "keyboard-dialog.png");
    // The pressed keys are lit in the accent; the others keep their look.
    int changed = 0;
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            changed += plain.getPixelAt (x, y) != pressed.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 500);
    // The layout is measured in units of a 380-wide dialog. Ten slots share what is left after two
    // margins of 12 and nine gaps of 3, which is 51, so a slot is 32.9 units wide.
    const float s = (float) d.getWidth() / 380.0f;
    const float slotW = ((float) d.getWidth() - 51.0f * s) / 10.0f;
    // The sample point is in the middle of the slot, 4 units above the key's lower edge. For Z
    // that is 237 + 42 - 4 = 275 units down.
    const auto keyCentre = [&] (int slot, float y, float hgt) { return juce::Point<float> (12.0f * s + (float) slot * (slotW + 3.0f * s) + slotW / 2.0f, y + hgt - 4.0f * s); };
    const auto accent = juce::Colour (PianoColors::accent());
    const auto zAt = keyCentre (0, 237.0f * s, 42.0f * s), xAt = keyCentre (1, 237.0f * s, 42.0f * s), eAt = keyCentre (2, 129.0f * s, 42.0f * s);
    // Only the hue is compared, so shading of the accent still passes. The saturation limit keeps
    // greys out, as their hue means nothing.
    const auto hueNear = [&] (juce::Colour c) { return std::abs (c.getHue() - accent.getHue()) < 0.08f && c.getSaturation() > 0.3f; };
    EXPECT_TRUE (hueNear (pressed.getPixelAt ((int) zAt.x, (int) zAt.y))) << "Z pressed";
    EXPECT_TRUE (hueNear (pressed.getPixelAt ((int) eAt.x, (int) eAt.y))) << "E pressed";
    EXPECT_FALSE (hueNear (pressed.getPixelAt ((int) xAt.x, (int) xAt.y))) << "X is not";

    // The lit layout button follows the setting; a press on AZERTY writes it.
    const auto lit = [&] (const juce::Image& img, int i) { auto r = d.layoutButtons[(size_t) i]; return hueNear (img.getPixelAt ((int) r.getX() + 3, (int) r.getCentreY())); };
    EXPECT_TRUE (lit (pressed, 0));
    EXPECT_FALSE (lit (pressed, 1));
    d.mouseDown (pressAt (d, d.layoutButtons[1].getCentre()));
    EXPECT_EQ (settings.keyboardLayout, 1);
    const auto azerty = h.paint (d);
    EXPECT_TRUE (lit (azerty, 1));
    EXPECT_FALSE (lit (azerty, 0));
    settings.keyboardLayout = 0;

    // Octave buttons and the switch go through the roll, releasing held notes first.
    keys.keyboard.held.clear();
    keys.keyboard.octave = 3;
    d.mouseDown (pressAt (d, d.octaveUpButton.getCentre()));
    EXPECT_EQ (keys.keyboard.octave, 4);
    d.mouseDown (pressAt (d, d.octaveDownButton.getCentre()));
    d.mouseDown (pressAt (d, d.octaveDownButton.getCentre()));
    EXPECT_EQ (keys.keyboard.octave, 2);
    keys.keyboard.octave = 8;
    d.mouseDown (pressAt (d, d.octaveUpButton.getCentre()));
    EXPECT_EQ (keys.keyboard.octave, 8);
    // At octave 8, Q plays 8 x 12 + 12 = 108; one octave lower it is 96, the value used for the
    // switch below.
    keys.keyboard.held[(int) 'q'] = 108;
    d.mouseDown (pressAt (d, d.octaveDownButton.getCentre()));
    EXPECT_EQ (keys.keyboard.octave, 7);
    EXPECT_TRUE (keys.keyboard.held.empty()) << "an octave change silences held notes";
    keys.keyboard.held[(int) 'q'] = 96;
    d.mouseDown (pressAt (d, d.toggleButton.getCentre()));
    EXPECT_FALSE (keys.keyboardMidiOn);
    EXPECT_TRUE (keys.keyboard.held.empty()) << "switching off silences held notes";
    d.mouseDown (pressAt (d, d.toggleButton.getCentre()));
    EXPECT_TRUE (keys.keyboardMidiOn);

    // A header drag moves it, kept inside the roll.
    const auto before = d.getPosition();
    const juce::Point<float> grip ((float) d.getWidth() / 2.0f, 8.0f);
    d.mouseDown (pressAt (d, grip));
    // Unlimited, this drag would put the dialog thousands of pixels left of the roll; the 40
    // pixels down are an ordinary move.
    auto drag = pressAt (d, grip).withNewPosition (grip + juce::Point<float> (-5000.0f, 40.0f));
    d.mouseDrag (drag);
    d.mouseUp (drag);
    EXPECT_NE (d.getPosition(), before);
    EXPECT_GE (d.getX(), 0);
}

TEST (KeyboardMidiDialog, TheBannerOpensItOnceAndHidesUnderARollPanel)
{
    Host h;
    auto& panels = h.rig->getPanels();
    h.rig->getKeys().keyboardMidiOn = true;
    // Painting works out the banner's rectangle, so it has to run before the rectangle is read,
    // and again after each change to the panels below.
    h.rig.paint();
    const auto banner = panels.keyboardWarning;
    ASSERT_FALSE (banner.isEmpty());
    h.rig.press (banner.getCentre());
    h.rig.release (banner.getCentre());
    auto* opened = h.rig->getKeyboardMidiDialog();
    ASSERT_NE (opened, nullptr);
    h.rig.press (banner.getCentre());
    h.rig.release (banner.getCentre());
    EXPECT_EQ (h.rig->getKeyboardMidiDialog(), opened) << "the open one is raised, not a second made";
    // Comparing pointers would miss a second dialog that the roll had added but did not report, so
    // the children are counted too.
    int dialogs = 0;
    for (auto* child : h.rig->getChildren())
        dialogs += dynamic_cast<KeyboardMidiDialog*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (dialogs, 1);

    panels.stretchOpen = true;
    h.rig.paint();
    EXPECT_TRUE (panels.keyboardWarning.isEmpty()) << "no banner while a roll panel is open";
    panels.stretchOpen = false;
    h.rig.paint();
    EXPECT_FALSE (panels.keyboardWarning.isEmpty());
}
