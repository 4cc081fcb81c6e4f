// The pointer adapter's expression panel side, reaching the panel state the roll keeps with its
// paint passes.
#include "editor/styles/UiScale.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

namespace quillotone
{
namespace
{
template <typename Fn>
auto withPanel (RollPointerAdapter& roll, RollContext& ctx, Fn&& fn)
{
    auto* editor = dynamic_cast<PianoRollEditor*> (&ctx.component);
    using R = decltype (fn (std::declval<ExpressionPress&>()));
    if (editor == nullptr)
        return R {};
    ExpressionPress press { roll, ctx.state, ctx.view, editor->getNotePass().expression, currentUiScaleFactor() };
    juce::Component::SafePointer<PianoRollEditor> safe (editor);
    press.startAnimation = [safe, &ctx] {
        ctx.state.revealClock = ctx.hooks.clocks.millisecondCounter();
        if (safe != nullptr)
            safe->wakeTimer();
    };
    return fn (press);
}
} // namespace

bool RollPointerAdapter::expressionStripPress (const PointerEvent& e)
{
    return withPanel (*this, ctx, [&] (ExpressionPress& p) { return p.strip (e); });
}

bool RollPointerAdapter::expressionLanePress (const PointerEvent& e)
{
    return withPanel (*this, ctx, [&] (ExpressionPress& p) { return p.lane (e); });
}

bool RollPointerAdapter::expressionDrag (const PointerEvent& e)
{
    return withPanel (*this, ctx, [&] (ExpressionPress& p) { return p.drag (e); });
}

void RollPointerAdapter::expressionRelease (const PointerEvent& e)
{
    withPanel (*this, ctx, [&] (ExpressionPress& p) {
        p.release (e);
        return 0;
    });
}
} // namespace quillotone
