/*
 * Passes the roll's mouse events to the code that acts on them. The press, drag, double-click and
 * release handlers wrap the context and the pointer state in an adapter built for that one call,
 * so what must last through a gesture sits in RollMouse. A press is offered to the navigator
 * first, and the pressConsumed flag steers the rest of a gesture it owns. The gesture's drag mode
 * is copied out to the roll after the chains run, and a release sets it to 0. A timer also feeds
 * the hint bubble, since modifier keys can change while the pointer rests.
 */
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/mouse/LinkPanelPress.h"

#include "pianoroll/mouse/CameraTool.h"
#include "pianoroll/freetransform/FreeTransformOps.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/QuickDetune.h"
#include "pianoroll/mouse/QuickBarPress.h"
#include "pianoroll/panels/PreferencesEnvironment.h"
#include "pianoroll/panels/DesignPress.h"
#include "pianoroll/panels/TopBarPress.h"

#include "pianoroll/core/TickSteps.h"
#include "pianoroll/core/ViewScroll.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "pianoroll/mouse/DoubleClick.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/HoverChain.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/RepeatSpan.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/menus/RightPress.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/scan/RollExtraction.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ToolCatalog.h"
#include "ui/StandardCursors.h"

namespace quillotone
{
    namespace
    {
        // The audition speaks to the processor the roll has now (it may be set after the roll is made).
        void attachAudition (RollContext& ctx, RollMouse& mouse)
        {
            auto* processor = ctx.processor;
            // No processor means an empty sink, even with uiMidiOut set; otherwise uiMidiOut goes
            // ahead of the processor's own queue. A press runs this again, so a changed processor
            // or bend range is picked up by the next gesture.
            if (processor == nullptr)
                mouse.audition.setSink ({});
            else if (mouse.uiMidiOut)
                mouse.audition.setSink (mouse.uiMidiOut);
            else
                mouse.audition.setSink ([processor] (const juce::MidiMessage& m) { return processor->pushUiMidi (m); });
            mouse.audition.setBendRange (processor != nullptr ? processor->getEffectivePitchBendRange() : 48);
        }

        toolhint::Metrics hintMetrics (const RollContext& ctx)
        {
            return toolhint::metricsFor (currentUiScaleFactor(), ctx.view.width, ctx.view.height);
        }

        toolhint::Repaint hintRepaint (RollContext& ctx)
        {
            // The component's address is captured, not the context: the poll calls this with a
            // context that ends with its tick.
            auto* component = &ctx.component;
            return [component] (juce::Rectangle<int> r) { component->repaint (r); };
        }

        bool pointerOverRoll (RollContext& ctx, RollMouse& mouse)
        {
            return mouse.pointerOver ? mouse.pointerOver() : ctx.component.isMouseOver (true);
        }

        toolhint::Inputs hintInputs (RollContext& ctx, RollMouse& mouse, juce::Point<float> pointer)
        {
            toolhint::Inputs in;
            const int flags = mouse.liveModifiers ? mouse.liveModifiers() : 0;
            in.cutLineActive = mouse.gestures.razorActive;
            in.modifiers = flags & 7;
            // 0x1f0 covers the mouse button bits (left 16, right 32, middle 64), so a held button
            // blocks the bubble as an open modal does.
            in.blocked = ctx.panels.anyModalOpen() || ctx.panels.helpOverlayOpen || ctx.panels.shortcutsOpen || !pointerOverRoll (ctx, mouse)
                         || (flags & 0x1f0) != 0;
            in.tool = ctx.state.currentTool;
            const auto& binding = ToolCatalog::instance().getBinding (0);
            in.bindingCode = binding.modifier;
            in.bindingLabel = getBindingModifierLabel (binding);
            RollPointerAdapter roll (ctx, mouse);
            in.inNoteArea = roll.noteArea().contains (pointer);
            in.overNote = in.inNoteArea && roll.findNoteIdAt (pointer.x, pointer.y, false) >= 0;
            in.pointer = pointer;
            in.nowMs = ctx.hooks.clocks.hiResMs();
            return in;
        }

