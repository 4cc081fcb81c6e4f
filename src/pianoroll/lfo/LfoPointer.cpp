// The pointer adapter's LFO side: the selected LFO, the overlay's presses and the curve rebuild,
// reaching the overlay state the roll's notes pass keeps.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/lfo/LfoBaseEdit.h"
#include "pianoroll/lfo/LfoDrags.h"
#include "pianoroll/lfo/LfoEditing.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

#include <cmath>
#include <utility>

namespace quillotone
{
namespace
{
LfoOverlayState* overlayOf (const RollContext& c)
{
    auto* roll = dynamic_cast<PianoRollEditor*> (&c.component);
    return roll != nullptr ? &roll->getNotePass().lfo : nullptr;
}
} // namespace

int RollPointerAdapter::selectedLfoNoteId() const { return ctx.state.selectedLfoNote; }
int RollPointerAdapter::selectedLfoIndex() const { return ctx.state.selectedLfoNote >= 0 ? ctx.state.selectedLfoIndex : -1; }

std::pair<int, int> RollPointerAdapter::hitTestLfoLine (float x, float y) const
{
    // The drawn wave: the note's curve over an LFO's span, where the generated points stand in.
    constexpr float reach = 6.0f;
    const auto& v = ctx.view;
    const auto& notes = ctx.model.localNotes;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
    {
        const auto& n = *it;
        if (n.ghosted || n.pitchLfos.empty() || n.lengthBeats <= 0.0)
            continue;
        const float x0 = v.beatToX (n.startBeat), w = v.getPixelsPerBeat() * (float) n.lengthBeats;
        if (w <= 1.0f || x < x0 || x > x0 + w)
            continue;
        const double t = (x - x0) / w;
        for (int i = 0; i < (int) n.pitchLfos.size(); ++i)
        {
            const auto& lfo = n.pitchLfos[(size_t) i];
            if (t < lfo.startTime || t > lfo.endTime)
                continue;
            const double pitch = n.exactPitch();
            const float curveY = v.pitchToY (pitch) + v.getRowHeight() * 0.5f
                                 + v.pitchSpanToPixels (pitch, n.pitchOffsetAt (n.startBeat + t * n.lengthBeats));
            if (std::abs (curveY - y) <= reach)
                return {n.id, i};
        }
    }
    return {-1, -1};
}

void RollPointerAdapter::lfoDrag (int entry, const PointerEvent& e)
{
    auto* o = overlayOf (ctx);
    if (o == nullptr)
        return;
    LfoDrag drag { *this, ctx.state, ctx.view, *o };
    switch (entry)
    {
        case 21: drag.newDepth (e); break;
        case 23: drag.depthHandle (e); break;
        case 24: drag.speedPoint (e); break;
        case 25: drag.depthPoint (e); break;
        case 26: drag.body (e); break;
        default: break;
    }
}

bool RollPointerAdapter::clearTimeSelection()
{
    auto& range = ctx.state.rulerRange;
    if (!range.active)
        return false;
    range.active = false;
    range.start = range.end = 0.0;
    ctx.repaint();
    return true;
}

void RollPointerAdapter::selectLfo (int noteId, int index)
{
    ctx.state.selectedLfoNote = noteId;
    ctx.state.selectedLfoIndex = noteId >= 0 ? index : -1;
    if (auto* o = overlayOf (ctx); o != nullptr && noteId >= 0)
        o->focusOn (noteId);
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        roll->wakeTimer(); // the focus fade runs on the roll's timer
    ctx.repaint();
}

void RollPointerAdapter::rebuildNoteLfoPoints (int noteId)
{
    quillotone::rebuildNoteLfoPoints (ctx, noteId);
}

drag::LfoDialogLink* RollPointerAdapter::lfoDialog()
{
    auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
    return roll != nullptr ? roll->getLfoDialogLink() : nullptr;
}

void RollPointerAdapter::rescaleLfoEditToNoteLength (int noteId, double newLengthBeats)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        roll->rescaleLfoEditToNoteLength (noteId, newLengthBeats);
}

void RollPointerAdapter::openLfoOnPointRange (int noteId, int first, int last, int lfoIndex)
{
    quillotone::openLfoOnPointRange (ctx, noteId, first, last, lfoIndex);
}

void RollPointerAdapter::openLfoOnExpressionLane (int noteId, int lane, int first, int last)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        roll->openLfoOnExpressionLane (noteId, lane, first, last);
}

