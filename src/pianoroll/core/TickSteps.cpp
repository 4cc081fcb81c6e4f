/*
 * Holds the tick steps that tie the roll to its stamp preview, tuning, links, scan layers and
 * capture, plus a few helpers. The steps read the tick's inputs, keep their counters and deadlines
 * in the roll state and reach other features through hooks or actions, which are tested before use
 * because they may be empty. Returning true lets the tick go on; a running capture is the one case
 * that returns false. Work is spread out by counting ticks, waiting for a deadline or noticing a
 * change since the last tick.
 */
#include "pianoroll/core/TickSteps.h"
#include "pianoroll/paint/LinkPanel.h"

#include "extraction/ScanLayerList.h"
#include "pianoroll/core/RollGeometry.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
constexpr int stampTool = 5;
constexpr std::uint32_t ghostClearDelayMs = 450;
constexpr double tempoSettleMs = 400.0;

bool layerBusy (const ScanLayer& layer) { return layer.analyser != nullptr && layer.analyser->isLoadingSource(); }
} // namespace

juce::String formatMinutesSeconds (double seconds)
{
    // Rounding comes before the split, so 59.6 gives 1:00 rather than 0:60; negative times show as
    // 0:00.
    const int total = std::max (0, (int) std::lround (seconds));
    return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
}

int chordStampRootNoteId (const RollContext& c)
{
    if (c.state.currentTool != stampTool)
        return -1;
    const auto& sel = c.state.selection;
    int id = -1;
    // The primary note counts alone only when the set is empty. A set of one must not contradict
    // it: {5} with primary 8 gives -1, as do two or more ids.
    if (sel.noteIds.empty())
        id = sel.primaryNoteId;
    else if (sel.noteIds.size() == 1 && (sel.primaryNoteId < 0 || sel.primaryNoteId == *sel.noteIds.begin()))
        id = *sel.noteIds.begin();
    if (id < 0)
        return -1;
    // The selection can still name a note that is gone, so the id must also be found among the
    // local notes.
    const auto& notes = c.model.localNotes;
    return std::any_of (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; }) ? id : -1;
}

void setDragMode (RollContext& c, int mode)
{
    c.state.dragMode = mode;
    // Mode 12 records the scroll position and whether follow was off at the moment it is set;
    // setting it again overwrites them.
    if (mode == 12)
    {
        c.state.dragModeScrollX = c.view.scrollX;
        c.state.dragModeScrollY = c.view.scrollY;
        c.state.dragModeFollowWasOff = c.state.followPlayhead == 0;
    }
    if (c.processor != nullptr)
        c.processor->setNoteDragFlag (mode == 3 || mode == 4);
}

void scheduleGhostClear (RollState& s, std::uint32_t nowMs) noexcept
{
    s.ghostClearPending = true;
    s.ghostClearAt = nowMs + ghostClearDelayMs;
}

