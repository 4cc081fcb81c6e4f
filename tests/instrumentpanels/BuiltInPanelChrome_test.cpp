// What the four built-in panels share, offscreen: nothing under 100 px, the design scale and
// offset the mouse is mapped with, the switcher's segments and clicks, the panel font, the
// refresh timer and the background-only paint without an instrument.
#include "instrumentpanels/BuiltInPanels.h"
#include "editor/Scale100.h"
#include "instruments/sampler/BuiltInSampler.h"
#include "instruments/sampler/DrumKit.h"
#include "instruments/sf2/SoundFontPlayer.h"
#include "instruments/synth/BuiltInSynth.h"
#include "support/ComponentPictures.h"
#include "ui/StyleFonts.h"

#include <gtest/gtest.h>

namespace
{
    // The press position and the mouse-down position are the same point and the click count is 1,
    // so the panel sees a plain click with no drag. `c` is both the event and the originating
    // component, so `p` must already be in that component's own pixels, not design units.
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }

    // The instruments are declared ahead of the panels that hold their addresses. Members are
    // destroyed in reverse order, so the panels go first; keep that order when adding a member.
    struct Panels
    {
        edtest::Scale100 scale;
        BuiltInSynth synth;
        BuiltInSampler sampler;
        SoundFontPlayer player;
        DrumKit kit;
        BuiltInSynthPanel synthPanel;
        BuiltInSamplerPanel samplerPanel;
        BuiltInSoundFontPanel soundFontPanel;
        BuiltInKitPanel kitPanel;
        std::vector<int> switched;

        Panels()
        {
            synthPanel.setSynth (&synth);
            samplerPanel.setSampler (&sampler);
            soundFontPanel.setPlayer (&player);
            kitPanel.setKit (&kit);
            // The callback captures `this`, so a copied or moved `Panels` would still write to the
            // old object's `switched`. Build it in place as a local.
            for (auto* p : all())
                p->onSwitchInstrument = [this] (int k) { switched.push_back (k); };
        }
        std::array<BuiltInInstrumentPanel*, 4> all() { return {&synthPanel, &samplerPanel, &soundFontPanel, &kitPanel}; }
    };

    // Blank means fully transparent everywhere. One pixel with some alpha is enough to fail, and
    // an image with no pixels counts as blank.
    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    // Each row one colour: the vertical gradient and nothing drawn on it.
    bool onlyBackground (const juce::Image& image)
    {
        // Column 0 is the reference for its row, so the scan starts at x = 1. A transparent image
        // passes too, which is why a caller pairs this with `isBlank`.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 1; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != image.getPixelAt (0, y))
                    return false;
        return true;
    }
} // namespace

TEST (BuiltInPanelChrome, NothingUnder100PixelsAndTheDesignScaleFromThere)
{
    Panels p;
    struct Case
    {
        BuiltInInstrumentPanel* panel;
        float designHeight;
        int periodMs;
    };
    const Case cases[] = {{&p.synthPanel, 756.0f, 33}, {&p.samplerPanel, 600.0f, 50}, {&p.soundFontPanel, 600.0f, 66}, {&p.kitPanel, 600.0f, 33}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panel->getTitle());
        EXPECT_EQ (c.panel->getDesignWidth(), 960.0f);
        EXPECT_EQ (c.panel->getDesignHeight(), c.designHeight);
        EXPECT_EQ (c.panel->getRefreshPeriodMs(), c.periodMs);

        // 99 and 100 sit on either side of the limit, so a `<` swapped for `<=` in the paint check
        // would show here.
        c.panel->setSize (99, 600);
        EXPECT_TRUE (isBlank (testenv::paintInto (*c.panel)));
        c.panel->setSize (100, 600);
        const auto shot = testenv::paintInto (*c.panel);
        EXPECT_FALSE (isBlank (shot));
        // The scale is the smaller of the width and height ratios. At 100 x 600 the synth panel
        // has 100 / 960 = 0.104 against 600 / 756 = 0.79, so the width decides.
        EXPECT_FLOAT_EQ (c.panel->getDesignScale(), 100.0f / 960.0f);
        EXPECT_EQ (shot.getPixelAt (50, 590).getARGB() != shot.getPixelAt (50, 2).getARGB(), true) << "the gradient";
    }
}

