// The expression panel under a resting pointer: the tabs it brightens and the note lane point it
// would grab, which the lane marks with a ring.
#include "pianoroll/expression/ExpressionPaint.h"
#include "pianoroll/expression/ExpressionPresses.h"

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/paint/NotePassSupport.h"

namespace quillotone
{
namespace
{
    const std::vector<PitchPoint>* lanePointsOf (const NoteData& n, int lane)
    {
        switch (lane)
        {
            case expression::pressure: return &n.pressurePoints;
            case expression::slide: return &n.slidePoints;
            case expression::pan: return &n.panPoints;
            default: return nullptr;
        }
    }

    juce::Point<float> pointAt (const RollView& v, const NoteData& n, const PitchPoint& p, juce::Rectangle<float> lane)
    {
        const float x0 = v.beatToX (n.startBeat), x1 = v.beatToX (n.startBeat + n.lengthBeats);
        return { x0 + (float) p.time * (x1 - x0), expressionValueToY (p.value, lane) };
    }

    // The point a press here would take: the nearest one closer than 10 px, as the press looks for it.
    std::pair<int, int> pointUnder (const ExpressionPanelState& p, const RollView& v, const RollState& s,
                                    const NoteSequence::NoteList& notes, juce::Point<float> at)
    {
        std::pair<int, int> found { -1, -1 };
        if (!s.expressionPanelOpen || !p.laneRect.contains (at) || p.anyLaneGesture())
            return found;
        float best = 10.0f;
        for (const auto& n : notes)
        {
            if (n.id != s.selection.primaryNoteId && !s.selection.isSelected (n.id))
                continue;
            const auto* pts = lanePointsOf (n, p.lane);
            if (pts == nullptr)
                return found;
            for (int i = 0; i < (int) pts->size(); ++i)
                if (const float d = pointAt (v, n, (*pts)[(size_t) i], p.laneRect).getDistanceFrom (at); d < best)
                {
                    best = d;
                    found = { n.id, i };
                }
        }
        return found;
    }
} // namespace

juce::Rectangle<int> expression::trackPointer (ExpressionPanelState& p, const RollView& v, const RollState& s,
                                               const NoteSequence::NoteList& notes, std::optional<juce::Point<float>> at)
{
    juce::Rectangle<int> dirty;
    const juce::Point<float> far (-1.0e6f, -1.0e6f);
    const auto now = at.value_or (far);
    if (p.stripRect.contains (p.pointer) || p.stripRect.contains (now))
        dirty = p.stripRect.getSmallestIntegerContainer();
    p.pointer = now;
    const auto [noteId, index] = at ? pointUnder (p, v, s, notes, *at) : std::pair<int, int> { -1, -1 };
    if (noteId != p.hoverNoteId || index != p.hoverPointIndex)
    {
        p.hoverNoteId = noteId;
        p.hoverPointIndex = index;
        dirty = dirty.getUnion (p.laneRect.getSmallestIntegerContainer());
    }
    return dirty;
}

void drawHoverPointRing (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane)
{
    if (f.notePass == nullptr)
        return;
    const auto& p = f.notePass->expression;
    if (p.hoverNoteId < 0 || p.anyLaneGesture())
        return;
    for (const auto& n : f.model.localNotes)
    {
        if (n.id != p.hoverNoteId)
            continue;
        const auto* pts = lanePointsOf (n, p.lane);
        if (pts == nullptr || p.hoverPointIndex >= (int) pts->size())
            return;
        const auto at = pointAt (f.view, n, (*pts)[(size_t) p.hoverPointIndex], lane);
        const auto colour = juce::Colour (expression::laneColours[(size_t) p.lane]);
        constexpr float r = 6.0f;
        g.setColour (colour.withAlpha (0.22f));
        g.fillEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r);
        g.setColour (colour.brighter (0.4f));
        g.drawEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r, 1.5f);
        return;
    }
}
} // namespace quillotone