namespace tick
{
using C = RollContext;
using I = TickInputs;
using A = TickActions;

bool timedLayersGhostAndStates (C& c, const I& in, A&)
{
    auto& f = c.hooks.tick;
    c.state.timedPaintLayerPending = f.advanceTimedPaintLayers && f.advanceTimedPaintLayers();
    if (c.state.ghostClearPending
        && RollClocks::untilReached (c.hooks.clocks.millisecondCounter(), c.state.ghostClearAt) >= 0)
    {
        // Cleared before the hook runs, so a clear scheduled from inside it is not lost.
        c.state.ghostClearPending = false;
        if (f.finishGhostClear)
            f.finishGhostClear();
        c.repaint();
    }
    if (in.hasProcessor && f.updateStatesPanel)
        f.updateStatesPanel();
    return true;
}

bool stampTool (C& c, const I&, A&)
{
    if (c.state.currentTool != quillotone::stampTool)
    {
        c.state.stampRootNote = -1;
        return true;
    }
    // Read before the root is replaced below; the repaint is only for going from no root to one.
    const bool hadRoot = c.state.stampRootNote >= 0;
    auto& f = c.hooks.tick;
    int root = chordStampRootNoteId (c);
    // Losing the root forgets the dismissal, so selecting the same note again shows its chord.
    if (root < 0)
        c.state.stampDismissedRootId = -1;
    else if (root == c.state.stampDismissedRootId)
    {
        // A dismissed note shows the chord again once another chord is chosen.
        if (f.stampChordKey && f.stampChordKey() != c.state.stampDismissedChordKey)
            c.state.stampDismissedRootId = -1;
        else
            root = -1;
    }
    c.state.stampRootNote = root;
    if (f.prepareStampPreview)
        f.prepareStampPreview();
    if (!hadRoot && c.state.stampRootNote >= 0)
        c.repaint();
    if (f.updateStampAudition)
        f.updateStampAudition();
    return true;
}

bool microtuningPoll (C& c, const I&, A&)
{
    if (c.state.tuningId != RollState::externalTuningId)
        return true;
    // Polls on every eighth pass, about 264 ms at the loop's 33 ms.
    if (++c.state.mtsPollCounter < 8)
        return true;
    c.state.mtsPollCounter = 0;
    if (c.hooks.tick.pollExternalTuning && c.hooks.tick.pollExternalTuning())
        c.repaint();
    return true;
}

// A tempo reaches the scan layers that follow it once, 400 ms after it stopped changing.
bool scanTempoDebounce (C& c, const I& in, A&)
{
    if (!in.hasProcessor || in.scanLayers == nullptr)
        return true;
    auto& s = c.state;
    const double tempo = in.tempoBpm;
    const double now = c.hooks.clocks.hiResMs();
    // Each further change restarts the wait: changes at 1000 and 1300 ms cause one reload pass,
    // after 1700 ms.
    if (tempo > 0.0 && std::abs (tempo - s.tempoSeen) > 0.01)
    {
        s.tempoSeen = tempo;
        s.tempoChangedAt = now;
        return true;
    }
    if (s.tempoChangedAt <= 0.0 || now - s.tempoChangedAt <= tempoSettleMs)
        return true;
    s.tempoChangedAt = 0.0;
    const double target = s.tempoSeen;
    if (!(target > 0.0))
        return true;
    for (const auto& layer : in.scanLayers->layers)
    {
        auto* a = layer != nullptr ? layer->analyser.get() : nullptr;
        // Only loaded layers with a known source tempo that stretch to the project tempo follow
        // it.
        if (a == nullptr || !(a->fields.sourceBpm.load() > 0.0) || !a->fields.stretchToBpm.load() || a->isLoadingSource())
            continue;
        if (std::abs (a->getProjectBpm() - target) > 0.01)
            a->reloadSourceAtTempo (target);
    }
    return true;
}

bool timedNoteOperations (C& c, const I&, A&)
{
    if (c.hooks.tick.advanceNoteOperations)
        c.hooks.tick.advanceNoteOperations();
    return true;
}

bool noteDragFlag (C& c, const I& in, A& a)
{
    // With no drag under way, a flag still set on the processor is a leftover and is taken down.
    if (c.state.dragMode == 0 && in.hasProcessor && in.noteDragFlag && a.clearNoteDragFlag)
        a.clearNoteDragFlag();
    return true;
}

bool toolDialogTargets (C& c, const I&, A&)
{
    const int edited = c.state.selection.primaryNoteId;
    if (edited < 0)
        return true;
    for (auto* target : c.state.toolDialogTargets)
        if (target != nullptr && target->mode == 1)
            target->noteId = edited;
    return true;
}

bool linkedCopies (C& c, const I& in, A& a)
{
    if (in.hasProcessor && in.hasLinkedSource && !isMouseGestureActive (c.state) && a.resyncLinkedNotes)
        a.resyncLinkedNotes();
    return true;
}

bool linkedInstanceRefresh (C& c, const I& in, A& a)
{
    if (!in.hasProcessor)
        return true;
    if (a.refreshLinkWatch)
        a.refreshLinkWatch();
    // A gesture holds the counter still, while the link watch above runs regardless.
    if (isMouseGestureActive (c.state))
        return true;
    if (++c.state.linkPollCounter < 8)
        return true;
    c.state.linkPollCounter = 0;
    const bool panelShown = c.panels.linkPanelOpen && in.isPlugin;
    // Other instances are counted only if neither the panel nor the indicator already calls for a
    // repaint.
    if (panelShown || c.state.linkIndicator || (a.countOtherInstances && a.countOtherInstances() > 0))
        c.repaint();
    return true;
}

bool linkWarningFade (C& c, const I&, A&)
{
    if (linkpanel::fadeWarning (c.panels.link))
        c.repaint();
    return true;
}

bool chordAudition (C& c, const I&, A&)
{
    if (c.hooks.tick.chordAudition)
        c.hooks.tick.chordAudition();
    return true;
}

bool performCapture (C& c, const I&, A&)
{
    if (!c.state.performArmed && !c.state.performCapturing)
        return true;
    if (c.hooks.tick.performCapture)
        c.hooks.tick.performCapture();
    // Tested after the hook, which may have started or ended the capture.
    if (!c.state.performCapturing)
        return true;
    c.repaint();
    return false;
}

bool scanProgress (C& c, const I& in, A& a)
{
    if (!in.hasProcessor || in.scanLayers == nullptr)
        return true;
    auto* analyser = in.scanLayers->getActiveScanLayer() != nullptr ? in.scanLayers->getActiveScanLayer()->analyser.get()
                                                                    : nullptr;
    if (analyser == nullptr)
        return true;
    auto& s = c.state;
    if (analyser->isLoadingSource())
    {
        s.scanWasBusy = true;
        c.repaint();
        return true;
    }
    // Everything below runs once, on the first tick after loading ends.
    if (!s.scanWasBusy)
        return true;
    s.scanWasBusy = false;
    if (a.restartTimer)
        a.restartTimer (33);
    // 600 s scanned of 720 s shows 10:00 of 12:00; gaps up to half a second stay quiet.
    const double scanned = analyser->getLoadedDuration(), length = analyser->getFileDuration();
    if (length - scanned > 0.5 && a.showStatusToast)
        a.showStatusToast ("Scanned the first " + formatMinutesSeconds (scanned) + " of " + formatMinutesSeconds (length),
                           "Scan sources are capped at 10 minutes for memory");
    if (s.centreOnScanPitch)
    {
        s.centreOnScanPitch = false;
        const double p = analyser->getDominantPitch();
        if (p > 0.0)
        {
            // Taking off half the visible rows centres the pitch: row 60 with 24 rows visible asks
            // for 48 before clamping.
            auto& v = c.view;
            v.scrollY = v.clampVerticalScroll ((float) v.pitchToRowPosition (p) - v.getVisibleRows() * 0.5f);
        }
    }
    c.repaint();
    return true;
}

bool busyScanLayers (C& c, const I& in, A&)
{
    bool busy = false;
    if (in.hasProcessor && in.scanLayers != nullptr)
        for (const auto& layer : in.scanLayers->layers)
            busy = busy || (layer != nullptr && layerBusy (*layer));
    // The old flag is tested too, so one last repaint follows when the final layer finishes.
    if (busy || c.state.scanBusy)
    {
        c.state.scanBusy = busy;
        c.repaint();
    }
    return true;
}

} // namespace tick
} // namespace quillotone
