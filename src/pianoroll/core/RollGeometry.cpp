/*
 * Converts between beats, velocities or expression values and roll pixels, and derives lengths and
 * panel positions from the view and the roll's state. The functions hold no state of their own,
 * and clearLoopMarkers is the one that writes to what it is given. Note positions go through
 * startX and vertical panel positions start from the note area's bottom, so hit tests and bounds
 * agree. The length queries rank the loop, recording and note data, and the flags that
 * clearLoopMarkers sets decide the first of those tests.
 */
#include "pianoroll/core/RollGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
float noteAreaBottom (const RollView& v)
{
    const auto a = v.getNoteArea();
    return a[1] + a[3];
}

// Left edge of a note in roll pixels. With scrollX 4, 20 pixels per beat and a 60 px key column, a
// note at beat 6 gives (6 - 4) * 20 + 60 = 100.
float startX (const RollView& v, const NoteData& n)
{
    return (float) ((n.startBeat - v.scrollX) * v.getPixelsPerBeat()) + (float) v.keyColumnWidth;
}

// Walks the whole list because a long early note can end after the last one to start. An empty
// list gives 0.
double latestEnd (const NoteSequence::NoteList& notes)
{
    double e = 0.0;
    for (const auto& n : notes)
        e = std::max (e, n.startBeat + n.lengthBeats);
    return e;
}
} // namespace

// The 18 px height is repeated in getExpressionPanelBounds and getModePillRowY; change all three
// together or the header overlaps its lane.
juce::Rectangle<float> getExpressionPanelHeaderBounds (const RollView& v)
{
    return { (float) v.keyColumnWidth, noteAreaBottom (v) + (float) v.bottomBarHeight, (float) (v.width - v.keyColumnWidth),
             18.0f };
}

juce::Rectangle<float> getExpressionPanelBounds (const RollView& v)
{
    return { (float) v.keyColumnWidth, noteAreaBottom (v) + (float) v.bottomBarHeight + 18.0f,
             (float) (v.width - v.keyColumnWidth), (float) v.expressionPanelHeight };
}

// The lane spans -0.1 to 1.0, so a value of 0 sits 0.1 / 1.1, about 9%, above the bottom edge and
// stays visible. Values outside the span stick to an edge.
float expressionValueToY (double value, juce::Rectangle<float> lane) noexcept
{
    return lane.getY() + lane.getHeight() - (float) std::clamp ((value + 0.1) / 1.1, 0.0, 1.0) * lane.getHeight();
}

// Scales a difference between values, so it has neither the 0.1 offset nor the clamp of
// expressionValueToY: 0.55 is half the lane.
float expressionValueToHeight (double value, juce::Rectangle<float> lane) noexcept
{
    return lane.getHeight() * (float) (value / 1.1);
}

// Velocity 1 lies on the bottom edge, 127 on the top and 64 exactly halfway (63 / 126).
float velocityToY (int velocity, juce::Rectangle<float> lane) noexcept
{
    return lane.getY() + lane.getHeight() - (float) (velocity - 1) / 126.0f * lane.getHeight();
}

// Inverse of velocityToY, rounded to the nearest step; a pointer dragged beyond the lane yields 1
// or 127.
int yToVelocity (float y, juce::Rectangle<float> lane) noexcept
{
    const float v = (lane.getY() + lane.getHeight() - y) / lane.getHeight() * 126.0f + 1.0f;
    return std::clamp ((int) std::lround (v), 1, 127);
}

int findStemNoteNearX (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes, float x)
{
    if (!s.expressionPanelOpen)
        return -1;
    const bool anySelected = !s.selection.empty();
    for (const auto& n : notes)
    {
        // While a selection exists, unselected stems can't be picked here.
        if (n.ghosted || (anySelected && !s.selection.isSelected (n.id)))
            continue;
        // The first note in list order within 10 px wins, not the nearest one.
        if (std::abs (startX (v, n) - x) < 10.0f)
            return n.id;
    }
    return -1;
}

