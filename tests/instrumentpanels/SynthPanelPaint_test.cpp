// The synth panel painted offscreen from a live synth holding a chord: the geometry the paint
// records, the envelope handle, the unison bars, the live dots of the sounding voices, and nothing
// recorded without a synth. Pictures are saved in the test's folder.
#include "instrumentpanels/BuiltInPanels.h"
#include "instrumentpanels/SynthPanelControls.h"
#include "editor/Scale100.h"
#include "instruments/synth/BuiltInSynth.h"
#include "support/ComponentPictures.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace synthpanel;

namespace
{
    struct ChordRig
    {
        edtest::Scale100 scale;
        BuiltInSynth synth;
        BuiltInSynthPanel panel;
        juce::AudioBuffer<float> buffer {2, 256};

        ChordRig()
        {
            synth.prepareToPlay (48000.0);
            synth.setVoiceSeeds (7);
            synth.setFilterOn (true);
            synth.setFilterType (0);
            synth.setFilterCutoff (1000.0);
            synth.setSustain (0.7);
            panel.setSynth (&synth);
            panel.setSize (960, 756);
        }
        void render (const juce::MidiBuffer& midi = {})
        {
            synth.renderNextBlock (buffer, midi);
        }
        // Three notes on member channels 2..4, rendered into their sustain.
        void playChord()
        {
            juce::MidiBuffer midi;
            for (int i = 0; i < 3; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (2 + i, 60 + 4 * i, (juce::uint8) (40 + 40 * i)), 0);
            render (midi);
            for (int b = 0; b < 40; ++b)
                render();
        }
        int soundingVoices() const
        {
            int n = 0;
            for (int v = 0; v < BuiltInSynth::numVoices; ++v)
                n += synth.getVoice (v).isActive();
            return n;
        }
    };

    // Pixels that differ between two pictures of one size, inside an area.
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (a.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y);
        return n;
    }

    // Runs of cyan (the unison bars) along one row of the picture.
    int cyanRuns (const juce::Image& image, int y, int x0, int x1)
    {
        int runs = 0;
        bool inside = false;
        for (int x = x0; x < x1; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const bool cyan = c.getBlue() > 120 && c.getGreen() > 100 && c.getRed() < 90;
            runs += cyan && !inside;
            inside = cyan;
        }
        return runs;
    }
} // namespace

TEST (SynthPanelPaint, TheRecordedGeometryAtBothSizes)
{
    ChordRig rig;
    rig.playChord();
    for (const int factor : {1, 2})
    {
        SCOPED_TRACE (factor);
        rig.panel.setSize (960 * factor, 756 * factor);
        const auto shot = testenv::paintInto (rig.panel);
        testenv::savePng (shot, factor == 1 ? "synth-panel-960.png" : "synth-panel-1920.png");
        auto& p = rig.panel;
        EXPECT_FLOAT_EQ (p.getDesignScale(), (float) factor);
        EXPECT_EQ (p.headerTabBounds()[0], juce::Rectangle<float> (700.0f, 9.0f, 72.0f, 24.0f));
        EXPECT_EQ (p.headerTabBounds()[2], juce::Rectangle<float> (844.0f, 9.0f, 72.0f, 24.0f));
        EXPECT_EQ (p.getMenuArea(), juce::Rectangle<int> (924, 10, 22, 22) * factor);
        EXPECT_EQ (p.filterTypeBounds, juce::Rectangle<float> (655.5f, 470.0f, 124.0f, 20.0f));
        EXPECT_FLOAT_EQ (p.filterToggleBounds.getY(), 314.5f);
        EXPECT_EQ (p.filterToggleBounds.getWidth(), 21.0f);
        EXPECT_GT (p.filterToggleBounds.getX(), 483.0f + 22.0f + 20.0f) << "right of the FILTER title";
        EXPECT_FALSE (p.routingDesignBounds().intersects (p.headerTabBounds()[0]));
        EXPECT_FALSE (p.routingDesignBounds().intersects (p.settingsButtonBounds()));

        ASSERT_EQ (p.knobCount, 24);
        const float xs[24] = {77.5f, 143.5f, 209.5f, 275.5f, 341.5f, 407.5f, 612.5f, 682.5f, 752.5f, 822.5f, 118.5f, 180.5f,
                              242.5f, 304.5f, 366.5f, 686.5f, 624.5f, 748.5f, 810.5f, 52.0f, 114.0f, 176.0f, 238.0f, 856.0f};
        for (int k = 0; k < 24; ++k)
        {
            const float y = k < 10 ? 256.0f : k < 19 ? 526.0f : 672.0f;
            EXPECT_EQ (p.knobCentres[(size_t) k], juce::Point<float> (xs[k], y)) << knobCaption (k);
        }
        EXPECT_EQ (p.pressureCardBounds, juce::Rectangle<float> (304.0f, 628.0f, 100.0f, 96.0f));
        EXPECT_EQ (p.slideCardBounds, juce::Rectangle<float> (420.0f, 628.0f, 100.0f, 96.0f));
        EXPECT_EQ (p.panCardBounds, juce::Rectangle<float> (536.0f, 628.0f, 100.0f, 96.0f));
        EXPECT_EQ (p.velocityCardBounds, juce::Rectangle<float> (652.0f, 628.0f, 100.0f, 96.0f));
        EXPECT_EQ (p.macroGrips[0], juce::Rectangle<float> (78.0f, 698.0f, 12.0f, 12.0f));
        EXPECT_EQ (p.macroGrips[3], juce::Rectangle<float> (264.0f, 698.0f, 12.0f, 12.0f));
        EXPECT_FLOAT_EQ (p.pressureGrip.getY(), 613.0f);
        EXPECT_GT (p.pressureGrip.getX(), 304.0f + 7.0f);
        EXPECT_TRUE (p.panCardBounds.contains (p.panCardBounds.getCentre()));
    }
}