        // Starts the roll's 33 ms modifier poll while the pointer is over the roll.
        void startModifierPoll (RollContext& ctx, RollMouse& mouse)
        {
            auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
            // A running timer is left alone, so repeated calls neither restart its 33 ms nor
            // replace the callback.
            if (roll == nullptr || mouse.modTipPoll.isTimerRunning())
                return;
            juce::Component::SafePointer<PianoRollEditor> safe (roll);
            mouse.modTipPoll.tick = [safe, &mouse]
            {
                // The roll owns mouse, so once the editor is gone the captured reference is dead
                // too: this test must stay ahead of each use of it. SafePointer turns null when
                // its component is deleted.
                if (safe == nullptr)
                    return false;
                auto c = safe->context();
                return toolhint::pollTick (mouse.toolHint, hintInputs (c, mouse, mouse.pointerAt), pointerOverRoll (c, mouse),
                                           hintMetrics (c), hintRepaint (c));
            };
            mouse.modTipPoll.startTimer (33);
        }

        // The navigator over the roll's view, its painted rectangles and the popup's docking.
        template <typename Fn>
        auto withNavigator (RollContext& ctx, RollMouse& mouse, Fn&& fn)
        {
            auto* editor = dynamic_cast<PianoRollEditor*> (&ctx.component);
            static NavBarState detached; // a roll outside an editor has no painted navigator
            auto& nav = editor != nullptr ? editor->getTimelinePaint().nav : detached;
            const bool playing = editor != nullptr && editor->isPlaying();
            // The target's callbacks refer to ctx and are made for this call, so fn must not keep
            // them.
            navigator::Target t { ctx.view, nav, mouse.navigator, ctx.panels.navRowEnabled, ctx.panels.navRowCollapsed,
                                  isFollowingPlayback (ctx.state, playing), ctx.model.localNotes, currentUiScaleFactor(),
                                  getScrollableEndBeat (ctx), [&ctx] { ctx.repaint(); },
                                  [editor] {
                                      if (editor != nullptr)
                                          editor->refreshTopBarLayout();
                                  },
                                  [&ctx] { ctx.panels.tuningPanelOpen = true; },
                                  [editor] (juce::Rectangle<float> button) {
                                      if (editor != nullptr)
                                          editor->showSnapMenu (button);
                                  } };
            return fn (t);
        }

    } // namespace

    void attachPointerAudition (RollContext& ctx, RollMouse& mouse) { attachAudition (ctx, mouse); }

    void startHintPoll (RollContext& ctx, RollMouse& mouse) { startModifierPoll (ctx, mouse); }

    std::optional<juce::MouseCursor::StandardCursorType> navigatorCursorAt (RollContext& ctx, RollMouse& mouse, juce::Point<float> p)
    {
        return withNavigator (ctx, mouse, [p] (navigator::Target& t) { return navigator::cursorAt (t, p); });
    }

    bool navigatorDrag (RollContext& ctx, RollMouse& mouse, juce::Point<float> p)
    {
        // Ownership was settled by the press, so the navigator keeps the gesture even when the
        // pointer is dragged off it.
        if (!mouse.navigator.pressConsumed)
            return false;
        withNavigator (ctx, mouse, [p] (navigator::Target& t) { return navigator::mouseDrag (t, p); });
        return true; // the navigator took the press: the rest of the chain has nothing of this gesture
    }

    void handleMouseDown (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        attachAudition (ctx, mouse);
        toolhint::clear (mouse.toolHint, hintRepaint (ctx));
        // The navigator sits over everything else the press could find.
        if (withNavigator (ctx, mouse, [&e] (navigator::Target& t) { return navigator::mouseDown (t, e.getPosition().toFloat()); }))
            return setDragMode (ctx, 0);
        RollPointerAdapter roll (ctx, mouse);
        presses::run (roll, PointerEvent::from (e));
        // Read after the chain, which may have armed a gesture; earlier it would give the mode
        // from before the press.
        setDragMode (ctx, static_cast<int> (mouse.gestures.dragMode));
    }

    void handleMouseDoubleClick (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        RollPointerAdapter roll (ctx, mouse);
        doubleclick::run (roll, PointerEvent::from (e));
    }

    void handleMouseDrag (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        // Stored first, as the modifier poll builds its hint at this point and JUCE sends no move
        // events while a button is held.
        mouse.pointerAt = e.position;
        RollPointerAdapter roll (ctx, mouse);
        drags::run (roll, PointerEvent::from (e));
        setDragMode (ctx, static_cast<int> (mouse.gestures.dragMode));
        if (mouse.gestures.razorActive)
            updateToolHint (ctx, mouse, e.position); // the Cut line's texts, at once
    }

