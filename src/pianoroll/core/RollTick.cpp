/*
 * Advances the piano roll by one timer tick. runRollTick first records the state at the start of
 * the tick, then walks an ordered table of small steps that share the same context, inputs and
 * actions. A step changes state or asks for a repaint, and its return value says whether the walk
 * goes on. The closing step uses rollTickHasWork and that starting record to choose between
 * stopping the timer and letting it run, so the order of the table is part of the behaviour.
 */
#include "pianoroll/core/RollTick.h"

#include "pianoroll/core/TickSteps.h"

#include "model/NoteSequence.h"
#include "settings/ThemeColours.h"
#include "settings/AppSettings.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/paint/NoteStrikes.h"
#include "ui/StandardCursors.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
using C = RollContext;
using I = TickInputs;
using A = TickActions;

bool revealAnimation (C& c, const I&, A&)
{
    const float target = c.state.expressionPanelOpen ? 1.0f : 0.0f;
    auto& reveal = c.view.expressionPanelReveal;
    // Exact float comparison works because the min and max below land precisely on 0 or 1 instead
    // of stepping past it. rollTickHasWork makes the same comparison to decide whether the slide
    // is over.
    if (reveal == target)
        return true;
    const auto now = c.hooks.clocks.millisecondCounter();
    // revealClock isn't advanced here while the panel rests, so the first elapsed time of a new
    // slide may be long. The cap of 0.1 s limits one tick to about 0.59 of the travel, and a
    // normal 34 ms tick moves it by 0.2.
    const float dt = std::clamp ((float) RollClocks::elapsedMs (now, c.state.revealClock) / 1000.0f, 0.0f, 0.1f);
    c.state.revealClock = now;
    const float step = dt / 0.17f; // a full open or close takes 0.17 s
    reveal = target > reveal ? std::min (target, reveal + step) : std::max (target, reveal - step);
    c.repaint();
    return true;
}