// The panel's faces are kept between paints: a resize draws them again at the new size, and the
// values over them come from the synth at every paint. Each picture is held against a panel that
// has never painted before.
TEST (SynthPanelPaint, KeptFacesFollowTheSizeAndTheValuesFollowTheSynth)
{
    ChordRig rig;
    rig.playChord();
    const auto firstPaint = [&rig] (int w, int h) {
        BuiltInSynthPanel fresh;
        fresh.setSynth (&rig.synth);
        fresh.setSize (w, h);
        return testenv::paintInto (fresh);
    };
    const auto small = testenv::paintInto (rig.panel);
    EXPECT_EQ (differingPixels (testenv::paintInto (rig.panel), small, small.getBounds()), 0) << "a second paint draws the same";

    rig.panel.setSize (1920, 1512);
    const auto large = testenv::paintInto (rig.panel);
    testenv::savePng (large, "synth-panel-resized-1920.png");
    EXPECT_EQ (differingPixels (large, firstPaint (1920, 1512), large.getBounds()), 0) << "the faces are drawn again at the new size";
    rig.panel.setSize (960, 756);
    EXPECT_EQ (differingPixels (testenv::paintInto (rig.panel), small, small.getBounds()), 0);

    // A new cutoff shows in the filter section at the next paint, and nowhere else.
    rig.synth.setFilterCutoff (5000.0);
    const auto moved = testenv::paintInto (rig.panel);
    testenv::savePng (moved, "synth-panel-cutoff-5k.png");
    EXPECT_EQ (differingPixels (moved, firstPaint (960, 756), moved.getBounds()), 0);
    const juce::Rectangle<int> filterSection (483, 314, 469, 264), oscillatorSection (8, 44, 469, 264);
    EXPECT_GT (differingPixels (moved, small, filterSection), 200) << "the curve, the marker and the CUTOFF text moved";
    EXPECT_EQ (differingPixels (moved, small, oscillatorSection), 0);
}

TEST (SynthPanelPaint, TheEnvelopePictureAndItsReleaseHandle)
{
    ChordRig rig;
    rig.synth.setAttack (0.0);
    rig.synth.setHold (0.0);
    rig.synth.setDecay (0.1);
    rig.synth.setRelease (0.05);
    rig.synth.setSustain (0.7);
    rig.synth.setReleaseCurve (3.0);
    testenv::paintInto (rig.panel);
    // The picture is the envelope display box inset by 3: (25, 345, 435, 140).
    const auto w = envelopeWidths (0.0, 0.0, 0.1, 0.05, 435.0f);
    const float xR = 25.0f + w.decay + w.sustain;
    EXPECT_NEAR (rig.panel.releaseSegmentBounds.getX(), xR, 1e-3f);
    EXPECT_NEAR (rig.panel.releaseSegmentBounds.getWidth(), w.release, 1e-3f);
    EXPECT_FLOAT_EQ (rig.panel.releaseSegmentBounds.getY(), 347.0f);
    EXPECT_NEAR (rig.panel.releaseHandlePos.x, xR + w.release / 2.0f, 1e-3f);
    EXPECT_NEAR (rig.panel.releaseHandlePos.y, 485.0f - std::pow (0.5f, 3.0f) * 0.7f * 136.0f, 1e-3f);

    // A sustain at 0.02 or below hides the handle where no press reaches it.
    rig.synth.setSustain (0.02);
    testenv::paintInto (rig.panel);
    EXPECT_EQ (rig.panel.releaseHandlePos, juce::Point<float> (-100.0f, -100.0f));
}