int hitTestVelocityStem (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes, float x, float y)
{
    if (!s.expressionPanelOpen)
        return -1;
    const auto panel = getExpressionPanelBounds (v);
    const float kw = (float) v.keyColumnWidth;
    if (!(x >= kw && y >= panel.getY() && x < kw + panel.getWidth() && y < panel.getBottom()))
        return -1;

    // Same mapping as velocityToY over the panel, taking the release velocity in lane mode 1.
    const auto headY = [&] (const NoteData& n) {
        const int value = s.velocityLaneMode == 1 ? n.releaseVelocity : n.velocity;
        return panel.getBottom() - panel.getHeight() * (float) (value - 1) / 126.0f;
    };
    const auto inView = [&] (float sx) { return sx >= kw && sx <= (float) v.width; };

    for (const auto& n : notes) // selected notes first, with a larger reach
    {
        if (n.ghosted || !s.selection.isSelected (n.id))
            continue;
        const float sx = startX (v, n);
        if (inView (sx) && std::abs (x - sx) < 12.0f && std::abs (y - headY (n)) < 16.0f)
            return n.id;
    }
    // Starts are compared exactly, so notes a hair apart count as separate stems. A start is
    // recorded after its note missed, which then shuts out later unselected notes on that beat.
    std::vector<double> testedStarts;
    for (const auto& n : notes)
    {
        if (n.ghosted)
            continue;
        const float sx = startX (v, n);
        if (!inView (sx))
            continue;
        const bool selected = s.selection.isSelected (n.id);
        // Of notes stacked on one start only the first (and selected ones) can be reached.
        if (!selected && std::find (testedStarts.begin(), testedStarts.end(), n.startBeat) != testedStarts.end())
            continue;
        if (std::abs (x - sx) < 8.0f && std::abs (y - headY (n)) < 12.0f)
            return n.id;
        testedStarts.push_back (n.startBeat);
    }
    return -1;
}

// Seven buttons end 6 px from the right edge. At scale 1, width 1200 and a 60 px label, C is 731,
// leaving 433 px or about 61 each; the 36 px cap applies and firstX is 1194 - 252 - 30 = 912.
NavButtonRowLayout getNavButtonRowLayout (const RollView& v, const RollState& s, float scale, bool isPlugin,
                                          float playbackLabelWidth)
{
    NavButtonRowLayout l;
    l.count = 7;
    l.gap = 5.0f;
    l.buttonHeight = 24.0f * scale;
    const float W = (float) v.width;
    const float L = 196.0f * scale + playbackLabelWidth + 8.0f;
    const float R = W - 6.0f;
    const float space = R - l.gap * 6.0f;
    const float C = (W - L) * 0.5f - 31.0f * scale + L + 30.0f;
    const float w = (space - C) / 7.0f;
    // Below the 26 px minimum (scaled) the buttons stop shrinking and the row grows leftwards
    // instead.
    float b = w < 26.0f * scale ? 26.0f * scale : std::min (36.0f * scale, w);
    if (isPlugin)
    {
        const float D = 126.0f * scale + 21.0f + 4.0f;
        const float c = (W - (D + L)) * 0.5f - 31.0f * scale;
        const float C2 = c + L + D + 30.0f;
        const float free = space - C2;
        if (b * 7.0f > free)
        {
            const float w2 = (free - 1.0f) / 7.0f;
            // The tighter plugin fit is taken only if the buttons keep their minimum width and c
            // clears the playback text; otherwise the first width stands.
            if (w2 >= 26.0f * scale && c >= 10.0f * scale + s.playbackTextEnd)
                b = w2;
        }
    }
    l.buttonWidth = b;
    l.firstX = R - b * 7.0f - l.gap * 6.0f;
    l.y = ((float) v.navBarHeight - l.buttonHeight) * 0.5f;
    return l;
}

juce::Rectangle<int> getColorPickerBounds (const RollView& v, const RollState& s, float scale)
{
    const int w = (int) (420.0f * scale);
    const int h = std::min (v.height - 20, (int) (500.0f * scale));
    // The inner max keeps the upper bound from falling below 4 in a small view, since std::clamp
    // requires ordered bounds.
    const float x = std::clamp ((float) (v.width - w) * 0.5f + s.colourPickerOffset.x, 4.0f,
                                (float) std::max (4, v.width - w - 4));
    const float y = std::clamp ((float) (v.height - h) * 0.5f + s.colourPickerOffset.y, 4.0f,
                                (float) std::max (4, v.height - h - 4));
    return { (int) x, (int) y, w, h };
}

