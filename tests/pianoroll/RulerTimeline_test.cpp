// The ruler's numbers and ticks and the timeline bar over it: paste cursor and time-range selection.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/BeatNumbers.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/StyleFonts.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Zoom so that one beat is ppb pixels wide.
void setPixelsPerBeat (RollView& v, float ppb)
{
    v.zoomX = ppb * (float) v.canvasLengthBeats / (float) (v.width - v.keyColumnWidth);
}

const RulerTick* tickAt (const TimelinePaint& t, float x, float yTop)
{
    for (const auto& tick : t.rulerTicks)
        if (std::abs (tick.x - std::floor (x)) < 0.5f && std::abs (tick.yTop - yTop) < 0.01f)
            return &tick;
    return nullptr;
}
} // namespace

TEST (RulerNumbers, FadeStepAndLabels)
{
    for (float k : { 1.0f, 1.5f })
    {
        EXPECT_NEAR (beatNumberFade (15.0f * k, k) * 0.55f, 0.055f, 1e-6f) << k;
        EXPECT_FLOAT_EQ (beatNumberFade (24.0f * k, k), 1.0f) << k;
        EXPECT_FLOAT_EQ (beatNumberFade (14.0f * k, k), 0.0f) << k;
    }
    // Bars of 10 px with labels of 30 px: every fourth bar (8 px of spacing included).
    EXPECT_EQ (barLabelStep (10.0f, 30.0f, 1.0f), 4);
    EXPECT_EQ (barLabelStep (60.0f, 30.0f, 1.0f), 1);

    const struct
    {
        int numerator, denominator;
        double startBar, beat;
        const char* label;
    } rows[] = {
        { 4, 4, 1.0, 0.0, "1.1" },  { 4, 4, 1.0, 5.0, "2.2" },   { 4, 4, 5.0, 0.0, "5.1" },
        { 4, 4, 2.5, 0.0, "2.3" },  { 4, 4, 2.5, 2.0, "3.1" },   { 7, 8, 1.0, 0.5, "1.2" },
        { 7, 8, 1.0, 3.0, "1.7" },  { 7, 8, 1.0, 3.5, "2.1" },
    };
    for (const auto& r : rows)
    {
        RollView v;
        v.numerator = r.numerator;
        v.denominator = r.denominator;
        EXPECT_EQ (RulerCounting::of (v, r.startBar).barAndBeat (r.beat), juce::String (r.label)) << r.label;
    }
    RollView v;
    EXPECT_EQ (RulerCounting::of (v, 5.0).barNumber (0.0), 5);
    EXPECT_EQ (RulerCounting::of (v, 1.0).barNumber (8.0), 3);
}