bool cursorRestore (C& c, const I&, A&)
{
    // Zero means no restore is pending. Resetting it below makes the restore happen once and stops
    // it from keeping the timer awake.
    if (c.state.cursorRestoreAt != 0
        && RollClocks::untilReached (c.hooks.clocks.millisecondCounter(), c.state.cursorRestoreAt) >= 0)
    {
        c.state.cursorRestoreAt = 0;
        c.component.setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    return true;
}

bool delayedRepaints (C& c, const I&, A&)
{
    const auto now = c.hooks.clocks.millisecondCounter();
    // The flag isn't cleared here, so once its delay has passed a repaint is requested on each
    // tick until the flag drops.
    if (c.state.repaintAfterA && RollClocks::elapsedMs (now, c.state.repaintAfterAStart) >= 160)
        c.repaint();
    if (c.state.repaintAfterB && RollClocks::elapsedMs (now, c.state.repaintAfterBStart) >= 200)
        c.repaint();
    return true;
}

bool recordArmMirror (C& c, const I& in, A&)
{
    if (in.hasProcessor && in.recordArmed != c.state.recordArmedMirror)
    {
        c.state.recordArmedMirror = c.state.recordArmedShown = in.recordArmed;
        c.repaint();
    }
    return true;
}

void repaintPlayheadColumn (C& c, double beat)
{
    const int x = c.view.beatToXInt (beat);
    // A strip 10 pixels wide centred on the playhead and starting under the navigation bar, so a
    // moving playhead doesn't redraw the whole roll.
    c.repaint ({ x - 5, c.view.navBarHeight, 10, c.view.height - c.view.navBarHeight });
}

bool hostPlayheadFollow (C& c, const I& in, A&)
{
    if (!in.hasProcessor || !in.isPlugin || in.internalPlaying || !in.hostPositionValid)
        return true;
    // Converts the host position to beats from the roll's own first bar, with startBar counted
    // from 1. With startBar 5, 4 beats per bar and a host position of 18, the result is 18 - 16 =
    // 2. The bar length step comes later in the table, so beatsPerBar still holds the value from
    // before this tick's refresh.
    const double beat = in.hostPosition - (c.state.startBar - 1.0) * c.state.beatsPerBar;
    if (std::abs (beat - c.state.lastPlayheadBeat) <= 1e-6)
        return true;
    // Both columns are needed: the old one to erase the line, the new one to draw it.
    // lastPlayheadBeat must therefore be updated only after this call.
    repaintPlayheadColumn (c, c.state.lastPlayheadBeat);
    repaintPlayheadColumn (c, beat);
    c.state.lastPlayheadBeat = beat;
    if (c.state.followPlayhead != 0 && beat >= 0.0)
    {
        const float visible = c.view.getVisibleBeats();
        const float sx = c.view.scrollX;
        // The view jumps when the playhead enters the outer tenth on either side or leaves the
        // view. With 16 beats visible from 0, beat 14.5 is past 14.4, so the view is centred on it
        // at scroll 6.5. The max with 0 keeps the upper scroll limit from going negative when the
        // canvas is shorter than the view.
        if (beat < sx + 0.1 * visible || beat > sx + 0.9 * visible)
        {
            c.view.scrollX = c.view.clampHorizontalScroll ((float) beat - 0.5f * visible,
                                                           std::max (0.0f, (float) c.view.canvasLengthBeats - visible));
            c.repaint();
        }
    }
    return true;
}

bool barLength (C& c, const I&, A&)
{
    c.state.beatsPerBar = c.view.beatsPerBar();
    return true;
}

bool hostTimeSignature (C& c, const I& in, A& a)
{
    if (!in.hasProcessor || in.hostSignature == 0)
        return true;
    // The numerator sits in the high 16 bits and the denominator in the low 16, so 0x00060008 is
    // 6/8. Zero was ruled out above as meaning no signature.
    const int num = (int) (in.hostSignature >> 16), den = (int) (in.hostSignature & 0xFFFFu);
    if (num == c.view.numerator && den == c.view.denominator)
        return true;
    // While either transport plays, the new signature is only reported, not applied. Nothing here
    // remembers the report, so it repeats on each tick that still finds a difference, and the
    // first such tick after playback stops applies it.
    if (in.hostPlaying || in.internalPlaying)
    {
        if (a.hostSignatureWaits)
            a.hostSignatureWaits (num, den);
    }
    else if (a.setTimeSignature)
        a.setTimeSignature (num, den, true);
    return true;
}

bool recArmedCard (C& c, const I&, A&)
{
    // The card's dot pulses while armed.
    if (c.state.recordArmedMirror && !c.panels.recArmCard.isEmpty())
        c.repaint (c.panels.recArmCard.getSmallestIntegerContainer().expanded (2));
    return true;
}

bool keyFlash (C& c, const I&, A&)
{
    auto& level = c.state.keyFlashLevel;
    if (std::abs (level) > 0.004f)
    {
        // Each tick removes 35% of what is left: 1.0, 0.65, 0.4225 and so on, for about 13 ticks
        // from full level. Decay alone would only approach zero, hence the snap below 0.004. abs
        // lets a negative level fade the same way.
        level += (0.0f - level) * 0.35f;
        if (std::abs (level) <= 0.004f)
            level = 0.0f;
        c.repaint();
    }
    return true;
}

bool bottomBar (C& c, const I& in, A&)
{
    // The bar grows at 40% of the rate of the interface scale and never drops below 40: scale 1.5
    // gives 48, and scales under 1 stay at 40. No repaint is requested here; goIdle compares the
    // height with the one at the start of the tick.
    c.view.bottomBarHeight = (int) (40.0f * std::max (1.0f, (in.uiScale - 1.0f) * 0.4f + 1.0f));
    return true;
}

bool soloCount (C& c, const I& in, A& a)
{
    if (!in.hasProcessor)
        return true;
    int count = 0;
    for (const auto& n : c.model.localNotes)
        count += n.solo ? 1 : 0;
    // The processor is written to only when the counts differ, so an unchanged set of solos costs
    // just the loop.
    if (count != in.processorSoloCount && a.setProcessorSoloCount)
        a.setProcessorSoloCount (count);
    return true;
}

bool resyncModel (C& c, const I&, A&)
{
    if (c.resync())
        c.repaint();
    return true;
}

bool noticeFade (C& c, const I&, A&)
{
    if (c.state.noticeFade > 0.0f)
    {
        // The fade goes by ticks, not by elapsed time: from 1.0 it takes about 40. The text is
        // kept until the level reaches zero so that it stays readable while fading.
        c.state.noticeFade -= 0.025f;
        if (c.state.noticeFade <= 0.0f)
        {
            c.state.noticeFade = 0.0f;
            c.state.noticeText.clear();
        }
        c.repaint();
    }
    return true;
}

void showStatus (C& c, const char* text)
{
    if (c.hooks.statusMessage)
        c.hooks.statusMessage (text, 1500);
}

// Kind 1: a single click on a pitch point's handles links or breaks them.
void togglePointHandles (C& c, const PendingClick& click)
{
    // The click is handled after a delay, so the selection may have moved on. It then no longer
    // applies and is dropped.
    if (c.state.selectedPointNote != click.id || c.state.selectedPointIndex != click.index)
        return;
    bool nowLinked = false;
    const bool found = c.sequence.editNote (click.id, [&] (NoteData& n) {
        // The point list may have changed since the click, so the index is checked against the
        // note as it is now.
        if (click.index < 0 || click.index >= (int) n.pitchPoints.size())
            return;
        auto& p = n.pitchPoints[(size_t) click.index];
        // Breaking the link leaves both handles where they are; only linking again moves one of
        // them.
        if (!p.handlesBroken)
        {
            p.handlesBroken = true;
            return;
        }
        p.handlesBroken = false;
        nowLinked = true;
        // Linking mirrors one handle through the point. Normally the out handle is kept, so out
        // (0.5, 2) sets in to (-0.5, -2). With alt held, the in handle is kept and the out handle
        // follows.
        if (click.alt)
        {
            p.handleOutX = -p.handleInX;
            p.handleOutY = -p.handleInY;
        }
        else
        {
            p.handleInX = -p.handleOutX;
            p.handleInY = -p.handleOutY;
        }
    });
    if (!found)
        return;
    showStatus (c, nowLinked ? "Handles linked" : "Handles independent");
    c.resync();
}

bool pendingClick (C& c, const I&, A&)
{
    auto& click = c.state.pendingClick;
    if (click.kind == 0 || click.consumed)
        return true;
    // The click is held for 400 ms before it acts, which leaves time for it to be marked consumed
    // or cleared.
    if (RollClocks::elapsedMs (c.hooks.clocks.millisecondCounter(), click.time) < 400)
        return true;
    // Copied first because click refers to the shared slot, whose kind is reset on the next line.
    // The slot is free again before the action runs.
    const PendingClick taken = click;
    click.kind = 0;
    click.consumed = false;
    if (taken.kind == 1)
        togglePointHandles (c, taken);
    // Kinds 2 to 6 (point presses and lane handles) belong to the mouse and panel code.
    c.repaint();
    return true;
}

bool holdMenu (C& c, const I&, A&)
{
    // This delay is measured on the wall clock, unlike curveGrab, so holdMenuStart must be stamped
    // from wallMs too. Disarming makes the hold fire once.
    if (c.state.holdMenuArmed && c.state.holdMenuNote >= 0
        && c.hooks.clocks.wallMs() - c.state.holdMenuStart >= 250)
    {
        c.state.holdMenuArmed = false;
        c.state.holdMenuOpenedFromHold = true;
        // The selection menu itself opens with the menus.
    }
    return true;
}

bool curveGrab (C& c, const I&, A&)
{
    // A press held for 250 ms turns into a drag of the whole curve. A negative note id means there
    // is nothing to grab.
    if (c.state.curveGrabArmed && c.state.curveGrabNote >= 0
        && RollClocks::elapsedMs (c.hooks.clocks.millisecondCounter(), c.state.curveGrabStart) >= 250)
    {
        c.state.curveGrabArmed = false;
        c.state.wholeCurveDrag = true;
        c.component.setMouseCursor (standardCursor (juce::MouseCursor::DraggingHandCursor));
        c.repaint();
    }
    return true;
}

bool countIn (C& c, const I&, A&)
{
    if (c.state.countInActive && c.state.onCountInTick)
        c.state.onCountInTick();
    return true;
}

bool heldMidiNotes (C& c, const I& in, A&)
{
    if (!in.hasProcessor || !in.heldKeysActive || in.heldKeys == c.state.heldKeysSeen)
        return true;
    // The keys are remembered before repainting, so a chord that is simply held causes one
    // repaint. Only the key column, plus 4 pixels, is redrawn.
    c.state.heldKeysSeen = in.heldKeys;
    c.repaint ({ 0, c.view.noteAreaTop, c.view.keyColumnWidth + 4, c.view.height - c.view.noteAreaTop });
    return true;
}

bool delayedHoverHint (C& c, const I&, A&)
{
    if (c.state.hoverHintPending && c.hooks.clocks.hiResMs() >= c.state.hoverHintShowAt)
    {
        c.state.hoverHintPending = false; // the paint shows it from now on
        c.repaint();
    }
    return true;
}

bool iconTint (C& c, const I&, A&)
{
    const auto accent = ThemeRegistry::instance().getCurrent().accent;
    if (accent != c.state.iconTintColour)
    {
        c.state.iconTintColour = accent; // the icons are drawn in it from the next paint
        c.repaint();
    }
    return true;
}

// Lane edits made in place wait here for publication; snapshots the audio thread has left go.
bool modelHousekeeping (C& c, const I&, A&)
{
    auto& seq = c.sequence;
    // The lock covers publishing and both reclaim calls. std::mutex isn't recursive, so none of
    // them may lock it again.
    const std::lock_guard<std::mutex> lock (seq.mutex);
    if (seq.ccDirty)
        seq.publishCCLanes (seq.ccVersion.fetch_add (1, std::memory_order_seq_cst) + 1);
    seq.reclaimRetiredNotes();
    seq.reclaimRetiredCCLanes();
    return true;
}

bool curveRebase (C& c, const I&, A&)
{
    // A rebase requested during a drag stays pending until the drag ends, so the curve isn't
    // shifted under the pointer. A negative id means no request.
    if (c.state.pendingRebaseNote < 0 || c.state.dragMode != 0)
        return true;
    const int id = c.state.pendingRebaseNote;
    c.state.pendingRebaseNote = -1;
    // Rebase comes first so that the stack group is synced from the corrected curve, and resync
    // follows so that the local notes pick up both edits.
    c.sequence.rebasePitchOnFirstPoint (id);
    c.sequence.syncStackGroup (id);
    c.resync();
    c.repaint();
    return true;
}

bool stackGroups (C& c, const I&, A&)
{
    const auto version = c.sequence.getVersion();
    // During a drag the version isn't recorded as seen, so the edits made meanwhile are still
    // noticed on the first tick after it.
    if (version == c.state.stackSyncVersion || c.state.dragMode != 0)
        return true;
    const int id = c.state.selection.primaryNoteId;
    if (id >= 0)
    {
        const auto& notes = c.model.localNotes;
        const auto it = std::find_if (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; });
        // Only the primary selected note drives its group, and a stackGroup of 0 or less means it
        // has none. The version is marked as seen either way, so selecting another note later
        // doesn't trigger a sync until the sequence changes again.
        if (it != notes.end() && it->stackGroup > 0)
        {
            c.sequence.rebasePitchOnFirstPoint (id);
            c.sequence.syncStackGroup (id);
            c.resync();
            c.repaint();
        }
    }
    // Our own edit above moves the version: it is taken as seen, or the next tick would redo it.
    c.state.stackSyncVersion = c.sequence.getVersion();
    return true;
}

