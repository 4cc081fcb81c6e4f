// The pointer adapter's expression panel side, reaching the panel state the roll keeps with its
// paint passes.
#include "ui/UiScale.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/expression/CcLaneMenus.h"
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/menus/MenuEntries.h"

#include <algorithm>
#include <optional>

namespace quillotone
{
namespace
{
// Binds one press object to the panel state kept in the editor's note pass, or gives nothing when
// the roll's component is not a PianoRollEditor. The press holds roll and ctx by reference, and
// the clock callbacks capture ctx too, so it is made for one call and then dropped. Whatever has
// to last from press to release lives in the panel state instead.
std::optional<ExpressionPress> makePress (RollPointerAdapter& roll, RollContext& ctx)
{
    auto* editor = dynamic_cast<PianoRollEditor*> (&ctx.component);
    if (editor == nullptr)
        return std::nullopt;
    ExpressionPress press { roll, ctx.state, ctx.view, editor->getNotePass().expression, currentUiScaleFactor(), {}, {}, {} };
    juce::Component::SafePointer<PianoRollEditor> safe (editor);
    press.startAnimation = [safe, &ctx] {
        ctx.state.revealClock = ctx.hooks.clocks.millisecondCounter();
        if (safe != nullptr)
            safe->wakeTimer();
    };
    press.nowMs = [&ctx] { return ctx.hooks.clocks.millisecondCounter(); };
    // The menu callbacks capture only a SafePointer, which turns null when the editor is deleted,
    // so each tests it before use. The add-lane menu tests it again once a target is chosen.
    press.showLaneMenu = [safe] (int laneId, juce::Point<float> at) {
        if (safe != nullptr)
            showCCLaneMenu (*safe, laneId, safe->localPointToGlobal (at.toInt()));
    };
    press.showAddLaneMenu = [safe] (juce::Point<float> at) {
        if (safe == nullptr)
            return;
        showLearnTargetMenu (*safe, safe->localPointToGlobal (at.toInt()), [safe] (int code) {
            if (safe != nullptr)
                addCCLaneForTarget (*safe, code);
        });
    };
    press.showMenu = [safe] (const juce::PopupMenu& menu, std::function<void (ExpressionPress&, int)> handler) {
        if (safe == nullptr)
            return;
        // Result 0 means the menu was dismissed. The context behind the opening press may have
        // ended by the time an item is chosen, so a new context, adapter and press are built for
        // the handler.
        auto callback = [safe, handler] (int result) {
            if (result == 0 || safe == nullptr)
                return;
            auto c = safe->context();
            RollPointerAdapter again (c, safe->getMouse());
            if (auto fresh = makePress (again, c))
                handler (*fresh, result);
        };
        const auto options = juce::PopupMenu::Options().withTargetComponent (safe.getComponent()).withMousePosition();
        quillotone::menus::present (safe->getMenus().presenter, menu, options, std::move (callback));
    };
    return press;
}
} // namespace

} // namespace quillotone

void PianoRollEditor::toggleExpressionPanel()
{
    auto c = context();
    quillotone::RollPointerAdapter adapter (c, getMouse());
    if (auto press = quillotone::makePress (adapter, c))
        press->toggleOpen();
}

// The lowest eleventh of the lane is a margin that reads as 0, and the rest rises from 0 to 1. In
// a lane 110 px high, 10 px above the bottom gives 0, 60 px gives 0.5 and the top gives 1. A lane
// without height gives 0 rather than dividing by zero.
double PianoRollEditor::yToExpressionValue (float y)
{
    const auto lane = getNotePass().expression.laneRect;
    if (lane.getHeight() <= 0.0f)
        return 0.0;
    return std::clamp ((double) ((lane.getBottom() - y) / lane.getHeight()) * 1.1 - 0.1, 0.0, 1.0);
}

int PianoRollEditor::hitTestVelocityBar (float x, float y)
{
    return quillotone::hitTestVelocityStem (getView(), getState(), model.localNotes, x, y);
}

int PianoRollEditor::hitTestVelocityBarAtX (float x)
{
    return quillotone::findStemNoteNearX (getView(), getState(), model.localNotes, x);
}

namespace quillotone
{
// With lanes set this tests the body below the strip; otherwise the strip, the ruler and the 3 px
// on either side of the ruler's top, the band where strip() starts a height drag.
bool RollPointerAdapter::overExpressionPanel (float x, float y, bool lanes) const
{
    const auto* editor = dynamic_cast<const PianoRollEditor*> (&ctx.component);
    if (editor == nullptr)
        return false;
    const auto& p = const_cast<PianoRollEditor*> (editor)->getNotePass().expression;
    const juce::Point<float> at (x, y);
    if (lanes)
        return ctx.state.expressionPanelOpen && !p.laneRect.isEmpty() && y >= p.stripRect.getBottom() && x >= 0.0f && x < (float) ctx.view.width
               && y < (float) ctx.view.height;
    const bool edge = ctx.state.expressionPanelOpen && !p.rulerRect.isEmpty() && std::abs (y - p.rulerRect.getY()) <= 3.0f;
    return edge || p.stripRect.contains (at) || (ctx.state.expressionPanelOpen && p.rulerRect.contains (at));
}

bool RollPointerAdapter::expressionStripPress (const PointerEvent& e)
{
    auto press = makePress (*this, ctx);
    return press && press->strip (e);
}

bool RollPointerAdapter::expressionLanePress (const PointerEvent& e)
{
    auto press = makePress (*this, ctx);
    return press && press->lane (e);
}

bool RollPointerAdapter::expressionDrag (const PointerEvent& e)
{
    auto press = makePress (*this, ctx);
    return press && press->drag (e);
}

// Reads the panel state directly, without building a press and its callbacks. The number is
// checked against laneGestureCount before it is cast.
bool RollPointerAdapter::laneDragArmed (int gesture)
{
    auto* editor = dynamic_cast<PianoRollEditor*> (&ctx.component);
    return editor != nullptr && gesture >= 0 && gesture < laneGestureCount
           && laneGestureArmed (editor->getNotePass().expression, (LaneGesture) gesture);
}

bool RollPointerAdapter::laneDrag (int gesture, const PointerEvent& e)
{
    if (gesture < 0 || gesture >= laneGestureCount)
        return false;
    auto press = makePress (*this, ctx);
    return press && press->drag ((LaneGesture) gesture, e);
}

// Empty both when no press can be made and when toggleHeldHandles switches nothing.
std::optional<bool> RollPointerAdapter::toggleLaneHoldHandles (int kind, int targetId, int pointIndex, bool inHandle)
{
    auto press = makePress (*this, ctx);
    return press ? press->toggleHeldHandles (kind, targetId, pointIndex, inHandle) : std::nullopt;
}

void RollPointerAdapter::expressionRelease (const PointerEvent& e)
{
    if (auto press = makePress (*this, ctx))
        press->release (e);
}
} // namespace quillotone
