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
// Connects the pointer adapter to the LFO overlay state that the roll's note pass owns. Hit tests,
// presses, hovers and drags fetch that state here, and it is null when the context's component is
// not a PianoRollEditor; they then report no hit or do nothing. Hit tests combine the current view
// with what the last paint published. Presses and drags hand the state to an LfoPress or LfoDrag
// object that lives for a single event, so whatever must last from press to release has to be kept
// outside those objects. endLfoKnobDrag closes a drag by taking the dragged LFO out of the state.
LfoOverlayState* overlayOf (const RollContext& c)
{
    auto* roll = dynamic_cast<PianoRollEditor*> (&c.component);
    return roll != nullptr ? &roll->getNotePass().lfo : nullptr;
}
} // namespace

int RollPointerAdapter::selectedLfoNoteId() const { return ctx.state.selectedLfoNote; }
// The index means nothing without a note, so it reads as -1 whenever no note is selected.
int RollPointerAdapter::selectedLfoIndex() const { return ctx.state.selectedLfoNote >= 0 ? ctx.state.selectedLfoIndex : -1; }

std::pair<int, int> RollPointerAdapter::hitTestLfoLine (float x, float y) const
{
    const auto* o = overlayOf (ctx);
    if (o == nullptr)
        return {-1, -1};
    // The geometry holds references to the view and the overlay, so it is built for each call and
    // not kept.
    const LfoGeometry geo { ctx.view, *o, ctx.state.defaultLineWidthFraction, &o->speedPanel };
    // Where lines overlap, the first note in model order wins, and within a note the lowest LFO
    // index.
    for (const auto& n : ctx.model.localNotes)
    {
        if (n.ghosted)
            continue;
        for (int i = 0; i < (int) n.pitchLfos.size(); ++i)
            if (isLfoShown (ctx.state, *o, mouse.selectedSegments, n, i) && geo.lineHit (n, i, x, y))
                return {n.id, i};
    }
    return {-1, -1};
}

std::pair<int, int> RollPointerAdapter::hitTestLfoSpeedHandle (float x, float y) const
{
    const auto* o = overlayOf (ctx);
    if (o == nullptr)
        return {-1, -1};
    const LfoGeometry geo { ctx.view, *o, ctx.state.defaultLineWidthFraction, &o->speedPanel };
    const int selectedNote = ctx.state.selectedLfoNote, selectedIndex = ctx.state.selectedLfoIndex;
    // The selected LFO is tested first so that its handle wins where several overlap.
    if (const auto* n = findLocal (selectedNote); n != nullptr && geo.speedHandleHit (*n, selectedIndex, x, y))
        return {selectedNote, selectedIndex};
    // Then the handles of the current and selected notes, which show them too.
    for (const auto* shown : localsOf (ctx.state.selection.noteIds, ctx.state.selection.primaryNoteId))
    {
        const auto& n = *shown;
        // The selected LFO's note is skipped as a whole, so on that note only the selected LFO's
        // handle answers.
        if (n.ghosted || n.id == selectedNote)
            continue;
        for (int i = 0; i < (int) n.pitchLfos.size(); ++i)
            if (geo.speedHandleHit (n, i, x, y))
                return {n.id, i};
    }
    return {-1, -1};
}

bool RollPointerAdapter::hitTestSelectedLfoBand (float x, float y) const
{
    const auto* o = overlayOf (ctx);
    const auto* n = findLocal (ctx.state.selectedLfoNote);
    if (o == nullptr || n == nullptr)
        return false;
    const LfoGeometry geo { ctx.view, *o, ctx.state.defaultLineWidthFraction, &o->speedPanel };
    return geo.selectedBandHit (*n, ctx.state.selectedLfoIndex, x, y);
}

void RollPointerAdapter::lfoDrag (int entry, const PointerEvent& e)
{
    auto* o = overlayOf (ctx);
    if (o == nullptr)
        return;
    // Built again for every drag event, so the object itself cannot carry anything from one event
    // to the next.
    LfoDrag drag { *this, ctx.state, ctx.view, *o };
    switch (entry)
    {
        case 21: drag.newDepth (e); break;
        case 23: drag.depthHandle (e); break;
        case 24: drag.speedPoint (e); break;
        case 25: drag.depthPoint (e); break;
        case 26: drag.body (e); break;
        // An entry without a case here is ignored.
        default: break;
    }
}

bool RollPointerAdapter::clearTimeSelection()
{
    auto& range = ctx.state.rulerRange;
    // The result tells the caller whether there was an active range to clear; without one nothing
    // changes and no repaint is asked for.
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
    // A negative note id deselects, and the index goes to -1 with it so the pair stays consistent
    // whatever index was passed.
    ctx.state.selectedLfoIndex = noteId >= 0 ? index : -1;
    // Only selecting starts the fade; deselecting lets one already running finish. From 1.0, at a
    // factor of 0.65 a tick, it falls below 0.004 and becomes 0 on the 13th tick.
    if (auto* o = overlayOf (ctx); o != nullptr && noteId >= 0)
        o->focusOn (noteId);
    if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        roll->wakeTimer(); // the focus fade runs on the roll's timer
    ctx.repaint();
}

void RollPointerAdapter::rebuildNoteLfoPoints (int noteId)
{
    // The namespace has to be spelled out: inside this method the plain name finds the member
    // function, which hides the free one.
    quillotone::rebuildNoteLfoPoints (ctx, noteId);
}

drag::LfoDialogLink* RollPointerAdapter::lfoDialog()
{
    auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
    // The result can be null, so callers have to check it before use.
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
        // The point arrives in the roll's own coordinates, while the menu is given a screen
        // position. The other two menu methods convert in the same way.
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
    // LfoPress takes a non-const adapter, so this const query has to cast. Whatever is called on
    // the press here must therefore leave the adapter unchanged.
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
    // Empty edges are skipped before they are widened: an empty rectangle at the origin grown by 3
    // px would become a 6 px box that answers near the roll's top left corner. The result names
    // the LFO, not which edge was hit.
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
    // The drag fields are reset before any check, so the drag is over even if its note or LFO has
    // gone meanwhile. A second call finds -1 and stops at the index check.
    const int id = std::exchange (o->draggedNote, -1), index = std::exchange (o->draggedIndex, -1);
    const int part = std::exchange (o->draggedPart, -1);
    const auto note = ctx.sequence.findNote (id);
    if (!note || index < 0 || index >= (int) note->pitchLfos.size())
        return;
    // The dragged LFO becomes the selected one, which also starts the focus fade.
    selectLfo (id, index);
    // An LFO without envelopes gets the flat ones, so its points can be grabbed from now on.
    PitchPoint a, b;
    // Both points have the value 1, and only the second gets a time, 1.0, the end of the envelope.
    // For speed this is the same flat line the panel draws for an empty envelope.
    a.value = b.value = 1.0;
    b.time = 1.0;
    const auto& l = note->pitchLfos[(size_t) index];
    // Each envelope is filled only when empty, so points that were already set are kept.
    if (l.depthPoints.empty())
        ctx.sequence.setPitchLfoDepthPoints (id, index, { a, b });
    if (l.speedPoints.empty())
        ctx.sequence.setPitchLfoSpeedPoints (id, index, { a, b });
    // Comes after both writes, so one resync covers them.
    ctx.resync();
    if (part == 2) // a depth-knob drag: its settings are the next LFO's
        if (const auto edited = ctx.sequence.findNote (id); edited && index < (int) edited->pitchLfos.size())
            rememberLastLfo (edited->pitchLfos[(size_t) index], edited->lengthBeats);
}

} // namespace quillotone
