/*
 * Turns the panel's state into pixel positions, and holds the conversions between lane pixels,
 * values and slide height. layoutStrip is the centre: it empties the recorded rectangles, places
 * the fixed tab and stops there if the panel is hidden. Otherwise it places the toggles from the
 * right, measures the tab row relative to its own start, and shifts it by the kept scroll. It
 * writes to ExpressionPanelState, so it also corrects the shown lane and the scroll, and drawing
 * has to follow it.
 */
#include "pianoroll/expression/ExpressionLayout.h"

#include "ui/StyleFonts.h"
#include "model/MusicHelpers.h"
#include "pianoroll/core/RollGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillotone::expression
{
double yToValue (float y, juce::Rectangle<float> lane) noexcept
{
    if (lane.getHeight() <= 0.0f)
        return 0.0;
    // On a 110 px lane the bottom edge gives -0.1, clamped to 0, 10 px up gives 0, 60 px up gives
    // 0.5 and the top gives 1.
    return std::clamp ((double) ((lane.getBottom() - y) / lane.getHeight()) * 1.1 - 0.1, 0.0, 1.0);
}

double deltaToValue (float pixels, juce::Rectangle<float> lane) noexcept
{
    // Same 1.1 scale as yToValue but without offset or clamp, so the sign survives: 11 px on a 110
    // px lane is 0.11.
    return lane.getHeight() > 0.0f ? (double) pixels * 1.1 / (double) lane.getHeight() : 0.0;
}

double valueStep (float laneHeight) noexcept
{
    return laneHeight >= 300.0f ? 0.05 : (laneHeight >= 180.0f ? 0.1 : 0.25);
}

int revealedPixels (float a, int laneHeight) noexcept
{
    // The reveal is expected in 0..1 and is not clamped here. For a 150 px lane the full size is
    // 168, so 0.25 gives 26 px and 0.5 gives 84.
    return (int) std::lround ((3.0f - 2.0f * a) * a * a * (float) (laneHeight + (int) rulerHeight));
}

juce::String automationTabLabel (const CCAutomationLane& lane)
{
    if (!lane.name.empty())
        return juce::String (lane.name);
    if (lane.ccNumber == -1)
        return "Pitch Bend";
    if (lane.ccNumber == -2)
        return "Aftertouch";
    return getCCName (lane.ccNumber);
}

float stripTop (const RollView& v)
{
    const auto area = v.getNoteArea();
    return area[1] + area[3];
}

bool shown (const RollView& v, const RollState& s) noexcept
{
    return s.expressionPanelOpen || v.expressionPanelReveal > 0.001f;
}

int laneKey (const ExpressionPanelState& p) noexcept
{
    // The offset keeps automation lane ids apart from lanes 0 to 3: id 2 becomes 100002, not pan's
    // neighbour slide.
    return p.lane == automation ? 100000 + p.ccLaneId : p.lane;
}

void layoutStrip (const RollView& v, const RollState& s, ExpressionPanelState& p, const NoteSequence::CCLaneList& lanes, float sc)
{
    p.clearRects();
    // A shown automation lane that no longer exists gives the panel back to velocity.
    if (p.lane == automation && std::none_of (lanes.begin(), lanes.end(), [&] (const CCAutomationLane& l) { return l.id == p.ccLaneId; }))
    {
        p.lane = velocity;
        p.ccLaneId = -1;
    }
    const float top = stripTop (v), h = (float) v.bottomBarHeight, width = (float) v.width;
    p.stripRect = { 0.0f, top, width, h };
    const float labelW = sairaSemiBoldFont (12.5f).getStringWidthFloat ("EXPRESSION") + 4.0f;
    const float W = 12.0f * sc + (12.0f * sc + labelW + 9.0f * sc) + 10.0f * sc;
    p.expressionTabRect = { 0.0f, top, W, h };
    if (!shown (v, s))
        return;
    p.rulerRect = getExpressionPanelHeaderBounds (v);
    p.laneRect = getExpressionPanelBounds (v);

    // Toggles from the right edge leftwards, each followed by the gap.
    const float bh = std::min (h - 8.0f * sc, 22.0f * sc), by = top + (h - bh) * 0.5f, g = 4.0f * sc;
    float right = width - 8.0f * sc;
    // Each call moves the right edge past the new button and a gap, so the order of the calls is
    // the order on screen, right to left.
    const auto take = [&] (float w) {
        juce::Rectangle<float> r (right - w, by, w, bh);
        right -= w + g;
        return r;
    };
    if (p.lane == velocity)
        p.recToggleRect = take (52.0f * sc);
    else
    {
        p.snapToggleRect = take (48.0f * sc);
        if (p.lane == automation)
            p.lockToggleRect = take (48.0f * sc);
        p.recToggleRect = take (52.0f * sc);
        p.simplifyToggleRect = take (46.0f * sc);
    }
    // Takes back the gap after the last button. At scale 1 and width 1000 the velocity lane's REC
    // spans 940 to 992, leaving right at 936 and togglesLeft at 940.
    const float togglesLeft = right + g;

    // The tab row's content, relative to its start.
    const float tw = 86.0f * sc;
    float cw = 76.0f * sc;
    for (const auto& lane : lanes)
        cw = std::max (cw, sairaSemiBoldFont (9.5f).getStringWidthFloat (automationTabLabel (lane)) + 12.0f * sc);
    std::array<float, 4> laneAt {};
    for (int i = 0; i < 4; ++i)
        laneAt[(size_t) i] = (float) i * (tw + g);
    std::vector<float> ccAt;
    for (size_t j = 0; j < lanes.size(); ++j)
        ccAt.push_back (4.0f * (tw + g) + (float) j * (cw + g));
    const float plusAt = ccAt.empty() ? 4.0f * (tw + g) : ccAt.back() + cw + g;
    float contentW = plusAt + 28.0f * sc;
    float strikeAt = 0.0f, releaseAt = 0.0f;
    if (p.lane == velocity)
    {
        strikeAt = contentW + 12.0f * sc;
        releaseAt = strikeAt + 52.0f * sc + g;
        contentW = releaseAt + 66.0f * sc;
    }

    // The visible part of the row, keeping a reserve free left of the toggles.
    const float x0 = W + 8.0f * sc;
    // With togglesLeft 940 and a tab 143 wide, the reserve is capped at 190, so the row shows 151
    // to 740. Narrow panels give up 40 percent of the space instead.
    const float reserve = std::min (190.0f * sc, std::max (0.0f, 0.4f * (togglesLeft - W)));
    const float rowEnd = togglesLeft - reserve - 10.0f * sc;
    const float visibleW = std::max (0.0f, rowEnd - x0);
    p.laneTabStripRect = { x0, top, visibleW, h };
    p.laneTabMaxScroll = std::max (0.0f, contentW - visibleW);

    // The selected tab's span, scrolled into view once per lane change.
    float a = 0.0f, b = 0.0f;
    if (p.lane < automation)
    {
        a = laneAt[(size_t) p.lane];
        b = a + tw;
    }
    for (size_t j = 0; j < lanes.size(); ++j)
        if (p.lane == automation && lanes[j].id == p.ccLaneId)
        {
            a = ccAt[j];
            b = a + cw;
        }
    // Without this key a row scrolled elsewhere would jump back to the selected tab at every
    // layout.
    if (laneKey (p) != p.tabScrollKey)
    {
        p.tabScrollKey = laneKey (p);
        if (b - p.tabScroll > visibleW)
            p.tabScroll = b - visibleW;
        if (a < p.tabScroll)
            p.tabScroll = a;
    }
    // Runs on every layout, because a wider panel or a removed lane can shrink the range under a
    // kept scroll.
    p.tabScroll = std::clamp (p.tabScroll, 0.0f, p.laneTabMaxScroll);

    const float tabY = top + 3.0f * sc, tabH = h - 3.0f * sc, start = x0 - p.tabScroll;
    // Tab rectangles are not cut to the visible row, so one scrolled out of sight still has its
    // full size; laneTabStripRect holds the visible part.
    for (int i = 0; i < 4; ++i)
        p.laneTabRects[(size_t) i] = { start + laneAt[(size_t) i], tabY, tw, tabH };
    for (size_t j = 0; j < lanes.size(); ++j)
    {
        p.ccTabRects.push_back ({ start + ccAt[j], tabY, cw, tabH });
        p.ccTabLaneIds.push_back (lanes[j].id);
    }
    p.addLaneButtonRect = { start + plusAt, tabY, 28.0f * sc, tabH };
    if (p.lane == velocity)
    {
        const float mh = std::min (h - 10.0f * sc, 20.0f * sc), my = top + (h - mh) * 0.5f;
        p.velocityModeRects[0] = { start + strikeAt, my, 52.0f * sc, mh };
        p.velocityModeRects[1] = { start + releaseAt, my, 66.0f * sc, mh };
    }
    // Cut to the visible row, so it is empty when the selected tab is scrolled away, and the ruler
    // then draws its top line unbroken.
    if (b > a)
        p.selectedTabRect = juce::Rectangle<float> (start + a, tabY, b - a, tabH).getIntersection (p.laneTabStripRect);
}
} // namespace quillotone::expression
