// The Perform tool's overlay as drawn on the one roll rig: the hint pill that follows the transport,
// the gear and its settings panel, the pitch and expression strength sliders and a click outside the
// open panel.
#include "pianoroll/RollRig.h"

#include "pianoroll/paint/PerformOverlay.h"
#include "settings/AppSettings.h"
#include "ui/StyleFonts.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;

namespace
{
    // A plain struct and no gtest fixture: every test makes its own, so each starts with a new
    // rig, a closed panel and the settings below.
    struct PerformRoll
    {
        RollRig rig;
        PerformRoll()
        {
            // The settings are one shared instance, so each value a test changes is put back here.
            // The two strengths differ, which lets a check tell a slider that writes to the wrong
            // one.
            auto& s = AppSettings::instance();
            s.recordSimplifyMode = 0;
            s.recordSimplifyStrength = 1.0f;
            s.recordSimplifyStrengthExpr = 0.75f;
            s.recordCaptureLFOs = true;
            rig->setTool (6);
        }
        PerformOverlayState& overlay() { return rig->getPanels().performOverlay; }
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            rig.paint();
        }
        // Stands in for a host's transport by setting the roll's state. It does not paint, so the
        // overlay follows only at the caller's next paint.
        void play (bool on, double beat = 2.0)
        {
            rig->getState().externalPlayheadActive = on;
            rig->getState().externalPlayheadBeat = beat;
        }
    };

    // Measures in the font the pill is expected to use, so the width checks follow the font's real
    // metrics and need no fixed pixel numbers.
    float textWidth (const juce::String& t) { return (float) juraSemiBoldFont (11.0f).getStringWidth (t); }
} // namespace

TEST (PerformOverlay, ThePillFollowsTheTransportAndOnlyThePerformToolDrawsIt)
{
    PerformRoll t;
    t.rig.paint();
    // A copy, so the gear can be checked against this pill. The gear hangs on the pill's right
    // edge and therefore moves when the text changes its width.
    const auto stopped = t.overlay().pill;
    ASSERT_FALSE (stopped.isEmpty());
    EXPECT_FLOAT_EQ (stopped.getWidth(), textWidth ("Press Space, then click+drag to paint pitch live") + 20.0f);
    const auto a = t.rig.view().getNoteArea();
    EXPECT_FLOAT_EQ (stopped.getY(), a[1] + 6.0f);
    // The note area is read as left, top and width in elements 0, 1 and 2: left plus half the
    // width is the middle.
    EXPECT_NEAR (stopped.getCentreX(), a[0] + a[2] * 0.5f, 0.01f);
    EXPECT_EQ (t.overlay().gear, juce::Rectangle<float> (stopped.getRight() + 6.0f, stopped.getY(), 22.0f, 22.0f));

    t.play (true);
    t.rig.paint();
    EXPECT_FLOAT_EQ (t.overlay().pill.getWidth(), textWidth ("Click+drag to paint pitch at the playhead") + 20.0f)
        << "playing changes the text without a click";

    t.rig->setTool (1);
    t.rig.paint();
    // Hits are tested against the rectangle from the last paint, so it must be emptied when the
    // tool changes, or an invisible gear would still take clicks.
    EXPECT_TRUE (t.overlay().gear.isEmpty()) << "another tool: nothing to hit";
}

