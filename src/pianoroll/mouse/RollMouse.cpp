#include "pianoroll/mouse/RollMouse.h"

#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone
{
    namespace
    {
        // The audition speaks to the processor the roll has now (it may be set after the roll is made).
        void attachAudition (RollContext& ctx, RollMouse& mouse)
        {
            auto* processor = ctx.processor;
            if (processor == nullptr)
                mouse.audition.setSink ({});
            else if (mouse.uiMidiOut)
                mouse.audition.setSink (mouse.uiMidiOut);
            else
                mouse.audition.setSink ([processor] (const juce::MidiMessage& m) { return processor->pushUiMidi (m); });
            mouse.audition.setBendRange (processor != nullptr ? processor->getEffectivePitchBendRange() : 48);
        }
    } // namespace

    void handleMouseDown (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        attachAudition (ctx, mouse);
        RollPointerAdapter roll (ctx, mouse);
        presses::run (roll, PointerEvent::from (e));
        ctx.state.dragMode = static_cast<int> (mouse.gestures.dragMode);
    }

    void handleMouseDrag (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        RollPointerAdapter roll (ctx, mouse);
        drags::run (roll, PointerEvent::from (e));
        ctx.state.dragMode = static_cast<int> (mouse.gestures.dragMode);
    }

    void handleMouseUp (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        RollPointerAdapter roll (ctx, mouse);
        if (release::run (roll, PointerEvent::from (e)).exit)
            release::exitStep (roll, mouse.versionAtLastExit);
        ctx.state.dragMode = 0;
    }

    void handleMouseMove (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        RollPointerAdapter roll (ctx, mouse);
        if (presses::hoverErase (roll, PointerEvent::from (e)))
            ctx.component.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }

    void handleMouseExit (RollContext& ctx, RollMouse& mouse)
    {
        auto& component = ctx.component;
        hover::exitRoll (mouse.decorations, ctx.view, ctx.state.currentTool == 6, [&mouse] { mouse.hint = {}; },
                         {[&ctx] { ctx.repaint(); }, [&component] (juce::Rectangle<int> r) { component.repaint (r); }});
    }
} // namespace quillotone