double getSketchLengthBeats (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes,
                             bool transportPlaying)
{
    // In these cases the notes' end is not read, so the walk over the list is skipped and 0
    // passed.
    if (s.unbounded || (s.loopEndSet && s.loopEnd > 0.0) || notes.empty())
        return getSketchLengthBeatsFrom (v, s, 0.0, notes.empty(), transportPlaying);
    return getSketchLengthBeatsFrom (v, s, latestEnd (notes), false, transportPlaying);
}

// The order is the rule: unbounded beats a loop end, which beats a recorded length during
// playback, which beats the notes. Note ends round up to whole bars: with 4-beat bars an end at 9
// gives 12, and one at 8 stays 8.
double getSketchLengthBeatsFrom (const RollView& v, const RollState& s, double notesEnd, bool noNotes, bool transportPlaying)
{
    if (s.unbounded)
        return 999999.0;
    if (s.loopEndSet && s.loopEnd > 0.0)
        return s.loopEnd;
    if (transportPlaying && s.recordingRuns && s.recordedLength > 0.0)
        return s.recordedLength;
    const double bar = v.beatsPerBar();
    if (noNotes)
        return bar * 4.0;
    return std::ceil (notesEnd / bar) * bar;
}

// Unlike the sketch length, this ignores the loop, the unbounded flag and recording.
double getEditLengthBeats (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes)
{
    if (s.explicitSketchLengthSet && s.explicitSketchLength > 0.0)
        return s.explicitSketchLength;
    const double bar = v.beatsPerBar();
    if (notes.empty())
        return bar * 4.0;
    return std::ceil (latestEnd (notes) / bar) * bar;
}

// Bars count from 1 and beats are quarter notes: bar 3 in 6/8 starts at 2 * 6 * 4 / 8 = 6.
double getPlaybackStartBeat (const RollView& v, const RollState& s) noexcept
{
    return (s.playbackStartBar - 1.0) * v.numerator * 4.0 / v.denominator;
}

void clearLoopMarkers (RollState& s) noexcept
{
    // From here getSketchLengthBeats reports 999999 until unbounded is lowered again.
    s.unbounded = true;
    s.loopOn = false;
    s.loopEndSet = s.loopRangeSet = false;
    s.loopEnd = -1.0;
    s.loopStart = 0.0;
    s.recordedLength = 0.0;
}

float getModePillRowY (const RollView& v, const RollState& s, float scale)
{
    const auto& strip = s.bottomStripBounds;
    // With the panel fully closed, the row centres in the strip below its top 22 px (scaled). An
    // empty strip falls through to the formula below.
    if (!s.expressionPanelOpen && v.expressionPanelReveal <= 0.001f && strip.getWidth() > 0 && strip.getHeight() > 0)
    {
        const int k = (int) (22.0f * scale);
        return (float) (strip.getY() + k + (strip.getHeight() - k) / 2 - 1);
    }
    const float t = v.expressionPanelReveal;
    // Smoothstep easing of the reveal. At 0 the row sits m above the view's bottom; at 1 it sits 8
    // px (scaled) above the bottom bar, with the panel and its header beneath.
    const float e = t * t * (3.0f - 2.0f * t);
    const float m = std::max (20.0f, 8.0f * scale);
    return (float) v.height - (float) std::lround (e * (float) (v.expressionPanelHeight + 18)) - e * (float) v.bottomBarHeight
           - (e * (8.0f * scale - m) + m);
}

float getQuickBarTopY (const RollView& v, const RollState& s, float scale, bool isPlugin)
{
    const float n = isPlugin ? 3.0f : 2.0f;
    return getModePillRowY (v, s, scale) - 24.0f * scale - n * 28.0f * scale;
}

juce::Rectangle<float> getNoteAreaToBottom (const RollView& v)
{
    const auto a = v.getNoteArea();
    // Holding the top to the view's height keeps the rectangle from getting a negative height.
    const float top = std::min (a[1], (float) v.height);
    return { a[0], top, a[2], (float) v.height - top };
}

// The square root gives low opacities more slider travel: 0.515 is a quarter of the range but sits
// at 0.5.
float gridOpacityToSlider (float opacity) noexcept
{
    return std::sqrt (std::clamp ((opacity - 0.02f) / 1.98f, 0.0f, 1.0f));
}

} // namespace quillotone