TEST (BuiltInPanelChrome, AWidePanelIsCentredAndTheSwitcherTakesPressesThere)
{
    Panels p;
    auto& kit = p.kitPanel;
    // The ratios are 1920 / 960 = 2 and 600 / 600 = 1, so the scale stays 1. The design then
    // covers 960 of the 1920 px and the other 960 is split into 480 on each side.
    kit.setSize (1920, 600);
    const auto shot = testenv::paintInto (kit);
    testenv::savePng (shot, "kit-panel-1920.png");
    EXPECT_FLOAT_EQ (kit.getDesignScale(), 1.0f);
    EXPECT_EQ (kit.getDesignOffset(), juce::Point<float> (480.0f, 0.0f));
    // Switcher bounds are in design units and leave the 480 px offset out. Segments are 72 wide
    // and touch: 698, 770, 842.
    EXPECT_EQ (kit.getSwitcherBounds()[0], juce::Rectangle<float> (698.0f, 9.0f, 72.0f, 24.0f));
    EXPECT_EQ (kit.getSwitcherBounds()[2], juce::Rectangle<float> (842.0f, 9.0f, 72.0f, 24.0f));
    EXPECT_EQ (kit.toDesign ({480.0f + 698.0f + 10.0f, 19.0f}), juce::Point<float> (708.0f, 19.0f));

    // The kit lights no segment: the three fills match, unlike the sampler's own.
    const auto fillOf = [] (const juce::Image& image, const BuiltInInstrumentPanel& panel, int k) {
        // Samples 4 px in from the segment's left and bottom edges. For the kit's first segment
        // that is x = 480 + 698 + 4 = 1182, y = 33 - 4 = 29.
        const auto r = panel.designToLocal (panel.getSwitcherBounds()[(size_t) k]);
        return image.getPixelAt (r.getX() + 4, r.getBottom() - 4);
    };
    EXPECT_EQ (fillOf (shot, kit, 0), fillOf (shot, kit, 1));
    EXPECT_EQ (fillOf (shot, kit, 1), fillOf (shot, kit, 2));
    p.samplerPanel.setSize (1920, 600);
    const auto sampler = testenv::paintInto (p.samplerPanel);
    EXPECT_NE (fillOf (sampler, p.samplerPanel, 1), fillOf (sampler, p.samplerPanel, 0));
    // Equal fills alone could also mean that all three are lit. Matching the sampler's unlit
    // segment settles that the kit's are unlit.
    EXPECT_EQ (fillOf (sampler, p.samplerPanel, 0), fillOf (shot, kit, 0));

    // Local x 1188 maps to design x 708, inside the first segment (698 to 770). Without the offset
    // taken off, the press would miss the switcher.
    kit.mouseDown (pressAt (kit, {480.0f + 698.0f + 10.0f, 19.0f}));
    EXPECT_EQ (p.switched, std::vector<int> {0}) << "SYNTH on the kit's switcher";
}

TEST (BuiltInPanelChrome, APressOnAPanelsOwnSegmentCallsNothing)
{
    Panels p;
    for (auto* panel : p.all())
    {
        SCOPED_TRACE (panel->getTitle());
        panel->setSize (960, 756);
        testenv::paintInto (*panel);
        // A panel whose page is outside 0 to 2 has no segment of its own, so all three presses
        // must then report.
        const int own = panel->getPage();
        for (int k = 0; k < 3; ++k)
        {
            // Cleared before each press, so the comparison with the whole vector also catches a
            // callback that fires twice.
            p.switched.clear();
            const auto r = panel->designToLocal (panel->getSwitcherBounds()[(size_t) k]);
            panel->mouseDown (pressAt (*panel, r.getCentre().toFloat()));
            EXPECT_EQ (p.switched, k == own ? std::vector<int>() : std::vector<int> {k}) << k;
        }
    }
}

TEST (BuiltInPanelChrome, ThePanelFontUndoesTheInterfaceScaleFromHalfUp)
{
    const juce::Font font (22.0f);
    struct Case
    {
        float uiScale, height;
    };
    // The height is divided by the scale, and the scale counts as at least 0.5: 22 / 2 = 11, while
    // 0.3 is raised to 0.5 and gives 22 / 0.5 = 44, not 73.
    for (const auto& c : {Case {2.0f, 11.0f}, Case {0.3f, 44.0f}, Case {0.5f, 44.0f}, Case {1.0f, 22.0f}})
        EXPECT_FLOAT_EQ (makePanelFont (font, c.uiScale).getHeight(), c.height) << c.uiScale;

    // The one-argument form takes the program's scale.
    edtest::Scale100 scale;
    // The setting is a percentage: 200 acts as the factor 2.0 above.
    AppSettings::instance().uiScale = 200;
    EXPECT_FLOAT_EQ (makePanelFont (font).getHeight(), 11.0f);
}