// The hold's letter shows only where it fits: a hold of 0.00005 s keeps a fraction of a unit and
// one of 0.0002 s the 4-unit least width, both too narrow, so the letter row stays empty between
// A and D, where a hold of 0.05 s puts its "H".
TEST (SynthPanelPaint, TheHoldLetterOnlyWhereItFits)
{
    ChordRig rig;
    rig.synth.setAttack (0.1);
    rig.synth.setDecay (0.1);
    rig.synth.setRelease (0.05);
    // Letter pixels (lighter than the section) in the letter row below the display box's edge,
    // around x.
    const auto letterPixels = [] (const juce::Image& shot, float x) {
        int n = 0;
        for (int y = 489; y < 497; ++y)
            for (int px = (int) x - 6; px <= (int) x + 6; ++px)
                n += shot.getPixelAt (px, y).getBrightness() > 0.2f;
        return n;
    };
    for (const double hold : {0.00005, 0.0002, 0.05})
    {
        SCOPED_TRACE (hold);
        rig.synth.setHold (hold);
        const auto shot = testenv::paintInto (rig.panel);
        const auto w = envelopeWidths (0.1, hold, 0.1, 0.05, 435.0f);
        const float holdCentre = 25.0f + w.attack + w.hold / 2.0f;
        if (hold < 0.001)
        {
            testenv::savePng (shot, hold < 0.0001 ? "synth-panel-hold-tiny.png" : "synth-panel-hold-narrow.png");
            EXPECT_EQ (letterPixels (shot, holdCentre), 0);
            EXPECT_GT (letterPixels (shot, 25.0f + w.attack / 2.0f), 5) << "the A beside it";
        }
        else
        {
            testenv::savePng (shot, "synth-panel-hold-shown.png");
            EXPECT_GT (letterPixels (shot, holdCentre), 5);
        }
    }
}

TEST (SynthPanelPaint, UnisonBarsForOneTwoAndSevenVoices)
{
    ChordRig rig;
    rig.synth.setDetune (100.0, 0);
    // The unison display box is (497, 72, 441, 146); its bars end 7 above its bottom.
    const int row = 72 + 146 - 9;
    for (const int voices : {1, 2, 7})
    {
        rig.synth.setUnison (voices, 0);
        const auto shot = testenv::paintInto (rig.panel);
        if (voices == 7)
            testenv::savePng (shot, "synth-panel-unison-7.png");
        EXPECT_EQ (cyanRuns (shot, row, 498, 937), voices) << voices << " voices";
    }
    // Blend 0: the side bars shrink to the 4-unit minimum, so a row 8 units up crosses only the
    // centre one; blend 1 lifts them all.
    rig.synth.setUnison (7, 0);
    rig.synth.setBlend (0.0, 0);
    EXPECT_EQ (cyanRuns (testenv::paintInto (rig.panel), row - 8, 498, 937), 1);
    rig.synth.setBlend (1.0, 0);
    EXPECT_EQ (cyanRuns (testenv::paintInto (rig.panel), row - 8, 498, 937), 7);
}