// A ruler label laid out once and placed again leaves every pixel as the framework's drawText
// does, wherever the scroll puts it: texts of several lengths (one too long for its box), both
// ruler fonts, boxes at many places along the ruler, at two physical scales, the same text drawn
// again at another place after others, and a box that the clip cuts.
TEST (RulerNumbers, LabelsPlacedAgainLookAsDrawTextDrawsThem)
{
    const juce::String texts[] = { "1", "12.3", "128.4", "2048.16", "3.2" };
    for (const float scale : { 1.0f, 2.0f })
        for (const bool bars : { false, true })
        {
            SCOPED_TRACE (juce::String ("scale ") + juce::String (scale) + (bars ? " bar font" : " beat font"));
            const auto font = bars ? juraSemiBoldFont (10.0f) : juraMediumFont (9.0f);
            juce::Image framework (juce::Image::ARGB, (int) (900 * scale), (int) (30 * scale), true);
            juce::Image ours (juce::Image::ARGB, framework.getWidth(), framework.getHeight(), true);
            for (auto* image : { &framework, &ours })
            {
                juce::Graphics g (*image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.fillAll (juce::Colour (0xFF1E2230u));
                g.reduceClipRegion (0, 0, 880, 30);
                g.setColour (juce::Colour (0xFFE2E8F0u).withAlpha (0.55f));
                g.setFont (font);
                for (int i = 0; i < 60; ++i)
                {
                    const auto& text = texts[(size_t) (i * 7 % 5)];
                    const juce::Rectangle<int> box (i * 15 - 7 + (i % 3), 2 + i % 2, 40, 20);
                    if (image == &framework)
                        g.drawText (text, box, juce::Justification::centred, false);
                    else
                        drawRulerLabel (g, text, box);
                }
            }
            int differing = 0, inked = 0;
            for (int y = 0; y < framework.getHeight(); ++y)
                for (int x = 0; x < framework.getWidth(); ++x)
                {
                    differing += framework.getPixelAt (x, y) == ours.getPixelAt (x, y) ? 0 : 1;
                    inked += framework.getPixelAt (x, y) == framework.getPixelAt (0, 0) ? 0 : 1;
                }
            EXPECT_EQ (differing, 0);
            EXPECT_GT (inked, 500) << "the labels were drawn";
        }
}

TEST (RulerNumbers, TicksQueuedForBeatsAndBars)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    auto& t = rig->getTimelinePaint();
    const float T = (float) v.noteAreaTop;

    // 15 px per beat: beat numbers at alpha 0.055, their ticks 4 px long in the label colour.
    setPixelsPerBeat (v, 15.0f);
    rig.savePng (rig.paint(), "ruler-15ppb.png");
    const auto* beatTick = tickAt (t, v.beatToX (1.0), T - 4.0f);
    ASSERT_NE (beatTick, nullptr);
    EXPECT_NEAR (juce::Colour (beatTick->colour).getFloatAlpha(), 0.055f, 0.004f);
    EXPECT_FLOAT_EQ (beatTick->yBottom, T);
    // Bar ticks are 7 px long at full alpha.
    const auto* barTick = tickAt (t, v.beatToX (4.0), T - 7.0f);
    ASSERT_NE (barTick, nullptr);
    EXPECT_EQ (juce::Colour (barTick->colour).getAlpha(), 255);

    setPixelsPerBeat (v, 40.0f);
    rig.paint();
    beatTick = tickAt (t, v.beatToX (1.0), T - 4.0f);
    ASSERT_NE (beatTick, nullptr);
    EXPECT_NEAR (juce::Colour (beatTick->colour).getFloatAlpha(), 0.55f, 0.004f);

    // Bars 10 px wide (2.5 px a beat): no beat numbers, every fourth bar labelled.
    setPixelsPerBeat (v, 2.5f);
    v.scrollX = 0.0f;
    rig.paint();
    EXPECT_EQ (tickAt (t, v.beatToX (1.0), T - 4.0f), nullptr);
    EXPECT_NE (tickAt (t, v.beatToX (16.0), T - 7.0f), nullptr);
    EXPECT_EQ (tickAt (t, v.beatToX (4.0), T - 7.0f), nullptr);

    // A bar line within 4 px of the right edge carries no label (and no label tick).
    setPixelsPerBeat (v, 40.0f);
    v.scrollX = 0.0f;
    const float W = (float) v.width;
    v.scrollX = (float) (32.0 - (W - 2.0f - (float) v.keyColumnWidth) / 40.0f); // beat 32 at W − 2
    rig.paint();
    EXPECT_NEAR (v.beatToX (32.0), W - 2.0f, 0.01f);
    EXPECT_EQ (tickAt (t, v.beatToX (32.0), T - 7.0f), nullptr);
    EXPECT_NE (tickAt (t, v.beatToX (28.0), T - 7.0f), nullptr);
}

