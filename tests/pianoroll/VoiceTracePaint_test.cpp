// The live voice trace painted over a real roll: lines and ribbons along the pitch, the lane line
// in the open expression panel, and the breaks that unvoiced frames and missing values make.
#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/voice/VoiceTracePaint.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    struct TraceRig
    {
        rollrig::RollRig rig {1000, 700};
        VoiceTrace trace;

        TraceRig()
        {
            rig.paint();
            trace.reset (1);
            const auto area = rig.view().getNoteArea();
            mid = (float) std::round (rig.view().yToPitch (area[1] + area[3] * 0.5f));
        }
        float mid = 60.0f; // a whole pitch in the middle of the rows in view
        // A voiced frame: guide a fifth below, the lane value and the three outputs.
        void add (double beat, float pitch, float lane, float pressure, float slide = -1.0f, float pan = -1.0f, int mode = 1)
        {
            trace.append (beat, pitch > 0.0f ? pitch - 7.0f : 0.0f, pitch, lane, mode, pressure, slide, pan);
        }
        VoiceTraceDrawn draw (juce::Image& image, bool panelOpen)
        {
            image = juce::Image (juce::Image::ARGB, rig.view().width, rig.view().height, true);
            juce::Graphics g (image);
            return drawVoiceTrace (g, {rig.view(), trace, rig.view().height, panelOpen, getExpressionPanelBounds (rig.view())});
        }
        bool orangeAt (const juce::Image& image, juce::Point<float> p) const
        {
            const auto c = image.getPixelAt ((int) p.x, (int) p.y);
            return c.getAlpha() > 20 && c.getRed() > c.getBlue() + 40;
        }
    };
} // namespace

TEST (VoiceTracePaint, OneFrameDrawsNothingAndUnvoicedFramesBreakTheLine)
{
    TraceRig t;
    juce::Image image;
    t.add (2.0, t.mid, 0.5f, 0.5f);
    auto drawn = t.draw (image, false);
    EXPECT_EQ (drawn.lines + drawn.ribbons + drawn.laneLines, 0);
    for (int i = 1; i < 6; ++i)
        t.add (2.0 + 0.25 * i, i == 3 ? 0.0f : t.mid, 0.5f, 0.5f);
    drawn = t.draw (image, false);
    EXPECT_EQ (drawn.lines, 3) << "the unvoiced frame takes the two segments beside it";
    EXPECT_EQ (drawn.ribbons, 3);
    // The pitch line lies on the row's middle, green.
    const auto on = t.rig.at (2.125, t.mid);
    const auto c = image.getPixelAt ((int) on.x, (int) std::round (on.y));
    EXPECT_GT (c.getGreen(), c.getRed() + 40) << c.toDisplayString (true);
}

TEST (VoiceTracePaint, RibbonsFollowTheOutputsAndMissingValuesBuildNone)
{
    struct Case
    {
        const char* what;
        float pressure;
        int ribbons;
        bool orange;
    };
    const Case cases[] = {
        {"full pressure", 1.0f, 3, true},
        {"pressure 0: a shape of no width", 0.0f, 3, false},
        {"no pressure output", -1.0f, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TraceRig t;
        for (int i = 0; i < 4; ++i)
            t.add (1.0 + 0.5 * i, t.mid, -1.0f, c.pressure);
        juce::Image image;
        const auto drawn = t.draw (image, false);
        EXPECT_EQ (drawn.ribbons, c.ribbons);
        // A third of a row off the line: inside the pressure ribbon (half-width 0.475 rows at full).
        const auto p = t.rig.at (1.75, t.mid) + juce::Point<float> (0.0f, t.rig.view().getRowHeight() * 0.33f);
        EXPECT_EQ (t.orangeAt (image, p), c.orange);
    }
    // The slide and pan ribbons are narrower and drawn over it.
    TraceRig t;
    for (int i = 0; i < 4; ++i)
        t.add (1.0 + 0.5 * i, t.mid, -1.0f, 1.0f, 1.0f, 1.0f);
    juce::Image image;
    EXPECT_EQ (t.draw (image, false).ribbons, 9);
    t.rig.savePng (image, "voice-trace-ribbons.png");
}

TEST (VoiceTracePaint, TheLaneLineShowsOnlyInTheOpenPanelAndAModeChangeBlanksIt)
{
    TraceRig t;
    t.rig->getState().expressionPanelOpen = true;
    t.rig.view().expressionPanelReveal = 1.0f;
    t.rig.paint();
    for (int i = 0; i < 5; ++i)
        t.add (1.0 + 0.5 * i, t.mid, 0.2f * (float) i, 0.3f);
    juce::Image image;
    EXPECT_EQ (t.draw (image, false).laneLines, 0) << "panel closed";
    EXPECT_EQ (t.draw (image, true).laneLines, 4);
    t.rig.savePng (image, "voice-trace-lane.png");

    // Another CC lane keeps the values; another kind of lane blanks every earlier one.
    t.trace.reset (4);
    for (int i = 0; i < 3; ++i)
        t.add (1.0 + 0.5 * i, t.mid, 0.5f, 0.3f, -1.0f, -1.0f, 4);
    t.add (2.5, t.mid, 0.5f, 0.3f, -1.0f, -1.0f, 4);
    EXPECT_EQ (t.draw (image, true).laneLines, 3);
    for (int i = 0; i < 3; ++i)
        t.add (3.0 + 0.5 * i, t.mid, 0.7f, 0.3f, -1.0f, -1.0f, 3);
    EXPECT_EQ (t.draw (image, true).laneLines, 2) << "only the pan values after the change";
    t.trace.reset (-1);
    for (int i = 0; i < 3; ++i)
        t.add (1.0 + 0.5 * i, t.mid, 0.5f, 0.3f, -1.0f, -1.0f, -1);
    EXPECT_EQ (t.draw (image, true).laneLines, 0) << "no lane kind";
}

TEST (VoiceTracePaint, SegmentsOffTheClipOrTheBandAreSkipped)
{
    TraceRig t;
    const auto& v = t.rig.view();
    const double firstBeat = v.xToBeat ((float) v.keyColumnWidth + 10.0f);
    for (int i = 0; i < 40; ++i)
        t.add (firstBeat + 0.25 * i, t.mid, -1.0f, -1.0f);
    juce::Image image (juce::Image::ARGB, v.width, v.height, true);
    juce::Graphics g (image);
    g.reduceClipRegion (juce::Rectangle<int> ((int) v.beatToX (firstBeat + 2.0), 0, 60, v.height));
    const auto drawn = drawVoiceTrace (g, {v, t.trace, v.height, false, {}});
    const float segW = v.beatToX (firstBeat + 0.25) - v.beatToX (firstBeat);
    EXPECT_LE (drawn.lines, (int) std::ceil ((60.0f + 4.0f) / segW) + 2);
    EXPECT_GT (drawn.lines, 0);

    // A pitch well below the band: nothing drawn at all.
    const auto area = v.getNoteArea();
    float far = -1.0f;
    for (float p = 1.0f; p < 127.0f && far < 0.0f; p += 1.0f)
        if (v.pitchToY (p) > area[1] + area[3] + 64.0f + v.getRowHeight() && v.pitchToY (p + 1.0f) < v.pitchToY (p))
            far = p;
    ASSERT_GT (far, 0.0f) << "the default view shows only part of the keyboard";
    TraceRig low;
    for (int i = 0; i < 10; ++i)
        low.add (firstBeat + 0.25 * i, far, -1.0f, 1.0f);
    juce::Image other;
    const auto none = low.draw (other, false);
    EXPECT_EQ (none.lines + none.ribbons, 0);
}
