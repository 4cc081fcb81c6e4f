/*
 * Turns requests to centre, step or drag the roll into new scroll positions. The centring and
 * stepping moves return early while the view follows playback; otherwise they go through
 * scrollToBeat, which clamps to the scrollable end less the visible beats, and then repaint. Drag
 * scrolling changes the view directly, without that check.
 */
#include "pianoroll/core/ViewScroll.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
void scrollToBeat (RollContext& c, float x)
{
    auto& v = c.view;
    v.scrollX = v.clampHorizontalScroll (x, getScrollableEndBeat (c) - v.getVisibleBeats());
}
} // namespace

bool isFollowingPlayback (const RollState& s, bool playing) noexcept
{
    return s.followPlayhead != 0 && playing;
}

void centreViewOn (RollContext& c, bool playing, double beat, double pitch)
{
    if (isFollowingPlayback (c.state, playing))
        return;
    auto& v = c.view;
    // The scroll is a left edge, so half the visible span comes off: beat 20 with 16 beats visible
    // scrolls to 12.
    scrollToBeat (c, (float) beat - v.getVisibleBeats() * 0.5f);
    v.scrollY = v.clampVerticalScroll ((float) v.pitchToRowPosition (pitch) - v.getVisibleRows() * 0.5f);
    c.repaint();
}

void centreViewOnBeat (RollContext& c, bool playing, double beat)
{
    if (isFollowingPlayback (c.state, playing))
        return;
    scrollToBeat (c, (float) beat - c.view.getVisibleBeats() * 0.5f);
    c.repaint();
}

void scrollByBeats (RollContext& c, bool playing, float dx)
{
    if (isFollowingPlayback (c.state, playing))
        return;
    scrollToBeat (c, c.view.scrollX + dx);
    c.repaint();
}

float getScrollableEndBeat (RollContext& c)
{
    // From the notes' ends kept with their copy: a press or a frame need not walk them.
    const int canvas = c.view.computeCanvasLengthBeatsFrom (c.model.notesEnd, 0.0);
    // A canvas of 32 beats with the last unghosted note ending at 30 gives 34.
    return (float) std::max ((double) canvas, c.model.unghostedEnd + 4.0);
}

void autoScrollWhileDragging (RollView& v, float x, float y, bool horizontalOnly)
{
    constexpr float band = 60.0f;
    const auto area = v.getNoteArea();
    const float left = area[0], right = area[0] + area[2], top = area[1], bottom = area[1] + area[3];
    // 0 at the band's inner edge, 1 at the area's edge or beyond. Squared below, so 30 px in moves
    // 0.25 * 0.35 = 0.0875 beats a call.
    const auto depth = [] (float into) { return std::clamp (into / band, 0.0f, 1.0f); };
    if (x < left + band)
    {
        const float t = depth (left + band - x);
        // Stops at beat 0, but a view already left of it stays where it is instead of jumping to
        // 0.
        v.scrollX = std::max (v.scrollX - t * t * 0.35f, std::min (v.scrollX, 0.0f));
    }
    else if (x > right - band)
    {
        const float t = depth (x - (right - band));
        v.scrollX += t * t * 0.35f;
    }
    if (horizontalOnly)
        return;
    if (y < top + band)
    {
        const float t = depth (top + band - y);
        v.scrollY = v.clampVerticalScroll (v.scrollY - t * t * 0.3f);
    }
    else if (y > bottom - band)
    {
        const float t = depth (y - (bottom - band));
        v.scrollY += t * t * 0.3f;
    }
    const float visible = v.getVisibleBeats();
    const float lo = v.viewBeforeBarOne ? -visible / 4.0f : 0.0f;
    // The inner max keeps the upper bound from falling below lo when the canvas is shorter than
    // the view; std::clamp needs them in order.
    v.scrollX = std::clamp (v.scrollX, lo, std::max ((float) v.canvasLengthBeats - visible, lo));
    v.scrollY = v.clampVerticalScroll (v.scrollY);
}

juce::Rectangle<int> getGridArea (const RollView& v, float uiScale)
{
    return { 0, v.noteAreaTop, std::max (v.width - (int) std::ceil (52.0f * uiScale), 1), std::max (v.height - v.noteAreaTop, 1) };
}

} // namespace quillotone
