/*
 * Checks the arithmetic behind the piano roll without opening a window: each test fills plain
 * structs by hand, calls free functions on them and compares the returned numbers. The roll tests
 * build a RollView for size and time signature and, where needed, a RollState for loop, selection
 * and panel settings, then change one field at a time, so later expectations in a test depend on
 * what earlier lines left set. The cursor test carries its own clock, and the scope test pushes
 * one audio block through a BlockDisplay and reads it back.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/core/GamepadCursor.h"
#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/RollGeometry.h"
#include "processor/BlockDisplay.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Fields not set here keep NoteData's defaults; the stem test relies on that for the release
// velocity.
NoteData noteAt (int id, double start, double length, int velocity = 100)
{
    NoteData n;
    n.id = id;
    n.startBeat = start;
    n.lengthBeats = length;
    n.velocity = velocity;
    return n;
}

// The time signature stays at RollView's default, which the sketch-length test uses after its
// table of cases.
RollView sized (int w = 1000, int h = 600)
{
    RollView v;
    v.width = w;
    v.height = h;
    return v;
}
} // namespace

TEST (RollGeometry, SketchLengthPrecedenceAndWholeBars)
{
    // A negative end means no notes at all. A bar is num * 4 / den beats, so 6/8 has three: notes
    // ending at 7.5 round up to 9, while an end of exactly 8.0 in 4/4 adds no extra bar. The empty
    // roll gives 12 beats, four bars, in both 3/4 and 6/8.
    struct Case { int num, den; double end; double expected; };
    for (auto c : { Case { 3, 4, -1.0, 12.0 }, Case { 4, 4, 7.5, 8.0 }, Case { 6, 8, 7.5, 9.0 }, Case { 6, 8, -1.0, 12.0 },
                    Case { 6, 8, 3.5, 6.0 }, Case { 4, 4, 8.0, 8.0 } })
    {
        auto v = sized();
        v.numerator = c.num;
        v.denominator = c.den;
        RollState s;
        NoteSequence::NoteList notes;
        if (c.end > 0.0)
            notes.push_back (noteAt (1, c.end - 0.5, 0.5));
        EXPECT_DOUBLE_EQ (getSketchLengthBeats (v, s, notes, false), c.expected) << c.num << "/" << c.den << " " << c.end;
        EXPECT_DOUBLE_EQ (getEditLengthBeats (v, s, notes), c.expected);
    }
    auto v = sized();
    RollState s;
    const NoteSequence::NoteList notes { noteAt (1, 0.0, 3.0) };
    s.loopEndSet = true;
    s.loopEnd = 6.0;
    // A set loop end is taken as it is: 6.0 is not rounded up to a whole 4/4 bar.
    EXPECT_DOUBLE_EQ (getSketchLengthBeats (v, s, notes, false), 6.0);
    s.recordingRuns = true;
    s.recordedLength = 20.0;
    s.loopEndSet = false;
    EXPECT_DOUBLE_EQ (getSketchLengthBeats (v, s, notes, true), 20.0);
    // Same state, but the last argument is false: the recorded length is ignored and the note end
    // of 3.0 rounds up to 4.0.
    EXPECT_DOUBLE_EQ (getSketchLengthBeats (v, s, notes, false), 4.0);
    s.loopEndSet = true;
    s.unbounded = true; // wins over a set loop end
    EXPECT_DOUBLE_EQ (getSketchLengthBeats (v, s, notes, false), 999999.0);
    clearLoopMarkers (s);
    EXPECT_FALSE (s.loopEndSet);
    EXPECT_DOUBLE_EQ (s.loopEnd, -1.0);
    EXPECT_DOUBLE_EQ (s.recordedLength, 0.0);

    s.playbackStartBar = 1.0;
    EXPECT_DOUBLE_EQ (getPlaybackStartBeat (v, s), 0.0);
    s.playbackStartBar = 3.0;
    v.numerator = 6;
    v.denominator = 8;
    // Bars count from 1, so bar 3 in 6/8 starts after two bars of three beats.
    EXPECT_DOUBLE_EQ (getPlaybackStartBeat (v, s), 6.0);
    EXPECT_DOUBLE_EQ (getBeatsPerSignatureUnit (v), 0.5);
}

TEST (RollGeometry, ExpressionLaneValuesAndVelocities)
{
    const juce::Rectangle<float> lane (0.0f, 100.0f, 50.0f, 110.0f);
    EXPECT_FLOAT_EQ (expressionValueToY (-0.1, lane), 210.0f);
    EXPECT_FLOAT_EQ (expressionValueToY (1.0, lane), 100.0f);
    EXPECT_FLOAT_EQ (expressionValueToY (1.5, lane), 100.0f);
    // The lane spans values from -0.1 to 1.0, so 110 px give 100 px per unit. Height is measured
    // from zero, without the 0.1 offset: 0.55 gives 55 px.
    EXPECT_FLOAT_EQ (expressionValueToHeight (0.55, lane), 55.0f);
    EXPECT_EQ (yToVelocity (100.0f, lane), 127);
    EXPECT_EQ (yToVelocity (210.0f, lane), 1);
    EXPECT_EQ (yToVelocity (400.0f, lane), 1);
    // 126 velocity steps share 110 px, less than a pixel each, so the round trip holds only if the
    // y stays fractional and the way back rounds properly.
    for (int vel : { 1, 40, 64, 127 })
        EXPECT_EQ (yToVelocity (velocityToY (vel, lane), lane), vel);
}

TEST (RollGeometry, VelocityStemsPreferTheSelection)
{
    auto v = sized();
    RollState s;
    s.expressionPanelOpen = true;
    const auto panel = getExpressionPanelBounds (v);
    ASSERT_FLOAT_EQ (panel.getY(), 600.0f - 40.0f + 40.0f + 18.0f); // below the note area and the bottom strip
    v.height = 900; // room for the panel
    const auto p = getExpressionPanelBounds (v);

    // Two notes on one start, a third 0.2 beats later (6 px).
    const NoteSequence::NoteList notes { noteAt (1, 2.0, 1.0, 64), noteAt (2, 2.0, 1.0, 64), noteAt (3, 2.2, 1.0, 64) };
    const float x = v.beatToX (2.0);
    // Velocity 64 is 63 of 126 steps above the minimum of 1, so the head sits halfway up the
    // panel.
    const float head = p.getBottom() - p.getHeight() * 63.0f / 126.0f;
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x, head), 1); // of the stacked pair only the first
    s.selection.noteIds = { 2 };
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x, head), 2);
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x + 11.0f, head + 15.0f), 2); // the selection's larger reach
    s.selection.clear();
    // The third stem is only 5 px away sideways here, so it is the 15 px vertical distance that
    // rules it out.
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x + 11.0f, head + 15.0f), -1);
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x + 9.0f, head), 3); // beyond the first's 8 px, near the third
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x, p.getY() - 1.0f), -1); // outside the panel
    s.velocityLaneMode = 1; // release velocity 64 by default: the same head
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x, head), 1);

    // The third stem is nearer, 0.5 px against 6.5 px, yet the first wins: list order decides
    // among stems within reach, not distance.
    EXPECT_EQ (findStemNoteNearX (v, s, notes, x + 6.5f), 1);
    // A primary note alone counts as a selection, even with noteIds empty.
    s.selection.primaryNoteId = 3; // with a selection the others are ignored
    EXPECT_EQ (findStemNoteNearX (v, s, notes, x), 3);
    s.expressionPanelOpen = false;
    EXPECT_EQ (findStemNoteNearX (v, s, notes, x), -1);
    EXPECT_EQ (hitTestVelocityStem (v, s, notes, x, head), -1);
}

TEST (RollGeometry, NavButtonsNeverNarrowerThanTheirMinimum)
{
    RollState s;
    for (int width : { 300, 700, 1000, 1600, 2400 })
        for (float scale : { 1.0f, 1.5f })
            for (bool plugin : { false, true })
            {
                auto v = sized (width);
                v.layoutTopBar (scale, true);
                const auto l = getNavButtonRowLayout (v, s, scale, plugin, 70.0f);
                EXPECT_GE (l.buttonWidth, 26.0f * scale - 1e-4f) << width;
                EXPECT_LE (l.buttonWidth, std::max (36.0f * scale, 26.0f * scale)) << width;
                // Seven buttons and six gaps end 6 px before the right edge, and that margin does
                // not grow with the scale.
                EXPECT_FLOAT_EQ (l.firstX + l.buttonWidth * 7.0f + l.gap * 6.0f, (float) width - 6.0f); // right-aligned
                EXPECT_FLOAT_EQ (l.y, ((float) v.navBarHeight - 24.0f * scale) * 0.5f);
                EXPECT_EQ (l.count, 7);
            }
    // A wide standalone bar uses the largest buttons.
    EXPECT_FLOAT_EQ (getNavButtonRowLayout (sized (2400), s, 1.0f, false, 70.0f).buttonWidth, 36.0f);
}

TEST (RollGeometry, ColourPickerStaysInsideTheRoll)
{
    auto v = sized (1000, 600);
    RollState s;
    // With no offset the 420 x 500 picker is centred: (1000 - 420) / 2 = 290 and (600 - 500) / 2 =
    // 50.
    EXPECT_EQ (getColorPickerBounds (v, s, 1.0f), juce::Rectangle<int> (290, 50, 420, 500));
    s.colourPickerOffset = { -5000.0f, 5000.0f };
    // Offsets are clamped to leave a 4 px margin, so the lowest y is 600 - 500 - 4 = 96.
    EXPECT_EQ (getColorPickerBounds (v, s, 1.0f), juce::Rectangle<int> (4, 96, 420, 500));
    s.colourPickerOffset = { 5000.0f, -5000.0f };
    EXPECT_EQ (getColorPickerBounds (v, s, 1.0f).getPosition(), juce::Point<int> (576, 4));
}

TEST (RollGeometry, PillRowAndQuickBarFollowTheExpressionPanel)
{
    auto v = sized (1000, 600);
    RollState s;
    s.bottomStripBounds = { 46, 560, 954, 40 };
    EXPECT_FLOAT_EQ (getModePillRowY (v, s, 1.0f), 560.0f + 22.0f + 9.0f - 1.0f);
    EXPECT_FLOAT_EQ (getQuickBarTopY (v, s, 1.0f, false), 590.0f - 24.0f - 56.0f);
    EXPECT_FLOAT_EQ (getQuickBarTopY (v, s, 1.0f, true), 590.0f - 24.0f - 84.0f);
    v.expressionPanelReveal = 1.0f;
    EXPECT_FLOAT_EQ (getModePillRowY (v, s, 1.0f), 600.0f - 168.0f - 40.0f - 8.0f); // m = 20, e = 1: 8 · s
    // With empty strip bounds the row is placed from the view's height instead.
    s.bottomStripBounds = {};
    v.expressionPanelReveal = 0.0f;
    EXPECT_FLOAT_EQ (getModePillRowY (v, s, 1.0f), 600.0f - 20.0f);
    const auto toBottom = getNoteAreaToBottom (v);
    EXPECT_FLOAT_EQ (toBottom.getBottom(), 600.0f);
    EXPECT_FLOAT_EQ (toBottom.getY(), 88.0f);
}

TEST (RollGeometry, GridOpacitySlider)
{
    struct Case { float opacity, slider; };
    // The slider follows a square root over 0.02 to 2.0: (0.515 - 0.02) / 1.98 = 0.25, whose root
    // is 0.5. Out-of-range opacities land on the ends.
    for (auto c : { Case { 0.02f, 0.0f }, Case { 2.0f, 1.0f }, Case { 0.515f, 0.5f }, Case { -1.0f, 0.0f }, Case { 9.0f, 1.0f } })
        EXPECT_NEAR (gridOpacityToSlider (c.opacity), c.slider, 1e-6) << c.opacity;
}

TEST (GamepadCursor, SquaredMotionCentringAndRest)
{
    GamepadCursor c;
    GamepadStick rest { 0.0f, 0.0f, true }, right { 1.0f, 0.0f, true }, half { 0.5f, 0.0f, true };
    std::int64_t now = 10'000;
    moveGamepadCursor (c, rest, now, 8.0, 24.0, 80, 60, 1.0f);
    EXPECT_FALSE (c.active); // at rest nothing happens
    moveGamepadCursor (c, right, now, 8.0, 24.0, 80, 60, 1.0f);
    ASSERT_TRUE (c.active);
    EXPECT_DOUBLE_EQ (c.pitch, 70.0);
    // The first push centres the cursor in the visible range, beat (8 + 24) / 2 and pitch (80 +
    // 60) / 2, then already moves it by 0.05 beats.
    EXPECT_NEAR (c.beat, 16.0 + 0.05, 1e-6);
    moveGamepadCursor (c, half, now += 16, 8.0, 24.0, 80, 60, 1.0f);
    // Deflection is squared: half a push moves 0.5 * 0.5 * 0.05 = 0.0125 beats.
    EXPECT_NEAR (c.beat, 16.0 + 0.05 + 0.0125, 1e-6);
    moveGamepadCursor (c, rest, now += 16, 8.0, 24.0, 80, 60, 1.0f);
    EXPECT_NEAR (c.beat, 16.0625, 1e-6); // stays at rest
    // More than five seconds without motion switches the cursor off, which is what lets the next
    // push centre it again.
    moveGamepadCursor (c, rest, now += 5001, 8.0, 24.0, 80, 60, 1.0f);
    EXPECT_FALSE (c.active);
    moveGamepadCursor (c, right, now += 16, 0.0, 4.0, 100, 90, 1.0f);
    EXPECT_NEAR (c.beat, 2.05, 1e-6); // re-centred on the new view

    GamepadCursor edge;
    // Set active by hand, with a fresh motion time, so the call neither re-centres nor times out
    // and the clamping shows.
    edge.active = true;
    edge.lastMotionMs = now;
    edge.beat = 0.0;
    edge.pitch = 127.0;
    moveGamepadCursor (edge, { -1.0f, -1.0f, true }, now, 0.0, 4.0, 100, 90, 2.0f);
    EXPECT_DOUBLE_EQ (edge.beat, 0.0);
    // Negative stick y raises the pitch, so this pushes against the top. The limit is 127, not the
    // visible range of 90 to 100.
    EXPECT_DOUBLE_EQ (edge.pitch, 127.0);
    EXPECT_EQ (edge.roundedPitch, 127);
}

TEST (ScopeCopy, CopiesTheRingAndItsIndex)
{
    BlockDisplay display;
    display.setScopeActive (true);
    juce::AudioBuffer<float> block (2, 100);
    for (int i = 0; i < 100; ++i)
        block.setSample (0, i, (float) i / 100.0f);
    display.writeScope (block, 0.0, false, 120.0, 48000.0);
    // The copy function gets only a pointer, so the buffer must hold the whole ring. The -1 fill
    // lies outside the ramp, so an unwritten slot cannot pass for a sample.
    std::vector<float> copy (BlockDisplay::scopeRingSize, -1.0f);
    const int index = copyScopeBuffer (display, copy.data());
    EXPECT_EQ (index, display.scopeIndex());
    // Stops the test here, since a smaller index could make the subtractions below wrap around as
    // size_t.
    ASSERT_GE (index, 100);
    // The index points one past the newest sample: index - 1 holds sample 99, and index - 50 holds
    // sample 50.
    EXPECT_FLOAT_EQ (copy[(size_t) index - 1], 0.99f);
    EXPECT_FLOAT_EQ (copy[(size_t) index - 50], 0.5f);
}
