// The ruler strip's presses, drags and releases: the time range's clear button and edge handles,
// the loop flags (only for presses the marker band moved up onto the ruler), the trigger cues of
// the open trigger list in TRIGGER mode, time ranges by tool and click, and the paste cursor.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/ViewScroll.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/mouse/RollServices.h"
#include "pianoroll/panels/TopBarPress.h"
#include "pianoroll/paint/LoopMarker.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/StandardCursors.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        constexpr float flagReach = 12.0f;   // px either side of a loop flag
        constexpr float cueReach = 20.0f;    // px to the selected cue's nearest handle (inclusive)
        // Exclusive, unlike cueReach: its test subtracts pixelSlack where cueReach's adds it. A
        // press exactly 10 px from a cue's start therefore picks nothing, while one exactly 20 px
        // from a handle of the selected cue still grabs it.
        constexpr float cueSelectReach = 10.0f;
        // Beats come back to pixels through float arithmetic: a press exactly on a reach's edge
        // must not fall either side of it by rounding.
        constexpr float pixelSlack = 1.0e-3f;

        // Sets the dragged handle of a cue to beat b: the start never before 0, the end at least one
        // beat after the start (the loop's length follows it), the loop back 0.25 beat after it.
        void moveCueHandle (TriggerCue& cue, int handle, double b)
        {
            if (handle == 0)
                cue.beat = std::max (0.0, b);
            else if (handle == 1)
            {
                // The one-beat minimum also keeps loopDur at 1 or more. With the cue starting at
                // beat 4, dragging the end to 4.25 gives endBeat 5 and loopDur 1.
                cue.endBeat = std::max (cue.beat + 1.0, b);
                cue.loopDur = cue.endBeat - cue.beat;
            }
            else if (handle == 2)
                cue.loopBack = std::max (cue.beat + 0.25, b);
        }
    } // namespace

    double topbarpress::editLengthBeats (const RollContext& ctx)
    {
        const auto& st = ctx.state;
        // A set loop range decides the length only when its end is above 0; otherwise the length
        // is worked out from the view, the state and the notes.
        if (st.loopRangeSet && st.loopEnd > 0.0)
            return st.loopEnd;
        return getEditLengthBeats (ctx.view, st, ctx.model.localNotes);
    }

    bool topbarpress::hasBoundedLength (const RollContext& ctx)
    {
        // One of the three is enough: a loop range, an explicitly set sketch length, or looping
        // being on (unbounded false).
        return ctx.state.loopRangeSet || ctx.state.explicitSketchLengthSet || !ctx.state.unbounded;
    }

    double topbarpress::endFlagBeat (const RollContext& ctx)
    {
        // -1 means there is no end flag. Otherwise the flag stands at the sketch length while
        // looping is on and at the edit length while it is off, the same choice rulerGesture makes
        // for its hit test.
        if (!hasBoundedLength (ctx))
            return -1.0;
        return !ctx.state.unbounded ? getSketchLengthBeats (ctx.view, ctx.state, ctx.model.localNotes, false) : editLengthBeats (ctx);
    }

    void topbarpress::readTriggerList (TransportPaint& in, const TopBarRects& bar)
    {
        auto* list = bar.triggerList.get();
        in.triggerDialogOpen = list != nullptr;
        // Cleared before the null check, so a closed list leaves no cues or selection behind from
        // the previous call.
        in.dialogCues.clear();
        in.dialogSelected = -1;
        if (list == nullptr)
            return;
        for (const auto& c : list->workingCues())
            in.dialogCues.push_back ({ c.beat, c.endBeat, c.loopBack, c.enabled != 0, c.anyKey != 0, c.note, c.colorIndex, c.name });
        in.dialogSelected = list->selectedCue();
    }

    bool topbarpress::loopFlagHover (RollContext& ctx, std::optional<juce::Point<float>> pointer)
    {
        auto& st = ctx.state;
        // Without a pointer nothing counts as hovered, so passing nullopt puts out whichever flag
        // was lit.
        const auto over = pointer ? loopFlagAt (loopFlagSpots (ctx.view, st, ctx.model), (float) ctx.view.noteAreaTop, *pointer)
                                  : LoopFlag::none;
        const bool start = over == LoopFlag::start, end = over == LoopFlag::end, ghost = over == LoopFlag::ghost;
        // Repaints only when a flag's lit state changes, so that pointer moves which stay on or
        // off a flag cost no redraw.
        if (start != st.loopStartFlagLit || end != st.loopEndFlagLit || ghost != st.loopGhostFlagLit)
        {
            st.loopStartFlagLit = start;
            st.loopEndFlagLit = end;
            st.loopGhostFlagLit = ghost;
            ctx.repaint();
        }
        if (over == LoopFlag::none)
            return false;
        ctx.component.setMouseCursor (standardCursor (juce::MouseCursor::PointingHandCursor));
        return true;
    }

    bool topbarpress::rulerReleaseWanted (const DragStates& l) noexcept
    {
        // These are the flags a press in rulerGesture leaves set when it needs a drag or release.
        // loopSwitchPending is not tested because it outlives a press only together with
        // timeSelectionDragging.
        return l.cursorDragActive || l.timeSelectionDragging || l.loopMarkerDragging || l.endMarkerDragging || l.triggerCueDragging;
    }

    bool RollPointerAdapter::rulerGesture (int phase, const PointerEvent& e)
    {
        // Phase 1 is a drag, phase 2 a release and every other value a press. False comes back
        // only when the component is not a PianoRollEditor; otherwise the ruler takes the event.
        // The numbered press steps run in priority order, each returning once it has acted, so
        // moving one changes which target wins where reaches overlap.
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return false;
        auto& st = ctx.state;
        auto& range = st.rulerRange;
        auto& l = mouse.gestures.later;
        auto& timeline = roll->getTimelinePaint();
        auto& bar = ctx.panels.topBar;
        const auto& notes = ctx.model.localNotes;
        const auto beatAt = [&] (float x)
        {
            const double b = xToBeat (x);
            // The clamp comes after the snap, so neither a snapped nor an Alt-free position can
            // end up before beat 0.
            return std::max (0.0, e.alt ? b : snapBeat (b));
        };
        const auto d = [&] (double beat) { return std::abs (e.x - beatToX (beat)); };
        const auto within = [&] (const juce::Rectangle<float>& b) { return !b.isEmpty() && b.contains (e.x, e.y); };
        // unbounded means looping is off, so handing over its negation as the ghosted state asks
        // for the opposite of the current state.
        const auto toggleLooping = [&] { setLoopGhosted (st, !st.unbounded); };
        auto* list = bar.triggerList.get();
        const bool cuesLive = bar.playbackMode == 1 && list != nullptr;
        const int selected = cuesLive ? list->selectedCue() : -1;
        // Checked again on each call, because a drag indexes workingCues() with the selection and
        // the list may have changed since the press.
        const bool cueSelected = cuesLive && selected >= 0 && selected < (int) list->workingCues().size();
        const double editLength = topbarpress::editLengthBeats (ctx);
        // An endBeat of 0 or less stands for a cue without its own end, whose end handle sits at
        // the edit's end.
        const auto cueEnd = [&] (const TriggerCue& c) { return c.endBeat > 0.0 ? c.endBeat : editLength; };
        // Uses list without a null check, so call it only behind cueSelected or nearCue, both of
        // which imply cuesLive. The processor's cues are replaced before the trigger state is
        // published, so what is published matches the edit.
        const auto publishCues = [&]
        {
            if (auto* p = ctx.processor)
            {
                p->getTriggerCues() = list->workingCues();
                p->publishTriggerState();
            }
            list->cuesChanged();
        };

        if (phase == 1)
        {
            const double b = beatAt (e.x);
            if (l.timeSelectionDragging)
            {
                // The anchor stays put while the pointer may cross it, and min and max keep start
                // at or before end. With the anchor at 8, a pointer at 5 gives 5 to 8 and a
                // pointer at 10 gives 8 to 10.
                range.start = std::min (range.anchor, b);
                range.end = std::max (range.anchor, b);
            }
            else if (l.cursorDragActive)
                st.playMarkerBeat = b;
            else if (l.loopMarkerDragging || l.endMarkerDragging)
            {
                st.loopStartFlagLit = l.loopMarkerDragging;
                st.loopEndFlagLit = l.endMarkerDragging;
                // The outer max wins when the edit is shorter than one beat, giving 0. With an
                // edit length of 16, a pointer at beat 20 puts the start at 15.
                if (l.loopMarkerDragging)
                    st.loopStart = std::max (0.0, std::min (editLength - 1.0, b)); // a beat before the edit's end at most
                else
                {
                    // The sketch's end: from beat 1 to the roll's right edge, a beat after the loop start at least.
                    const double raw = std::min (std::max (1.0, xToBeat (e.x)), xToBeat ((float) ctx.view.width));
                    // The minimum is applied after snapping, so the grid cannot pull the end too
                    // close to the start. With loopStart 4 and the pointer at beat 3 the length
                    // becomes 5.
                    st.explicitSketchLength = std::max (st.loopStart + 1.0, e.alt ? raw : snapBeat (raw));
                    st.explicitSketchLengthSet = true;
                    if (st.loopEndSet)
                        st.loopEnd = st.explicitSketchLength; // the flag shows the loop's end: it follows
                    // Dragging the end flag turns looping on, even if it was off at the press.
                    setLoopGhosted (st, false);
                }
                setPointerCursor (juce::MouseCursor::PointingHandCursor);
                autoScrollWhileDragging (ctx.view, e.x, e.y, true);
            }
            else if (l.triggerCueDragging && cueSelected)
            {
                const double free = std::max (0.0, e.alt ? xToBeat (e.x) : snapBeat (xToBeat (e.x)));
                moveCueHandle (list->workingCues()[(size_t) selected], l.cueDragHandle, free);
                // Published on each drag event, so the processor follows the handle during the
                // drag and not just at its release.
                publishCues();
            }
            repaintRoll();
            return true;
        }
        if (phase == 2)
        {
            // Only noted here; the menu opens after the drag flags are cleared and the repaint is
            // requested, so no ruler gesture is still running by then.
            bool openLoopMenu = false;
            if (l.timeSelectionDragging)
            {
                range.dragging = false;
                // A right press that ends within 4 px of where it began is a click for the menu.
                // The press had already replaced the range with an empty one, so the saved range
                // is put back first. A pending loop switch takes precedence over the menu.
                if (l.loopMenuPress && !l.loopSwitchPending && std::abs (e.x - l.loopControlPressX) < 4.0f)
                {
                    range.active = l.rangeActiveBeforeMenuPress;
                    range.start = l.rangeStartBeforeMenuPress;
                    range.end = l.rangeEndBeforeMenuPress;
                    openLoopMenu = true;
                }
                else if (l.loopSwitchPending)
                {
                    // A right press on a loop flag with Pencil or Point: looping toggles, the range goes.
                    toggleLooping();
                    range.active = false;
                }
                else if (l.timeRangeDropIfEmpty && range.end - range.start < 1e-6)
                    range.active = false;
            }
            // Under 4 px of travel the press on the end flag counts as a click; from 4 px on, the
            // length set during the drag stands and nothing more happens here.
            if (l.endMarkerDragging && std::abs (e.x - l.loopControlPressX) < 4.0f)
            {
                if (l.makeLoopPress)
                {
                    // The new loop keeps the current start and ends where the notes end, rounded
                    // to whole bars.
                    setLoopRange (st, st.loopStart, getNotesEndInWholeBars (notes, ctx.view.beatsPerBar()),
                                  [this] (const juce::String& t, int ms) { showStatus (t, ms); });
                }
                else
                {
                    // Uses the state stored at the press, not the current one: a move of a pixel
                    // or two has already turned looping on in the drag branch, and toggling from
                    // there would switch it off again. A stored true (looping was off) turns it
                    // on.
                    setLoopGhosted (st, !l.loopStateAtPress);
                    showStatus (st.unbounded ? "Loop off" : "Loop on", 1500);
                }
            }
            // Clears all five flags that rulerReleaseWanted tests, plus the ones that qualify
            // them, so that nothing from this gesture steers the next press.
            l.timeSelectionDragging = l.cursorDragActive = l.timeRangeDropIfEmpty = false;
            l.loopMarkerDragging = l.endMarkerDragging = l.triggerCueDragging = false;
            l.loopSwitchPending = l.makeLoopPress = l.loopMenuPress = false;
            st.loopStartFlagLit = st.loopEndFlagLit = st.loopGhostFlagLit = false;
            l.cueDragHandle = -1;
            repaintRoll();
            if (openLoopMenu)
                roll->showLoopMenu (e.x, e.y);
            return true;
        }

        // 1. The range's clear button.
        if (!e.right && range.active && within (timeline.rangeClearButton))
        {
            range.active = range.dragging = false;
            // within() rejects an empty rectangle, so a second press on the same spot cannot hit
            // the button until it has been laid out again.
            timeline.rangeClearButton = {};
            repaintRoll();
            return true;
        }
        // 2. Its edge handles (not for a press the marker band moved up).
        if (!e.right && !l.movedOntoRuler && range.active && range.end > range.start)
            for (int handle = 0; handle < 2; ++handle)
                if (within (handle == 0 ? timeline.rangeStartHandle : timeline.rangeEndHandle))
                {
                    // The opposite edge becomes the anchor, which lets the ordinary range drag
                    // move this edge. For a range of 4 to 8, dragging the start handle to 10 gives
                    // 8 to 10.
                    range.anchor = handle == 0 ? range.end : range.start;
                    range.dragging = true;
                    l.timeSelectionDragging = true;
                    // With the drop flag off, a range whose edges are dragged together stays
                    // active at the release instead of vanishing.
                    l.timeRangeDropIfEmpty = l.loopSwitchPending = false;
                    repaintRoll();
                    return true;
                }

        // 3. Where the end flag stands, and whether the press is on the loop's start flag.
        const bool looping = !st.unbounded;
        const bool bounded = topbarpress::hasBoundedLength (ctx);
        const bool moved = l.movedOntoRuler;
        const double sketchLength = getSketchLengthBeats (ctx.view, st, notes, false);
        // With looping on the flag marks the sketch's end, with looping off the edit's end. It
        // counts only when bounded is true, which the steps using it check.
        const double endFlag = looping ? sketchLength : editLength;
        // A loop start at 0 is left out here; step 9 has its own reach for that flag.
        const bool nearStart = looping && st.loopStart > 0.001 && d (st.loopStart) < flagReach;
        const int tool = ctx.state.currentTool;
        const bool pencilOrPoint = tool == 0 || tool == 1;

        // 4. A right press on a loop flag: looping toggles now, or with Pencil and Point at the release.
        l.loopSwitchPending = false;
        if (e.right && bounded && moved && (d (endFlag) < flagReach || nearStart))
        {
            // Pencil and Point also start a time range on a right press, so their toggle waits for
            // the release, which then drops that range. The other tools toggle at once.
            if (!pencilOrPoint)
            {
                toggleLooping();
                repaintRoll();
                return true;
            }
            l.loopSwitchPending = true;
        }

        // 5. The selected cue's handles within reach.
        bool nearCue = false;
        if (cueSelected)
        {
            const auto& c = list->workingCues()[(size_t) selected];
            // The distance to the closest handle decides, with the cue's effective end standing in
            // when it has none of its own.
            float nearest = std::min (d (c.beat), d (cueEnd (c)));
            // A negative loopBack means the cue has no loop-back handle to measure.
            if (c.loopBack >= 0.0)
                nearest = std::min (nearest, d (c.loopBack));
            nearCue = nearest <= cueReach + pixelSlack;
        }

        // 6 to 8. A time range starts.
        const bool startRange = !nearCue && (tool == 2 || (pencilOrPoint && (e.right || e.clicks >= 2)));
        // A pending switch comes from a right press with Pencil or Point, which would start a
        // range unless a handle of the selected cue is in reach. In that one case no range drag
        // follows to carry the switch to the release, so looping toggles now.
        if (l.loopSwitchPending && !startRange)
        {
            l.loopSwitchPending = false;
            toggleLooping();
            repaintRoll();
            return true;
        }
        if (startRange)
        {
            const double b = beatAt (e.x);
            // The current range is saved before it is overwritten below, so that a right click
            // without a drag can restore it when the menu opens.
            l.loopMenuPress = e.right;
            l.rangeActiveBeforeMenuPress = range.active;
            l.rangeStartBeforeMenuPress = range.start;
            l.rangeEndBeforeMenuPress = range.end;
            l.loopControlPressX = e.x;
            range.active = range.dragging = true;
            range.anchor = range.start = range.end = b;
            l.timeSelectionDragging = true;
            // Applies to the double click of Pencil and Point: if no drag widens the range, the
            // release removes it. Tool 2 keeps its empty range.
            l.timeRangeDropIfEmpty = !e.right && tool != 2;
            repaintRoll();
            return true;
        }

        // 9. The loop's start flag (a flag at 0 reaches 16 px to its right, within the ruler).
        const float xs = beatToX (st.loopStart);
        const float left = noteArea().getX(), top = noteArea().getY();
        if (looping && !nearCue)
        {
            // When both flags are in reach the closer one gets the press, and a tie goes to the
            // start flag.
            const bool startCloser = d (sketchLength) >= d (st.loopStart);
            // Two areas count: less than 12 px either side of a start above 0, or the flag's body
            // from 4 px left to 16 px right of the line. The first test keeps a start line
            // scrolled out past the note area's left edge from being grabbed.
            const bool onFlag = xs >= left - 1.0f
                                && ((st.loopStart > 0.001 && std::abs (e.x - xs) < flagReach)
                                    || (e.x >= xs - 4.0f && e.x <= xs + 16.0f && e.y >= top - (float) ctx.view.timelineHeight));
            if (onFlag && startCloser && moved)
            {
                // A right press gets this far only where step 4 did not match, such as 14 px right
                // of the line or with the loop start at 0.
                if (e.right)
                    toggleLooping();
                else
                    l.loopMarkerDragging = true;
                repaintRoll();
                return true;
            }
        }
        // 10. Make a loop at the song start line's flag.
        if (!nearCue && !bounded && !e.right && moved && std::abs (e.x - (xs + 16.0f)) < flagReach)
        {
            // Posing as an end flag drag lets the release handle both outcomes: under 4 px it
            // makes the loop from the notes, and a longer drag sets the length by hand. The flag
            // is centred 16 px right of the start line, so presses from just over 4 to just under
            // 28 px past the line count.
            l.makeLoopPress = l.loopStateAtPress = l.endMarkerDragging = true;
            l.loopControlPressX = e.x;
            repaintRoll();
            return true;
        }
        // 11. The end flag: the release toggles looping.
        if (!nearCue && bounded && moved && d (endFlag) < flagReach)
        {
            // Step 10 shares endMarkerDragging, so this has to be false for the release to toggle
            // looping instead of making a loop.
            l.makeLoopPress = false;
            l.loopStateAtPress = st.unbounded;
            l.endMarkerDragging = true;
            l.loopControlPressX = e.x;
            repaintRoll();
            return true;
        }

        // 12 and 13. The trigger cues: the selected cue's nearest handle, else a cue start picked.
        if (cuesLive)
        {
            auto& cues = list->workingCues();
            if (nearCue)
            {
                auto& c = cues[(size_t) selected];
                int handle = 0;
                float best = d (c.beat);
                // The comparisons are strict, so on equal distances the start beats the end and
                // both beat the loop-back handle.
                if (const float de = d (cueEnd (c)); de < best)
                    best = de, handle = 1;
                if (c.loopBack >= 0.0 && d (c.loopBack) < best)
                    handle = 2;
                if (handle == 1 && c.endBeat <= 0.0)
                    c.endBeat = cueEnd (c);
                // The press itself already moves the handle to the pointer's beat, so a click a
                // few pixels off the handle can change the cue without a drag.
                moveCueHandle (c, handle, std::max (0.0, e.alt ? xToBeat (e.x) : snapBeat (xToBeat (e.x))));
                publishCues();
                l.triggerCueDragging = true;
                l.cueDragHandle = handle;
                repaintRoll();
                return true;
            }
            // The first cue in list order within reach wins, even if a later one is closer.
            for (int i = 0; i < (int) cues.size(); ++i)
                if (d (cues[(size_t) i].beat) < cueSelectReach - pixelSlack)
                {
                    // This only selects. No drag flag is set, so moving the cue takes another
                    // press, which then finds it through nearCue.
                    list->selectCue (i);
                    list->cuesChanged();
                    repaintRoll();
                    return true;
                }
            // While a cue is selected, a press that hits no cue is used up here, so the paste
            // cursor stays where it is.
            if (cueSelected)
                return true;
        }

        // 14. The cursor.
        st.playMarkerBeat = beatAt (e.x);
        // The cursor has already jumped to the press; this flag makes later moves carry it along
        // until the release.
        l.cursorDragActive = true;
        repaintRoll();
        return true;
    }
} // namespace quillotone
