/*
 * Each test builds a Dropper, which paints a roll with its design panel open and routes screen
 * reading through the makeScreenSampler hook to a FakeSampler. Panel clicks go through the rig at
 * positions looked up in the hit zones, while overlay events are handed straight to the overlay's
 * own handlers. The sampler records into the shared FakeScreen, so a test can set the pixel,
 * refuse the read, see where it was asked and count live samplers. Picks write to the process-wide
 * theme registry, so Dropper saves that state on construction and puts it back on destruction.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/eyedropper/EyedropperOverlay.h"
#include "pianoroll/eyedropper/ScreenSampler.h"
#include "pianoroll/panels/DesignPanelRoll.h"
#include "pianoroll/panels/DesignThemes.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "pianoroll/settings/ThemeSlotEditor.h"
#include "settings/ThemeColours.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

// The eyedropper over the roll's window, with a fake screen: opened by the design panel's button,
// a press dragged anywhere and released picks the pixel there into the edited theme colour; Esc
// and a right press cancel; its callbacks outlive the roll harmlessly.

using namespace quillotone;
using namespace quillotone::designpanel;
using MK = juce::ModifierKeys;

namespace
{
    // Exact equality over the fields listed here; a change to a ThemeColours field that is not
    // listed would go unnoticed.
    bool sameColours (const ThemeColours& a, const ThemeColours& b)
    {
        return a.background == b.background && a.accent == b.accent && a.accent2 == b.accent2 && a.noteDefault == b.noteDefault
               && a.gridLine == b.gridLine && a.playheadColor == b.playheadColor && a.headerBg == b.headerBg;
    }

    // What the fake screen shows, what it was asked, and how many samplers are alive.
    struct FakeScreen
    {
        juce::Colour colour { 0xFFFF3366u };
        bool readable = true;
        std::vector<juce::Point<int>> asked;
        int made = 0, alive = 0;
    };

    class FakeSampler : public ScreenSampler
    {
    public:
        explicit FakeSampler (FakeScreen& s) : screen (s) { ++screen.made, ++screen.alive; }
        ~FakeSampler() override { --screen.alive; }
        bool sample (juce::Point<int> p, juce::Colour& out) override
        {
            // Logged before the readable check, so refused reads appear in the list as well.
            screen.asked.push_back (p);
            // A refusal leaves `out` untouched, so the caller has only the return value to tell it
            // that there is no colour.
            if (!screen.readable)
                return false;
            out = screen.colour;
            return true;
        }

    private:
        FakeScreen& screen;
    };

    struct Dropper
    {
        rollrig::RollRig rig { 1200, 900 };
        FakeScreen screen;
        ThemeRegistry& registry = ThemeRegistry::instance();
        // Initialised after registry, which it reads, and before the constructor body runs, so
        // both snapshots hold the state from before the test touched anything.
        const int themeBefore = registry.current;
        const ThemeColours customBefore = registry.getCustom();

        Dropper()
        {
            // Each call makes a new sampler bound to this Dropper's screen. The hook has to be in
            // place before an overlay is opened, and since it captures `this`, the Dropper must
            // stay where it was built.
            rig->getHooks().makeScreenSampler = [this] { return std::make_unique<FakeSampler> (screen); };
            rig->getPanels().designModalOpen = true;
            rig->getPanels().designTab = 0;
            rig.paint();
            rig.paint(); // the panel's height follows the measured content
        }
        ~Dropper()
        {
            // The registry is a singleton, so without this a picked colour or a selected theme
            // would carry over into later tests.
            registry.getCustom() = customBefore;
            registry.setCurrent (themeBefore);
        }

        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            // Repainting brings the hit zones up to date, so the next control() lookup finds the
            // panel as this click left it.
            rig.paint();
        }
        juce::Rectangle<float> control (Control kind, int sub = -1) { return controlRect (rig->getHitZones(), kind, sub); }
        void editSlot (int slot) { click (control (colourSlot, slot).getCentre()); }
        EyedropperOverlay* openByButton()
        {
            click (control (eyedropper).getCentre());
            return rig->getEyedropper();
        }

        // Builds an event whose position is relative to the overlay. The press position is always
        // p itself and the dragged flag is false, so the event carries no drag distance; an
        // overlay handler can go only by the current position and the modifiers.
        static juce::MouseEvent at (EyedropperOverlay& o, juce::Point<float> p, MK mods)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &o, &o,
                                     now, p, now, 1, false);
        }
        // A press in the overlay dragged to `to` (inside the window or not) and released there.
        void pick (juce::Point<float> from, juce::Point<float> to)
        {
            auto* o = rig->getEyedropper();
            // On failure this leaves pick() only, and the calling test carries on.
            ASSERT_NE (o, nullptr);
            juce::Component::SafePointer<EyedropperOverlay> safe (o);
            o->mouseDown (at (*o, from, MK::leftButtonModifier));
            // A halfway step, so the overlay sees a move before the final one: from (300, 300) to
            // (5000, 40) it is (2650, 170).
            o->mouseDrag (at (*o, (from + to) / 2.0f, MK::leftButtonModifier));
            o->mouseDrag (at (*o, to, MK::leftButtonModifier));
            o->mouseUp (at (*o, to, MK::leftButtonModifier));
        }
    };
} // namespace

TEST (Eyedropper, TheButtonOpensItOverTheWindowAndAPickIntoAPresetSeedsCustomFirst)
{
    Dropper d;
    auto& registry = d.registry;
    registry.setCurrent (1);
    // A copy, so the later comparison with themes[1] can detect a change to the preset.
    const auto preset = registry.themes[1];
    d.rig.paint();
    d.editSlot (5); // "Acc 2"
    // The control's sub-index is not the edited target: slot 5 gives target 3 and slot 7 gives 6,
    // so neither can be worked out from the other by a fixed offset.
    ASSERT_EQ (d.rig->getThemeSlots().target, 3);
    auto* overlay = d.openByButton();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), d.rig->getTopLevelComponent());
    EXPECT_EQ (overlay->getBounds(), d.rig->getTopLevelComponent()->getLocalBounds());
    EXPECT_EQ (overlay->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    EXPECT_EQ (d.screen.alive, 1) << "one sampler while it is open";

    // Becomes null when the component is deleted, which lets the checks below tell removal from
    // the window apart from the later deletion.
    juce::Component::SafePointer<EyedropperOverlay> safe (overlay);
    d.pick ({300.0f, 300.0f}, {5000.0f, 40.0f}); // released far outside the window
    ASSERT_FALSE (d.screen.asked.empty());
    // Compared without any offset, so this relies on overlay and screen coordinates agreeing in
    // the rig.
    EXPECT_EQ (d.screen.asked.back(), juce::Point<int> (5000, 40)) << "sampled where it was let go";
    EXPECT_EQ (registry.current, ThemeRegistry::getCustomIndex());
    EXPECT_EQ (registry.getCurrent().accent2, 0xFFFF3366u);
    EXPECT_EQ (registry.getCurrent().background, preset.background) << "seeded with the preset";
    EXPECT_EQ (registry.themes[1].accent2, preset.accent2) << "the preset itself unchanged";
    const auto hsb = d.rig->getThemeSlots().edited;
    EXPECT_FLOAT_EQ (hsb.brightness, 1.0f);
    // For FF3366 the largest channel is 255 and the smallest 0x33 = 51, so saturation is (255 -
    // 51) / 255 = 0.8 and brightness is 1.
    EXPECT_FLOAT_EQ (hsb.saturation, (255.0f - 0x33) / 255.0f);
    EXPECT_NEAR (hsb.hue, juce::Colour (0xFFFF3366u).getHue(), 1e-6f);

    EXPECT_FALSE (d.rig->isEyedropperOpen());
    EXPECT_FALSE (d.rig->getPanels().designState.eyedropperArmed);
    EXPECT_EQ (d.screen.alive, 0) << "the connection goes with it";
    ASSERT_NE (safe.getComponent(), nullptr) << "not deleted inside its own release";
    EXPECT_EQ (safe->getParentComponent(), nullptr) << "but out of the window at once";
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (safe.getComponent(), nullptr) << "deleted once its own press returned";
}

TEST (Eyedropper, ThePlayheadSlotRecoloursTheThemeAndTheRollsPlayhead)
{
    Dropper d;
    d.editSlot (7); // "Playhead"
    ASSERT_EQ (d.rig->getThemeSlots().target, 6);
    d.screen.colour = juce::Colour (0xFFFF0000u);
    d.openByButton();
    d.pick ({400.0f, 400.0f}, {410.0f, 420.0f});
    // pick() does not repaint, so the theme, the view values and the timeline's paint input are
    // all read here with no rig.paint() since the release.
    EXPECT_EQ (d.registry.getCurrent().playheadColor, 0xFFFF0000u);
    EXPECT_EQ (d.rig->getViewValues().playheadColour, 0xFFFF0000u);
    EXPECT_EQ (d.rig->getTimelinePaint().in.playheadColour, juce::Colour (0xFFFF0000u));
}

TEST (Eyedropper, NoSlotAFailedReadEscapeAndARightPress)
{
    Dropper d;
    const auto before = d.registry.getCustom();
    const int current = d.registry.current;

    // No slot edited: a pick changes nothing and still closes it.
    d.rig->getThemeSlots().target = -1;
    // Opened directly rather than by the button, so no click or repaint comes between clearing the
    // target and opening.
    d.rig->openEyedropper (true);
    d.pick ({300.0f, 300.0f}, {320.0f, 320.0f});
    EXPECT_FALSE (d.rig->isEyedropperOpen());
    EXPECT_EQ (d.registry.current, current);
    EXPECT_TRUE (sameColours (d.registry.getCustom(), before));

    // A pixel that cannot be read: no colour, and it waits for another try.
    d.editSlot (4);
    // The sampler reads this flag on every call, so it also governs an overlay that is already
    // open.
    d.screen.readable = false;
    auto* overlay = d.openByButton();
    ASSERT_NE (overlay, nullptr);
    d.pick ({300.0f, 300.0f}, {-50.0f, -50.0f});
    EXPECT_TRUE (d.rig->isEyedropperOpen());
    EXPECT_FALSE (overlay->hasSample());
    EXPECT_EQ (d.registry.current, current);
    EXPECT_TRUE (sameColours (d.registry.getCustom(), before));

    // Esc, and a right press, cancel; other keys are not its own.
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress ('a')));
    // Returning false leaves the key for other components to handle; Esc counts only without
    // modifiers.
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, MK::shiftModifier, 0)));
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (d.rig->isEyedropperOpen());
    // The cancelled overlay is finished with, so the pointer is replaced by the newly opened one
    // before it is used again.
    overlay = d.openByButton();
    ASSERT_NE (overlay, nullptr);
    overlay->mouseDown (Dropper::at (*overlay, {10.0f, 10.0f}, MK::rightButtonModifier));
    EXPECT_FALSE (d.rig->isEyedropperOpen());
    EXPECT_EQ (d.registry.current, current);

    // Closing the design panel closes it too, and the roll's crosshair goes with it.
    d.openByButton();
    ASSERT_TRUE (d.rig->isEyedropperOpen());
    // The crosshair is set by a move over the roll, but the check after closePanel() expects the
    // normal cursor without a further move.
    d.rig->mouseMove (d.rig.mouseAt ({5.0f, 300.0f}));
    EXPECT_EQ (d.rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    auto env = environmentFor (*d.rig);
    closePanel (env);
    EXPECT_FALSE (d.rig->isEyedropperOpen());
    EXPECT_EQ (d.rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (d.screen.alive, 0);
}

TEST (Eyedropper, TheSwatchFollowsThePointerWithTheColoursHex)
{
    Dropper d;
    d.editSlot (4);
    auto* overlay = d.openByButton();
    ASSERT_NE (overlay, nullptr);
    const juce::Point<float> p (500.0f, 300.0f);
    overlay->mouseDown (Dropper::at (*overlay, p, MK::leftButtonModifier));
    // The press alone takes a sample; no drag or release is needed for the swatch to show.
    ASSERT_TRUE (overlay->hasSample());
    EXPECT_EQ (overlay->sampledColour(), juce::Colour (0xFFFF3366u));
    // Starts fully transparent, so a pixel with zero alpha is one the overlay did not paint.
    juce::Image image (juce::Image::ARGB, overlay->getWidth(), overlay->getHeight(), true);
    {
        // The inner scope ends the Graphics before the image is saved and its pixels are read.
        juce::Graphics g (image);
        overlay->paintEntireComponent (g, true);
    }
    d.rig.savePng (image, "eyedropper-swatch.png");
    const auto box = EyedropperOverlay::swatchBox (p.toInt());
    EXPECT_EQ (image.getPixelAt (box.getX() + 14, box.getY() + 14), juce::Colour (0xFFFF3366u)) << "the swatch";
    EXPECT_EQ (image.getPixelAt (box.getX() - 5, box.getY() - 5).getAlpha(), 0) << "clear beyond the box";
    int white = 0; // the hex text
    for (int y = box.getY() + 3; y < box.getBottom() - 3; ++y)
        for (int x = box.getX() + 32; x < box.getRight() - 2; ++x)
            white += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (white, 20);
    overlay->mouseExit (Dropper::at (*overlay, p, MK()));
    EXPECT_FALSE (overlay->hasSample());
}

TEST (Eyedropper, CallbacksArrivingAfterTheRollWentDoNothing)
{
    FakeScreen screen;
    std::function<bool (juce::Point<int>, juce::Colour&)> sample;
    std::function<void (juce::Colour)> picked;
    std::function<void()> cancel;
    {
        Dropper d;
        d.editSlot (4);
        auto* overlay = d.openByButton();
        ASSERT_NE (overlay, nullptr);
        // Copies of the std::functions, which stay callable after the overlay that held them is
        // destroyed.
        sample = overlay->sampler;
        picked = overlay->onColourPicked;
        cancel = overlay->onCancel;
        juce::Colour c;
        // Shows that the callback works while the roll is alive, so the false result below comes
        // from the roll being gone.
        EXPECT_TRUE (sample ({1, 1}, c));
        // Destroys the roll while the overlay is still open and the Dropper is alive, so the
        // sampler count can still be read.
        d.rig.roll.reset();
        EXPECT_EQ (d.screen.alive, 0);
    }
    juce::Colour c (0xFF010203u);
    EXPECT_FALSE (sample ({1, 1}, c));
    // A refused sample must also leave the caller's colour as it was.
    EXPECT_EQ (c, juce::Colour (0xFF010203u));
    // Taken after the Dropper has restored the registry, so a difference below could come only
    // from the two late callbacks.
    const auto custom = ThemeRegistry::instance().getCustom();
    picked (juce::Colour (0xFF00FF00u));
    cancel();
    EXPECT_TRUE (sameColours (ThemeRegistry::instance().getCustom(), custom));
    EXPECT_TRUE (testenv::runPostedCalls());
}