TEST (BuiltInPanelChrome, OnlyAVisiblePanelsTimerRepaints)
{
    Panels p;
    // Id 0 is a real control here, so a check for "hovered" must not treat 0 as none.
    p.synthPanel.hoverControlId = 0; // the synth panel refreshes only while something moves
    for (auto* panel : p.all())
    {
        SCOPED_TRACE (panel->getTitle());
        panel->setVisible (false);
        const int before = panel->getTimerRepaints();
        // Calling the refresh directly makes the count exact, with no message loop or waiting for
        // the period.
        panel->refreshNow();
        EXPECT_EQ (panel->getTimerRepaints(), before);
        panel->setVisible (true);
        panel->refreshNow();
        EXPECT_EQ (panel->getTimerRepaints(), before + 1);
        panel->setVisible (false);
    }
}

// The synth panel's timer repaints while a note sounds or a control is hovered, not when idle.
TEST (BuiltInPanelChrome, TheSynthPanelRefreshesOnlyWhileANoteSoundsOrAControlIsHovered)
{
    Panels p;
    auto& panel = p.synthPanel;
    panel.setVisible (true);
    int count = panel.getTimerRepaints();
    panel.refreshNow();
    EXPECT_EQ (panel.getTimerRepaints(), count) << "idle";

    p.synth.prepareToPlay (48000.0);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
    p.synth.renderNextBlock (buffer, midi);
    // Stage 0 means no note is sounding. If the note had not started, the repaint check below
    // would fail for the wrong reason, so the test stops here.
    ASSERT_NE (p.synth.currentEnvelopeStage(), 0);
    panel.refreshNow();
    EXPECT_EQ (panel.getTimerRepaints(), ++count) << "a note sounds";

    // Swapping in a synth that has played nothing makes the panel idle at once, without rendering
    // the first note's release.
    BuiltInSynth quiet;
    panel.setSynth (&quiet);
    panel.refreshNow();
    EXPECT_EQ (panel.getTimerRepaints(), count);
    panel.hoverControlId = 15;
    panel.refreshNow();
    EXPECT_EQ (panel.getTimerRepaints(), ++count) << "a tooltip may come due";
}

TEST (BuiltInPanelChrome, WithoutAnInstrumentOnlyTheBackgroundAndNoSwitchOrMenu)
{
    edtest::Scale100 scale;
    BuiltInSynthPanel synthPanel;
    BuiltInKitPanel kitPanel;
    int switched = 0;
    // The casts give both entries one type; a braced list of two different pointer types would not
    // compile in a range-for.
    for (BuiltInInstrumentPanel* panel : {(BuiltInInstrumentPanel*) &synthPanel, (BuiltInInstrumentPanel*) &kitPanel})
    {
        panel->onSwitchInstrument = [&] (int) { ++switched; };
        panel->setSize (960, 756);
        const auto shot = testenv::paintInto (*panel);
        EXPECT_TRUE (onlyBackground (shot)) << panel->getTitle();
        // A transparent image would pass `onlyBackground`, so this proves that the gradient was
        // painted.
        EXPECT_FALSE (isBlank (shot));
        // On the synth panel, whose design is exactly 960 x 756, local and design points agree: x
        // 708 is in the first segment and 782 in the second. One of the two is not its own page,
        // so an active switcher would raise the count.
        panel->mouseDown (pressAt (*panel, {698.0f + 10.0f, 19.0f}));
        panel->mouseDown (pressAt (*panel, {772.0f + 10.0f, 19.0f}));
    }
    EXPECT_EQ (switched, 0);
    synthPanel.mouseDown (pressAt (synthPanel, BuiltInSynthPanel::settingsButtonBounds().getCentre()));
    EXPECT_FALSE (synthPanel.isPatchMenuOpen());
    EXPECT_TRUE (synthPanel.buildPatchMenu().empty());

    // With the synth set, the same paint draws the chrome.
    BuiltInSynth synth;
    synthPanel.setSynth (&synth);
    // Shows that the background-only result came from the missing synth and not from the size or
    // the paint helper.
    EXPECT_FALSE (onlyBackground (testenv::paintInto (synthPanel)));
}