bool ccLanes (C& c, const I&, A&)
{
    if (c.model.resyncCCLanes (c.sequence))
        c.repaint();
    return true;
}

bool goIdle (C& c, const I& in, A& a)
{
    // Has to come after the other steps, since they may finish or start work during this tick. If
    // a notice fades out in this tick, hadWork is true but no work remains, so the timer stops
    // after one last repaint. Height and bar length are compared because the steps that set them
    // don't repaint.
    if (!rollTickHasWork (c, in))
    {
        a.timer.stopTimer();
        // The last frame of what ran on (playback, a fade) is shown; a tick woken with nothing
        // to do, that changed nothing, repaints nothing.
        const auto& s = a.start;
        if (!s.seen || c.state.loopRanOn || s.hadWork || s.bottomBarHeight != c.view.bottomBarHeight
            || s.beatsPerBar != c.state.beatsPerBar)
            c.repaint();
        c.state.loopRanOn = false;
    }
    else
        c.state.loopRanOn = true;
    return true;
}

// The playback labels over struck notes (paint/NoteStrikes), on the roll's own playhead.
bool noteStrikes (C& c, const I& in, A&)
{
    strikes::StepInputs step;
    step.playing = c.state.externalPlayheadActive || in.internalPlaying;
    // An external playhead wins over internal playback. With neither running, the last external
    // beat is passed along with playing set to false.
    step.playheadBeat = c.state.externalPlayheadActive ? c.state.externalPlayheadBeat
                        : in.internalPlaying            ? in.internalPosition
                                                        : c.state.externalPlayheadBeat;
    step.enabled = AppSettings::instance().noteStrikeAnim;
    step.nowMs = c.hooks.clocks.hiResMs();
    step.noteName = [&c] (int note) { return formatNoteNameInKey (c.state.naming.cached, note, 0); };
    const strikes::Geometry geo {[&c] (double b) { return c.view.beatToX (b); }, [&c] (int n) { return c.view.noteNumberToY (n); }, in.uiScale};
    const auto dirty = strikes::update (c.panels.noteStrikes, c.model.localNotes, step, geo);
    if (!dirty.isEmpty())
        c.repaint (dirty);
    return true;
}

