#include "pianoroll/paint/NoteBounds.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

juce::Rectangle<int> notePaintBounds (const RollView& v, const NoteData& n) noexcept
{
    // Pitch reach: every point with its Bezier handles (the curve stays inside their hull), and
    // every LFO at full depth around the curve.
    double low = 0.0, high = 0.0;
    for (const auto& p : n.pitchPoints)
        for (double y : { p.value, p.value + p.handleInY, p.value + p.handleOutY })
            if (std::isfinite (y))
            {
                low = std::min (low, y);
                high = std::max (high, y);
            }
    double lfoReach = 0.0;
    for (const auto& l : n.pitchLfos)
    {
        lfoReach += std::abs (l.depth) + std::abs (l.startValue);
        for (const auto& g : l.generatedPoints)
            if (std::isfinite (g.value))
                lfoReach = std::max (lfoReach, std::abs (g.value));
    }
    low -= lfoReach;
    high += lfoReach;

    const double base = n.exactPitch();
    const float rowH = v.getRowHeight();
    // Ribbons widen by expression and markers sit on the curve: a row and a half plus the shadow.
    const float margin = std::max (1.5f, std::abs (n.lineWidth) + 0.5f) * rowH + 16.0f;
    const float top = v.pitchToY (base + high) - margin;
    const float bottom = v.pitchToY (base + low) + rowH + margin;
    const float x = v.beatToX (n.startBeat), w = v.getPixelsPerBeat() * (float) n.lengthBeats;
    const auto r = juce::Rectangle<float>::leftTopRightBottom (x - 16.0f, std::min (top, bottom), x + std::max (0.0f, w) + 16.0f,
                                                               std::max (top, bottom));
    const auto clipped = r.getIntersection ({ -1.0e6f, -1.0e6f, 2.0e6f, 2.0e6f });
    return clipped.getSmallestIntegerContainer();
}

bool hasSelectedPoint (const std::set<std::pair<int, int>>* selectedPoints, int noteId) noexcept
{
    if (selectedPoints == nullptr)
        return false;
    const auto it = selectedPoints->lower_bound ({ noteId, INT_MIN });
    return it != selectedPoints->end() && it->first == noteId;
}

} // namespace quillotone
