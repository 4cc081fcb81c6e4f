// The pointer adapter's LFO side: the selected LFO, the overlay's presses and the curve rebuild,
// reaching the overlay state the roll's notes pass keeps.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

namespace quillotone
{
namespace
{
LfoOverlayState* overlayOf (RollContext& c)
{
    auto* roll = dynamic_cast<PianoRollEditor*> (&c.component);
    return roll != nullptr ? &roll->getNotePass().lfo : nullptr;
}
} // namespace

int RollPointerAdapter::selectedLfoNoteId() const { return ctx.state.selectedLfoNote; }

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
    quillotone::rebuildNoteLfoPoints (ctx.sequence, noteId);
    ctx.resync();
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

} // namespace quillotone