TEST (SynthPanelPaint, LiveDotsOnlyForSoundingVoices)
{
    ChordRig rig;
    const int route = rig.synth.setModRoute (modSrcVelocity, modTgtCutoff, 0.5, false);
    ASSERT_EQ (route, 0);
    const auto p0 = rig.synth.getParams();
    double values[16];
    EXPECT_EQ (getSynthDisplayValues (rig.synth, p0, modSrcVelocity, values), 0) << "nothing sounds yet";
    EXPECT_EQ (getSynthDisplayValues (rig.synth, p0, 1, values), 1) << "a macro always has its value";

    rig.playChord();
    ASSERT_EQ (rig.soundingVoices(), 3);
    const auto p = rig.synth.getParams();
    ASSERT_EQ (getSynthDisplayValues (rig.synth, p, modSrcVelocity, values), 3);
    const auto chord = testenv::paintInto (rig.panel);
    testenv::savePng (chord, "synth-panel-chord.png");
    ASSERT_EQ (rig.panel.ringHandles.size(), 1u) << "one ring: the route on CUTOFF";
    EXPECT_EQ (rig.panel.ringHandles[0].route, 0);
    EXPECT_EQ (rig.panel.ringHandles[0].source, (int) modSrcVelocity);
    EXPECT_NEAR (rig.panel.ringHandles[0].position.getDistanceFrom (rig.panel.knobCentres[knobCutoff]), 28.0f, 1e-3f);

    // Released and rendered until silent: no dots, the same ring.
    juce::MidiBuffer off;
    for (int i = 0; i < 3; ++i)
        off.addEvent (juce::MidiMessage::noteOff (2 + i, 60 + 4 * i), 0);
    rig.render (off);
    ASSERT_TRUE (testenv::waitFor ([&] {
        rig.render();
        return rig.soundingVoices() == 0;
    }));
    EXPECT_EQ (getSynthDisplayValues (rig.synth, rig.synth.getParams(), modSrcVelocity, values), 0);
    const auto silent = testenv::paintInto (rig.panel);
    // The white live dots on the cutoff ring went with the voices.
    const auto whiteNear = [&] (const juce::Image& image) {
        int n = 0;
        const auto c = rig.panel.knobCentres[knobCutoff];
        for (int y = (int) c.y - 31; y <= (int) c.y + 31; ++y)
            for (int x = (int) c.x - 31; x <= (int) c.x + 31; ++x)
            {
                const float d = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (c);
                const auto px = image.getPixelAt (x, y);
                n += d > 26.5f && d < 29.5f && px.getBrightness() > 0.95f && px.getSaturation() < 0.1f;
            }
        return n;
    };
    EXPECT_GT (whiteNear (chord), whiteNear (silent));
}

TEST (SynthPanelPaint, WithoutASynthNothingIsRecorded)
{
    edtest::Scale100 scale;
    BuiltInSynthPanel panel;
    panel.setSize (960, 756);
    testenv::paintInto (panel);
    EXPECT_EQ (panel.knobCount, 0);
    EXPECT_TRUE (panel.ringHandles.empty());
    EXPECT_TRUE (panel.filterTypeBounds.isEmpty());
    EXPECT_TRUE (panel.filterToggleBounds.isEmpty());
    EXPECT_TRUE (panel.velocityCardBounds.isEmpty());
    EXPECT_TRUE (panel.headerTabBounds()[0].isEmpty());
    EXPECT_EQ (panel.releaseHandlePos, juce::Point<float> (-100.0f, -100.0f));
}

TEST (SynthPanelPaint, AtMostThreeRingsPerKnobAtTheirRadii)
{
    ChordRig rig;
    // Four sources on CUTOFF: only the first three in list order get rings and handles.
    for (int source : {0, 1, 2, 3})
        ASSERT_GE (rig.synth.setModRoute (source, modTgtCutoff, 0.4, false), 0);
    ASSERT_GE (rig.synth.setModRoute (modSrcSlide, modTgtDrive, -0.3, true), 0);
    const auto shot = testenv::paintInto (rig.panel);
    testenv::savePng (shot, "synth-panel-rings.png");
    std::vector<int> onCutoff, onDrive;
    for (const auto& h : rig.panel.ringHandles)
    {
        const float toCutoff = h.position.getDistanceFrom (rig.panel.knobCentres[knobCutoff]);
        const float toDrive = h.position.getDistanceFrom (rig.panel.knobCentres[knobDrive]);
        if (toCutoff < toDrive)
        {
            onCutoff.push_back (h.route);
            EXPECT_NEAR (toCutoff, ringRadius ((int) onCutoff.size() - 1), 1e-3f);
        }
        else
            onDrive.push_back (h.route);
    }
    EXPECT_EQ (onCutoff, (std::vector<int> {0, 1, 2}));
    EXPECT_EQ (onDrive, std::vector<int> {4});
    EXPECT_EQ (rig.panel.ringHandles.size(), 4u);
}