void RollPointerAdapter::openLfoOnCcLane (int laneId, int first, int last)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        roll->openLfoOnCcLane (laneId, first, last);
}

void RollPointerAdapter::showExpressionLfoMenu (int noteId, int lfoIndex, juce::Point<float> at)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
    {
        const auto screen = roll->localPointToGlobal (at);
        roll->showExpressionLfoMenu (noteId, lfoIndex, screen.x, screen.y);
    }
}

void RollPointerAdapter::showCcLaneLfoMenu (int laneId, int lfoIndex, juce::Point<float> at)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
    {
        const auto screen = roll->localPointToGlobal (at);
        roll->showCcLaneLfoMenu (laneId, lfoIndex, screen.x, screen.y);
    }
}

void RollPointerAdapter::showPitchLfoMenu (int noteId, int lfoIndex, juce::Point<float> at)
{
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
    {
        const auto screen = roll->localPointToGlobal (at);
        roll->showPitchLfoMenu (noteId, lfoIndex, screen.x, screen.y);
    }
}

bool RollPointerAdapter::lfoHandlePress (const PointerEvent& e)
{
    auto* o = overlayOf (ctx);
    if (o == nullptr)
        return false;
    LfoPress press { *this, ctx.state, ctx.view, *o };
    return press.handles (e);
}

bool RollPointerAdapter::lfoRangeButtonPress (const PointerEvent& e)
{
    auto* o = overlayOf (ctx);
    if (o == nullptr)
        return false;
    LfoPress press { *this, ctx.state, ctx.view, *o };
    return press.rangeButton (e);
}

bool RollPointerAdapter::overLfoRangeButton (float x, float y) const
{
    auto* o = overlayOf (ctx);
    if (o == nullptr)
        return false;
    LfoPress press { const_cast<RollPointerAdapter&> (*this), ctx.state, ctx.view, *o };
    return press.overRangeButton (x, y);
}

bool RollPointerAdapter::lfoDialogPointPress (const PointerEvent& e) { return lfobase::press (*this, e); }

bool RollPointerAdapter::bezierHandlePress (const PointerEvent& e)
{
    auto* o = overlayOf (ctx);
    if (o == nullptr)
        return false;
    LfoPress press { *this, ctx.state, ctx.view, *o };
    return press.bezierHandles (e);
}

void RollPointerAdapter::lfoHover (const PointerEvent& e)
{
    if (auto* o = overlayOf (ctx))
    {
        LfoPress press { *this, ctx.state, ctx.view, *o };
        press.hover (e.x, e.y);
    }
}

std::pair<int, int> RollPointerAdapter::hitTestLfoRangeHandle (float x, float y) const
{
    // The selected LFO's start and end edges, as the overlay last drew them.
    const auto* o = overlayOf (ctx);
    if (o == nullptr || ctx.state.selectedLfoNote < 0)
        return { -1, -1 };
    for (const auto& edge : { o->startEdge, o->endEdge })
        if (!edge.isEmpty() && edge.expanded (3.0f).contains (x, y))
            return { ctx.state.selectedLfoNote, ctx.state.selectedLfoIndex };
    return { -1, -1 };
}

void RollPointerAdapter::endLfoKnobDrag()
{
    auto* o = overlayOf (ctx);
    if (o == nullptr)
        return;
    const int id = std::exchange (o->draggedNote, -1), index = std::exchange (o->draggedIndex, -1);
    const int part = std::exchange (o->draggedPart, -1);
    const auto note = ctx.sequence.findNote (id);
    if (!note || index < 0 || index >= (int) note->pitchLfos.size())
        return;
    selectLfo (id, index);
    // An LFO without envelopes gets the flat ones, so its points can be grabbed from now on.
    PitchPoint a, b;
    a.value = b.value = 1.0;
    b.time = 1.0;
    const auto& l = note->pitchLfos[(size_t) index];
    if (l.depthPoints.empty())
        ctx.sequence.setPitchLfoDepthPoints (id, index, { a, b });
    if (l.speedPoints.empty())
        ctx.sequence.setPitchLfoSpeedPoints (id, index, { a, b });
    ctx.resync();
    if (part == 2) // a depth-knob drag: its settings are the next LFO's
        if (const auto edited = ctx.sequence.findNote (id); edited && index < (int) edited->pitchLfos.size())
            rememberLastLfo (edited->pitchLfos[(size_t) index], edited->lengthBeats);
}

} // namespace quillotone