// Steps run from top to bottom. Curve rebase and stack groups edit the sequence before the resync
// step, and note strikes comes after it to work on the refreshed local notes. A new step belongs
// before going idle, or its effect on pending work would be missed.
const std::vector<TickStep> steps = {
    { "timed paint layers, ghost clear, states panel", tick::timedLayersGhostAndStates },
    { "stamp tool", tick::stampTool },
    { "microtuning poll", tick::microtuningPoll },
    { "delayed hover hint", delayedHoverHint },
    { "scan tempo debounce", tick::scanTempoDebounce },
    { "timed note operations", tick::timedNoteOperations },
    { "solo count", soloCount },
    { "icon tint", iconTint },
    { "expression panel reveal", revealAnimation },
    { "cursor restore", cursorRestore },
    { "delayed repaints", delayedRepaints },
    { "note-drag flag", tick::noteDragFlag },
    { "record-arm mirror", recordArmMirror },
    { "host playhead follow", hostPlayheadFollow },
    { "model housekeeping", modelHousekeeping },
    { "bar length", barLength },
    { "host time signature", hostTimeSignature },
    { "REC ARMED card", recArmedCard },
    { "key flash", keyFlash },
    { "curve rebase", curveRebase },
    { "stack groups", stackGroups },
    { "CC lanes", ccLanes },
    { "bottom bar height", bottomBar },
    { "tool dialog targets", tick::toolDialogTargets },
    { "resync", resyncModel },
    { "linked copies", tick::linkedCopies },
    { "linked-instance refresh", tick::linkedInstanceRefresh },
    { "link warning fade", tick::linkWarningFade },
    { "notice fade", noticeFade },
    { "note strikes", noteStrikes },
    { "pending click", pendingClick },
    { "hold menu", holdMenu },
    { "curve grab", curveGrab },
    { "chord audition", tick::chordAudition },
    { "count-in", countIn },
    { "perform capture", tick::performCapture },
    { "held MIDI notes", heldMidiNotes },
    { "scan progress", tick::scanProgress },
    { "busy scan layers", tick::busyScanLayers },
    { "going idle", goIdle },
};
} // namespace