TEST (SynthPanelPaint, TheDelayedTooltipStaysOnThePanelAndNeverDuringAKnobDrag)
{
    ChordRig rig;
    testenv::paintInto (rig.panel);
    const auto now = juce::Time::getMillisecondCounter();
    struct Case
    {
        juce::Point<float> mouse;
        int control, activeKnob;
        juce::uint32 restedMs;
        bool shown;
        float x, y;
    };
    // One line of help text: 13 + 24 + 8 high; the Level text takes two.
    const Case cases[] = {
        {{900.0f, 20.0f}, knobCutoff, -1, 1000, true, 724.0f, 4.0f},
        {{100.0f, 400.0f}, knobOct, -1, 1000, true, 114.0f, 400.0f - 45.0f - 10.0f},
        {{100.0f, 400.0f}, knobLevel, -1, 1000, true, 114.0f, 400.0f - 58.0f - 10.0f},
        {{0.0f, 750.0f}, knobGlide, -1, 1000, true, 14.0f, 750.0f - 58.0f - 10.0f},
        {{900.0f, 20.0f}, knobCutoff, 15, 1000, false, 0.0f, 0.0f},
        {{900.0f, 20.0f}, knobCutoff, -1, 100, false, 0.0f, 0.0f},
        {{900.0f, 20.0f}, 103, -1, 1000, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " at " + c.mouse.toString());
        rig.panel.mousePos = c.mouse;
        rig.panel.hoverControlId = c.control;
        rig.panel.activeKnob = c.activeKnob;
        rig.panel.hoverStartMs = now - c.restedMs;
        testenv::paintInto (rig.panel);
        EXPECT_EQ (!rig.panel.tooltipBounds.isEmpty(), c.shown);
        if (c.shown)
        {
            EXPECT_FLOAT_EQ (rig.panel.tooltipBounds.getX(), c.x);
            EXPECT_FLOAT_EQ (rig.panel.tooltipBounds.getY(), c.y);
            EXPECT_FLOAT_EQ (rig.panel.tooltipBounds.getWidth(), 232.0f);
        }
    }
}

// A macro grip dragged over DRIVE lights that knob's target ring, leaves the other targets faint
// and draws none around a knob that is no target.
TEST (SynthPanelPaint, ADraggedGripLightsTheTargetUnderIt)
{
    ChordRig rig;
    testenv::paintInto (rig.panel);
    const auto drive = rig.panel.knobCentres[knobDrive];
    rig.panel.modDragSource = 1;
    rig.panel.modDragPos = drive;
    const auto dragging = testenv::paintInto (rig.panel);
    testenv::savePng (dragging, "synth-panel-grip-drag.png");
    rig.panel.modDragSource = -1;
    const auto still = testenv::paintInto (rig.panel);
    // Pixels that turned pink on the 29-unit circle around a knob.
    const auto pinkOnCircle = [&] (juce::Point<float> c) {
        int n = 0;
        for (int i = 0; i < 360; ++i)
        {
            const float a = (float) i * juce::MathConstants<float>::pi / 180.0f;
            const int x = (int) (c.x + 29.0f * std::cos (a)), y = (int) (c.y + 29.0f * std::sin (a));
            const auto now = dragging.getPixelAt (x, y), before = still.getPixelAt (x, y);
            n += now != before && now.getRed() > now.getGreen() + 40 && now.getRed() > 90;
        }
        return n;
    };
    const int lit = pinkOnCircle (drive);
    const int faint = pinkOnCircle (rig.panel.knobCentres[knobRes]);
    EXPECT_GT (lit, 200) << "the ring under the grip";
    EXPECT_LT (faint, lit / 2) << "another target stays faint";
    EXPECT_EQ (pinkOnCircle (rig.panel.knobCentres[knobWave]), 0) << "no ring around a knob that is no target";
}

// The kept faces reach a target of either format whole: into ARGB the colours it gets into RGB,
// opaque everywhere, and again after a resize has drawn the faces anew.
TEST (SynthPanelPaint, TargetsWithAndWithoutAlphaGetTheSamePicture)
{
    ChordRig rig;
    rig.playChord();
    const auto paint = [&rig] (juce::Image::PixelFormat format) {
        juce::Image image (format, rig.panel.getWidth(), rig.panel.getHeight(), true);
        juce::Graphics g (image);
        rig.panel.paintEntireComponent (g, false);
        return image;
    };
    for (const auto& size : {juce::Point<int> (960, 756), juce::Point<int> (1920, 1512), juce::Point<int> (960, 756)})
    {
        rig.panel.setSize (size.x, size.y);
        const auto argb = paint (juce::Image::ARGB);
        const auto rgb = paint (juce::Image::RGB);
        const auto again = paint (juce::Image::ARGB);
        testenv::savePng (argb, ("synth-panel-argb-" + juce::String (size.x) + ".png").toRawUTF8());
        EXPECT_EQ (differingPixels (argb, rgb, argb.getBounds()), 0) << size.toString();
        EXPECT_EQ (differingPixels (again, argb, argb.getBounds()), 0) << size.toString();
        int clear = 0;
        for (int y = 0; y < argb.getHeight(); y += 3)
            for (int x = 0; x < argb.getWidth(); x += 3)
                clear += argb.getPixelAt (x, y).getAlpha() != 255;
        EXPECT_EQ (clear, 0) << size.toString();
    }
}