    void prepareOverlays (RollContext& ctx, RollMouse& mouse)
    {
        RollPointerAdapter roll (ctx, mouse);
        auto& span = mouse.gestures.repeat;
        span.shown = repeat::visible (roll);
        if (span.shown)
            roll.resync(); // the span follows the notes as this paint shows them
        if (span.shown)
            repeat::sync (roll);
        // Empty rectangles fail hitTest, so a span that the coming paint leaves out has no part to
        // hover or press. Clearing them after that paint would lose what it recorded.
        span.buttonRect = span.startHandleRect = span.endHandleRect = {}; // the paint records them again
    }

    bool tickPointer (RollContext& ctx, RollMouse& mouse)
    {
        // While poll returns true the tick ends here, and the segment hold waits for a later one.
        if (ctx.state.handleHold.armed())
        {
            RollPointerAdapter roll (ctx, mouse);
            if (hold::poll (ctx.state.handleHold, roll, roll.millisecondCounter()))
                return true;
        }
        if (!mouse.gestures.segmentHoldActive)
            return false;
        RollPointerAdapter roll (ctx, mouse);
        const bool running = press::checkSegmentHold (roll);
        // A timer tick rather than a mouse event may have changed the gesture, so its mode is
        // copied out here as well.
        setDragMode (ctx, static_cast<int> (mouse.gestures.dragMode));
        return running;
    }

    bool openHeldPressMenus (RollContext& ctx, RollMouse& mouse)
    {
        RollPointerAdapter roll (ctx, mouse);
        return rightpress::openHeldPressMenus (roll);
    }

    void handleMouseUp (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        mouse.pointerAt = e.position;
        toolhint::clear (mouse.toolHint, hintRepaint (ctx));
        // The flag is read and cleared in one step, so the next gesture starts without it although
        // this branch returns early. A release the navigator owns skips the release chain and the
        // exit step, since its press never reached the press chain.
        if (std::exchange (mouse.navigator.pressConsumed, false))
        {
            navigator::mouseUp (mouse.navigator);
            return setDragMode (ctx, 0);
        }
        RollPointerAdapter roll (ctx, mouse);
        // Has to precede release::run, which clears the gesture's records: afterwards there is no
        // drag left to follow.
        drags::followToRelease (roll, PointerEvent::from (e));
        // The version is passed by reference, so what the exit step stores is there to compare at
        // the next release. A step that returned at once skips it.
        if (release::run (roll, PointerEvent::from (e)).exit)
            release::exitStep (roll, mouse.versionAtLastExit);
        setDragMode (ctx, 0);
    }

    void handleMouseMove (RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e)
    {
        mouse.pointerAt = e.position;
        // A roll that is not a PianoRollEditor gets no hover chain, but its pointer position is
        // stored all the same.
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            hoverchain::run (*roll, ctx, mouse, e);
    }

    void handleMouseExit (RollContext& ctx, RollMouse& mouse)
    {
        auto& component = ctx.component;
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&component))
            roll->getExtraction().clearPanelHover();
        // -1 stands for no keyframe. Reading and resetting in one step asks for a repaint if one
        // was hovered, and a second exit asks for none here.
        if (std::exchange (mouse.gestures.later.cameraHoverKeyframe, -1) >= 0)
            ctx.repaint();
        if (std::exchange (ctx.panels.exportButtonHovered, false))
            ctx.repaint();
        // The card and the hover line belong to the control the pointer left with the roll.
        mouse.hovering.dragMidiHovered = false;
        mouse.hovering.hoverStatusHint = {};
        if (ctx.panels.headerTip.title.isNotEmpty())
        {
            ctx.panels.headerTip = {};
            ctx.repaint();
        }
        topbarpress::loopFlagHover (ctx, std::nullopt);
        // Hints live in two places, the text in mouse.hint and the bubble; the callback drops
        // both, and exitRoll decides when to call it.
        hover::exitRoll (mouse.decorations, ctx.view, ctx.state.currentTool == 6,
                         [&]
                         {
                             mouse.hint = {};
                             toolhint::clear (mouse.toolHint, hintRepaint (ctx));
                         },
                         {[&ctx] { ctx.repaint(); }, [&component] (juce::Rectangle<int> r) { component.repaint (r); }});
    }

    void updateToolHint (RollContext& ctx, RollMouse& mouse, juce::Point<float> pointer)
    {
        // The point comes from the caller, not from mouse.pointerAt; the poll builds its inputs
        // with hintInputs too, so both agree on what blocks the bubble.
        toolhint::update (mouse.toolHint, hintInputs (ctx, mouse, pointer), hintMetrics (ctx), hintRepaint (ctx));
    }
} // namespace quillotone