// The table is filled during static initialisation, so it should be read only once the program has
// started up.
const std::vector<TickStep>& getRollTickSteps()
{
    return steps;
}

void runRollTick (RollContext& c, const TickInputs& in, TickActions& a)
{
    ++c.state.ticks;
    // Must be taken before the loop, because goIdle needs the values from before any step changed
    // them.
    a.start = { true, rollTickHasWork (c, in), c.view.bottomBarHeight, c.state.beatsPerBar };
    for (const auto& step : steps)
        if (!step.run (c, in, a))
            return;
}

// Decides whether the timer may stop, and is asked both before and after the steps. A single true
// condition is enough to keep ticking. Work that needs several ticks, such as a fade or a delay,
// has to be counted here, or goIdle can stop the timer before it completes. It changes nothing in
// the context itself, though keysHaveWork is a callback and is tested for being set before it is
// called.
bool rollTickHasWork (const RollContext& c, const TickInputs& in)
{
    const auto& s = c.state;
    const bool playing = in.internalPlaying || in.hostPlaying || s.externalPlayheadActive;
    // The held keys are spread over two words, and a nonzero value in either one counts as a held
    // note.
    const bool heldNote = in.heldKeysActive && (in.heldKeys[0] != 0 || in.heldKeys[1] != 0);
    const float revealTarget = s.expressionPanelOpen ? 1.0f : 0.0f;
    return playing || heldNote || s.countInActive || s.curveGrabArmed || s.pendingClick.kind != 0
           || s.noticeFade > 0.0f || s.cursorRestoreAt != 0 || s.repaintAfterA || s.repaintAfterB
           || c.view.expressionPanelReveal != revealTarget || s.hoverHintPending || s.scanBusy
           || s.timedPaintLayerPending || s.ghostClearPending || s.performArmed || s.performCapturing
           || s.chordAuditionRunning || s.auditionKeyArmed || s.chordSounding || s.stampFollowsPlayback
           || (s.keysHaveWork && s.keysHaveWork()) || !c.panels.noteStrikes.strikes.empty()
           // The Link panel follows the other instances while it is open; its warning fades.
           || (c.panels.linkPanelOpen && in.isPlugin) || c.panels.link.warningFade > 0.0f;
}

} // namespace quillotone