TEST (PerformOverlay, TheSettingsPanelSetsTheReductionTheDetailAndLfoCapture)
{
    PerformRoll t;
    t.rig.paint();
    t.click (t.overlay().gear.getCentre());
    ASSERT_TRUE (t.overlay().panelOpen);
    const auto image = t.rig.paint();
    t.rig.savePng (image, "perform-panel.png");
    ASSERT_FALSE (t.overlay().panel.isEmpty());
    EXPECT_EQ (t.overlay().panel.getWidth(), 300.0f);
    EXPECT_EQ (t.overlay().panel.getHeight(), 162.0f);
    for (const auto& r : { t.overlay().detailTrack, t.overlay().expressionTrack, t.overlay().lfoCapture })
        EXPECT_TRUE (t.overlay().panel.contains (r)) << "every control inside the panel";
    EXPECT_GE (t.overlay().expressionTrack.getY(), t.overlay().detailTrack.getBottom());

    // "Off" dims the Pitch detail bar.
    const auto bar = t.overlay().detailTrack;
    // The strength starts at 1.0, so the bar is filled at this point, 40 px from its left end, in
    // both pictures and only the dimming can change the pixel.
    const auto fillAt = juce::Point<float> (bar.getX() + 40.0f, bar.getCentreY());
    const auto bright = pixel (image, fillAt.x, fillAt.y);
    t.click (t.overlay().modes[2].getCentre());
    // The index of the mode button is also the value stored in the settings.
    EXPECT_EQ (AppSettings::instance().recordSimplifyMode, 2);
    const auto dimmed = t.rig.paint();
    t.rig.savePng (dimmed, "perform-panel-off.png");
    EXPECT_LT (pixel (dimmed, fillAt.x, fillAt.y).getPerceivedBrightness(), bright.getPerceivedBrightness() - 0.05f);
    // Leaves "Off" again before the Pitch detail slider is tried.
    t.click (t.overlay().modes[1].getCentre());
    EXPECT_EQ (AppSettings::instance().recordSimplifyMode, 1);

    // A click 4 px above the bar grabs it; the drag follows; the release saves once.
    const auto track = t.overlay().detailTrack;
    const juce::Point<float> above (track.getX() + track.getWidth() * 0.25f, track.getY() - 3.5f);
    t.rig.press (above);
    // The press alone already sets the value from its x position, a quarter of the way along. The
    // tolerance of 0.01 allows for presses in whole pixels.
    EXPECT_NEAR (AppSettings::instance().recordSimplifyStrength, 0.25f, 0.01f);
    t.rig.dragTo ({ track.getX() + track.getWidth() * 0.75f, track.getCentreY() });
    EXPECT_NEAR (AppSettings::instance().recordSimplifyStrength, 0.75f, 0.01f);
    // Reads the settings file anew on each call, from the first settings.json found below the home
    // folder. A missing file or key gives -1, which no strength can equal.
    const auto saved = [] (const char* key)
    {
        const auto json = juce::File::getSpecialLocation (juce::File::userHomeDirectory).findChildFiles (juce::File::findFiles, true, "settings.json");
        return json.isEmpty() ? -1.0 : (double) juce::JSON::parse (json[0].loadFileAsString()).getProperty (key, -1.0);
    };
    const auto savedStrength = [&saved] { return saved ("recordSimplifyStrength"); };
    const float live = AppSettings::instance().recordSimplifyStrength;
    // The live value is near 0.75, while the file holds either the earlier 1.0 or nothing (-1);
    // both are further than 0.1 away.
    EXPECT_GT (std::abs (savedStrength() - live), 0.1) << "not saved while dragging";
    t.rig.release ({ track.getX() + track.getWidth() * 0.75f, track.getCentreY() });
    EXPECT_NEAR (savedStrength(), live, 1.0e-6) << "saved at the release";
    t.rig.paint();

    // The expression slider below it writes the lanes' strength, and leaves the pitch's alone.
    const auto lanes = t.overlay().expressionTrack;
    t.rig.press ({ lanes.getX() + lanes.getWidth() * 0.2f, lanes.getCentreY() });
    // Ends 3 px below the bar: once a slider is held, the drag follows x only, so the value is
    // still 0.4.
    t.rig.dragTo ({ lanes.getX() + lanes.getWidth() * 0.4f, lanes.getBottom() + 3.0f });
    EXPECT_NEAR (AppSettings::instance().recordSimplifyStrengthExpr, 0.4f, 0.01f);
    EXPECT_NEAR (AppSettings::instance().recordSimplifyStrength, live, 1.0e-6f);
    // The file holds 0.75, the constructor's value, from an earlier save, since a save writes the
    // other settings along with the changed one.
    EXPECT_NEAR (saved ("recordSimplifyStrengthExpr"), 0.75, 1.0e-6) << "not saved while dragging";
    t.rig.release ({ lanes.getX() + lanes.getWidth() * 0.4f, lanes.getCentreY() });
    EXPECT_NEAR (saved ("recordSimplifyStrengthExpr"), AppSettings::instance().recordSimplifyStrengthExpr, 1.0e-6);
    t.rig.paint();

    t.click (t.overlay().lfoCapture.getCentre());
    EXPECT_FALSE (AppSettings::instance().recordCaptureLFOs);
    EXPECT_TRUE (t.overlay().panelOpen) << "presses inside keep it open";
}