TEST (TimelineBar, TimeRangeControls)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    auto& t = rig->getTimelinePaint();
    auto& range = rig->getState().rulerRange;
    setPixelsPerBeat (v, 40.0f);
    v.scrollX = 8.0f;

    // Wholly left of the view: nothing drawn, all three rectangles empty.
    range = { true, 1.0, 4.0 };
    rig.paint();
    EXPECT_TRUE (t.rangeClearButton.isEmpty());
    EXPECT_TRUE (t.rangeStartHandle.isEmpty());
    EXPECT_TRUE (t.rangeEndHandle.isEmpty());

    // Narrower than 2.5 clear buttons (30 px): both handles, no button.
    range = { true, 10.0, 10.5 };
    rig.paint();
    EXPECT_FALSE (t.rangeStartHandle.isEmpty());
    EXPECT_FALSE (t.rangeEndHandle.isEmpty());
    EXPECT_TRUE (t.rangeClearButton.isEmpty());
    EXPECT_LT (t.rangeStartHandle.getCentreX(), t.rangeEndHandle.getCentreX());

    // Wide: the button sits at the right end, in the ruler.
    range = { true, 10.0, 14.0 };
    auto image = rig.paint();
    rig.savePng (image, "time-range.png");
    ASSERT_FALSE (t.rangeClearButton.isEmpty());
    EXPECT_NEAR (t.rangeClearButton.getRight(), v.beatToX (14.0) - 2.0f, 0.01f);
    EXPECT_LT (t.rangeClearButton.getBottom(), (float) v.noteAreaTop);
    // The ruler part is tinted red.
    const auto inRuler = image.getPixelAt ((int) v.beatToX (12.0), v.noteAreaTop - 10);
    EXPECT_GT (inRuler.getRed(), inRuler.getBlue() + 40);

    // While the end is dragged (the start is the anchor) only the end flag is hot, whatever is hovered.
    range.dragging = true;
    range.anchor = 10.0;
    range.hoveredHandle = 0;
    image = rig.paint ();
    const auto flagPixel = [&] (double beat, float d) {
        const float x = v.beatToX (beat) + d * 2.0f, y = (float) v.noteAreaTop - 1.0f - 11.0f * 0.5f;
        return image.getPixelAt ((int) x, (int) y);
    };
    EXPECT_TRUE (rollrig::nearColour (flagPixel (14.0, 1.0f), juce::Colour (0xFFF87171u), 20)) << flagPixel (14.0, 1.0f).toDisplayString (true);
    EXPECT_FALSE (rollrig::nearColour (flagPixel (10.0, -1.0f), juce::Colour (0xFFF87171u), 20));
}

TEST (TimelineBar, PasteCursorTriangleTouchesTheRulerFoot)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    setPixelsPerBeat (v, 40.0f);
    rig->getState().playMarkerBeat = 4.0;
    const auto image = rig.paint();
    rig.savePng (image, "paste-cursor.png");
    const float x = v.beatToX (4.0), T = (float) v.noteAreaTop;
    const juce::Colour yellow (0xFFFBBF24u); // the default playhead colour, width 2: 8 × 7
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) x, (int) (T - 3.0f)), yellow, 30));
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) (x + 2.0f), (int) (T - 6.0f)), yellow, 60));
    EXPECT_FALSE (rollrig::nearColour (image.getPixelAt ((int) (x + 5.0f), (int) (T - 6.0f)), yellow, 60));
    EXPECT_FALSE (rollrig::nearColour (image.getPixelAt ((int) x, (int) (T - 9.0f)), yellow, 60));
}

TEST (TimelineBar, TriggerCuesWithoutTheDialogShowEnabledOnesDimmed)
{
    EXPECT_EQ (cuePillText ({}, 2), juce::String ("Trigger 3"));
    EXPECT_EQ (cuePillText ("Verse", 2), juce::String ("Verse"));

    QuillotoneAudioProcessor processor;
    processor.getSketchSettings().playbackMode = 1; // TRIGGER
    processor.applySketchSettings();
    auto& cues = processor.getTriggerCues();
    cues.resize (2);
    cues[0].beat = 4.0;
    cues[0].colorIndex = 0; // 0xFF22D3EE
    cues[1].beat = 12.0;
    cues[1].enabled = 0;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& v = rig.view();
    setPixelsPerBeat (v, 40.0f);
    const auto image = rig.paint();
    rig.savePng (image, "trigger-cues.png");
    // The enabled cue's diamond (its centre 6 px above the ruler's foot) at 0.35 × 0.9 of its colour.
    // Two pixels right of the cue's x (the bar line's tick runs at the x itself).
    const auto at = [&] (double beat) { return image.getPixelAt ((int) v.beatToX (beat) + 2, v.noteAreaTop - 6); };
    const auto beside = image.getPixelAt ((int) v.beatToX (4.0) + 12, v.noteAreaTop - 6);
    const auto diamond = at (4.0);
    EXPECT_NEAR (diamond.getBlue(), beside.getBlue() + (0xEE - beside.getBlue()) * 0.35 * 0.9, 14) << diamond.toDisplayString (true);
    // The disabled cue is not drawn at all.
    EXPECT_EQ (at (12.0), image.getPixelAt ((int) v.beatToX (12.0) + 12, v.noteAreaTop - 6));
}