TEST (PerformOverlay, AClickOutsideTheOpenPanelClosesItAndStillRecords)
{
    PerformRoll t;
    t.play (true);
    t.rig.paint();
    t.click (t.overlay().gear.getCentre());
    ASSERT_TRUE (t.overlay().panelOpen);
    const auto in = t.rig.at (6.0, 76.0);
    // Guards the test itself: if the panel ever grew over this point, the press would no longer be
    // one outside it.
    ASSERT_FALSE (t.overlay().panel.contains (in));
    t.rig.press (in);
    EXPECT_FALSE (t.overlay().panelOpen);
    EXPECT_TRUE (t.rig->getState().performArmed || t.rig->getState().performCapturing) << "the press went on to record";
    t.rig.release (in);
    t.rig.paint();
    // The press clears the open flag, but the rectangle is emptied only by the paint that follows.
    EXPECT_TRUE (t.overlay().panel.isEmpty());
}

// Each slider takes presses up to 2 px beside its bar and 4 px above or below it, and no further;
// the other slider's value stays.
TEST (PerformOverlay, TheStrengthSlidersTakePressesTwoPixelsBesideAndFourAboveOrBelow)
{
    PerformRoll t;
    t.rig.paint();
    t.click (t.overlay().gear.getCentre());
    ASSERT_TRUE (t.overlay().panelOpen);
    t.rig.paint();
    struct Case
    {
        float x, y;
        bool takes;
    };
    auto& settings = AppSettings::instance();
    // Indexed like sliderTrack: 0 is the pitch strength, 1 the expression strength, so 1 - slider
    // is always the other one.
    float* const values[] { &settings.recordSimplifyStrength, &settings.recordSimplifyStrengthExpr };
    for (int slider = 0; slider < 2; ++slider)
    {
        const auto track = t.overlay().sliderTrack (slider);
        ASSERT_FALSE (track.isEmpty());
        // Presses come in whole pixels: the first pixel at or past each grown edge, and the one before it.
        const auto first = [] (float edge) { return std::ceil (edge); };
        const float mx = std::round (track.getCentreX()), my = std::round (track.getCentreY());
        // The grown area includes its left and top edges but not its right and bottom ones. With a
        // grown left edge at 98.4, pixel 99 is taken and 98 is not; with a right edge at 300, 299
        // is taken and 300 is not.
        const float left = first (track.getX() - 2.0f), right = first (track.getRight() + 2.0f);
        const float top = first (track.getY() - 4.0f), bottom = first (track.getBottom() + 4.0f);
        const Case cases[] = {
            { left, my, true },       { left - 1.0f, my, false },  { right - 1.0f, my, true },   { right, my, false },
            { mx, top, true },        { mx, top - 1.0f, false },   { mx, bottom - 1.0f, true },  { mx, bottom, false },
        };
        for (const auto& c : cases)
        {
            *values[0] = *values[1] = 0.5f;
            t.rig.press ({ c.x, c.y });
            // Read before the release, which sets the active slider back to -1.
            const int grabbed = t.overlay().activeSlider;
            const float value = *values[slider], other = *values[1 - slider];
            t.rig.release ({ c.x, c.y });
            t.rig.paint();
            EXPECT_EQ (grabbed == slider, c.takes) << slider << ": " << c.x << ", " << c.y;
            // Presses beside the bar are held to its ends: 2 px left of it would give a value just
            // below 0 and is stored as 0, and one past the right end as 1.
            if (c.takes)
                EXPECT_NEAR (value, std::clamp ((c.x - track.getX()) / track.getWidth(), 0.0f, 1.0f), 1.0e-4f) << c.x << ", " << c.y;
            else
                EXPECT_EQ (value, 0.5f) << slider << ": " << c.x << ", " << c.y;
            // The other value is checked only when the other slider was not the one grabbed,
            // because in that case its change is the right result.
            if (grabbed != 1 - slider) // the rows touch: a pixel past one grown edge may be the other's
            {
                EXPECT_EQ (other, 0.5f) << "the other slider stays";
            }
            EXPECT_EQ (t.overlay().activeSlider, -1) << "the release lets go";
            EXPECT_TRUE (t.overlay().panelOpen) << "presses inside the panel keep it open";
        }
    }
}
