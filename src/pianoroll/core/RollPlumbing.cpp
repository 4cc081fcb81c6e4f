// The roll's plumbing: its dialog slots, the guards and defaults of edits, the model switch, the
// point selection queries, and the live chord audition and Perform capture its loop runs.

#include "pianoroll/core/RollPlumbing.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/core/TargetNotes.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/tuning/StampConform.h"
#include "pianoroll/voice/RollCleanUp.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    // A take is a recording: its dense curve goes through the recordings' clean-up (reduction mode,
    // strengths, LFO capture) inside the take's undo step.
    void cleanUpPerformTake (PianoRollEditor& roll, int noteId)
    {
        auto& sequence = roll.getSequence();
        if (auto note = sequence.findNote (noteId))
        {
            // The flag is set on the note handed back by findNote and reaches the sequence through
            // replaceNote, before the clean-up below runs on the same id. An id that is no longer
            // in the sequence skips this step.
            note->pendingSimplify = true;
            sequence.replaceNote (noteId, *note);
        }
        quillotone::cleanUpRecordedNote (roll, noteId, false, true);
    }
} // namespace

namespace quillotone
{
    // The first condition that holds decides the text, so the order of the tests is their
    // priority: with Free Transform active during a recording, the user is told about Free
    // Transform. An empty string means the edit may go ahead.
    juce::String editBlockedText (const EditBlockInputs& in)
    {
        if (in.freeTransformActive)
            return "Apply or cancel Free Transform first (Enter / Esc)";
        if (in.adjustTimingOpen)
            return "Apply or cancel Adjust Timing first (Enter / Esc)";
        if (in.lfoGeneratorOpen)
            return "Close the LFO Generator first";
        if (in.editingLinkedStates)
            return "Switch back from the Link edit first - states are per instance";
        if (in.performRecording || in.processorRecording)
            return "Stop recording first";
        return {};
    }

    // Writes each of the three curves as two points of equal value, one at time 0 and one at time
    // 1. A pressure of 0.5 gives the points (0, 0.5) and (1, 0.5), so the note has a level line
    // and not an empty curve.
    void applyFlatExpression (NoteSequence& s, int id, double pressure, double slide, double pan)
    {
        const auto flat = [] (double v)
        {
            PitchPoint a, b;
            a.time = 0.0;
            b.time = 1.0;
            a.value = b.value = v;
            return std::vector<PitchPoint> {a, b};
        };
        s.setPressurePoints (id, flat (pressure));
        s.setSlidePoints (id, flat (slide));
        s.setPanPoints (id, flat (pan));
    }

    // Three or more stops are written as a gradient. One or two stops become the note's two end
    // colours, and a single stop serves as both ends. An empty list leaves the note's colours as
    // they are.
    void applyColourStopsToNote (NoteSequence& s, int id, const std::vector<ColourStop>& stops)
    {
        if (stops.size() >= 3)
            s.setNoteGradient (id, stops);
        else if (!stops.empty())
            s.setNoteColours (id, stops.front().colour, stops.back().colour);
    }

    // Returns the id of the lane that stands for parameter i, adding the lane if there is none.
    // The lane is found by its controller number, -1000 - i, so parameter 3 uses -1003, well away
    // from the MIDI controllers 0 to 127. A lane that already exists keeps its name, whatever name
    // is passed.
    int ensureParameterLane (NoteSequence& s, int i, const juce::String& name,
                             const std::function<juce::String (int)>& mappedName)
    {
        const int controller = -1000 - i;
        for (const auto& lane : s.getCCLanes())
            if (lane.ccNumber == controller)
                return lane.id;
        // The name is chosen in three steps: the caller's, then the mapped one if a look-up was
        // given, then a numbered one counted from 1, so index 3 becomes "Param 4".
        auto laneName = name;
        if (laneName.isEmpty() && mappedName)
            laneName = mappedName (i);
        if (laneName.isEmpty())
            laneName = "Param " + juce::String (i + 1);
        s.addCCLane (controller, laneName.toStdString(), 0);
        // The list is read again because the one walked above was taken before the lane was added.
        // The new lane is taken to be the last in it, and -1 is returned if the list is still
        // empty.
        const auto lanes = s.getCCLanes();
        if (lanes.empty())
            return -1;
        s.renameCCLane (lanes.back().id, laneName.toStdString());
        return lanes.back().id;
    }

    // Finds the span from the earliest start to the latest end of the notes with these ids. Notes
    // at 2 to 3 and 5 to 9 give 2 to 9. Ids without a note are skipped, and if no note is found
    // the result is false and start and end keep the caller's values.
    bool selectionBeatRange (NoteSequence& s, const std::set<int>& ids, double& start, double& end)
    {
        bool any = false;
        for (const int id : ids)
            if (const auto n = s.findNote (id))
            {
                // The first note found overwrites whatever the caller left in start and end; only
                // later notes are compared with them.
                start = any ? std::min (start, n->startBeat) : n->startBeat;
                end = any ? std::max (end, n->endBeat()) : n->endBeat();
                any = true;
            }
        return any;
    }

    //==============================================================================================
    bool PointSelectionView::isPitchPointHighlighted (int id, int p) const
    {
        if (points.count ({id, p}) != 0)
            return true;
        // Segment i joins points i and i + 1, so a press on segment 4 lights points 4 and 5. A
        // negative index means that no segment is pressed.
        return pressedSegment.first == id && pressedSegment.second >= 0
               && (p == pressedSegment.second || p == pressedSegment.second + 1);
    }

    // Tells whether the selected points act as one group. This can be so only with tools 0 and 1,
    // and there three points are enough however they were selected.
    bool PointSelectionView::hasGroupSelection() const
    {
        if (tool != 0 && tool != 1)
            return false;
        if (points.size() >= 3)
            return true;
        // Two points are a weaker sign: they count when a box took them, or under tool 1 while no
        // segment is selected. Two points selected along with a segment, without a box, are no
        // group.
        if (points.size() == 2)
            return boxSelection || (tool == 1 && segments.empty());
        return false;
    }

    // Asks about one point and does not rest on hasGroupSelection: the point must be selected
    // together with at least one other, and even three or more points need the box, or tool 1 with
    // no segment selected.
    bool PointSelectionView::isPointInGroupSelection (int id, int p) const
    {
        if (points.size() < 2 || points.count ({id, p}) == 0)
            return false;
        return boxSelection || (tool == 1 && segments.empty());
    }

    // Joins the note's selected segments into stretches of neighbouring points, given as first and
    // last point index, both included. Segments 2, 3, 4 and 7 give the runs (2, 5) and (7, 8).
    std::vector<std::pair<int, int>> PointSelectionView::selectedPointRuns (int id) const
    {
        std::vector<int> indices;
        for (const auto& [note, segment] : segments)
            if (note == id)
                indices.push_back (segment);
        // The scan below compares an index only with the one after it, so neighbouring segments
        // must be next to each other in the list.
        std::sort (indices.begin(), indices.end());
        std::vector<std::pair<int, int>> runs;
        for (size_t i = 0; i < indices.size();)
        {
            size_t j = i;
            while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
                ++j;
            // The last segment of a run ends at the point after its own index, hence the + 1: a
            // lone segment 7 gives (7, 8).
            runs.emplace_back (indices[i], indices[j] + 1);
            i = j + 1;
        }
        return runs;
    }
} // namespace quillotone

using namespace quillotone;

namespace
{
    constexpr int performTool = 6, stampToolId = 5;

    // Turns the menus' default design into the form the drawing defaults take. The stops are
    // passed on only when there are at least three, the same limit as in applyColourStopsToNote;
    // with fewer, the two colours carry the design.
    NoteDesign designFrom (const RollMenus::DefaultDesign& d)
    {
        NoteDesign n;
        n.colourA = d.colourA;
        n.colourB = d.colourB;
        if (d.stops.size() >= 3)
            n.gradient = d.stops;
        n.lineWidth = d.lineWidth;
        n.pointColourOn = d.pointColourOn;
        n.pointColour = d.pointColour;
        n.exprColourMode = d.exprColour;
        n.exprGradientMode = d.exprGradient;
        n.exprGradientStops = d.exprStops;
        n.exprCCLane = d.exprCCLane;
        return n;
    }
} // namespace

//==================================================================================================
void PianoRollEditor::closeArpDialog() { closeDialogSlot (*this, plumbing.dialogs.arp); }
void PianoRollEditor::closeTuneDialog() { closeDialogSlot (*this, plumbing.dialogs.tune); }
void PianoRollEditor::closeStrumDialog() { closeDialogSlot (*this, plumbing.dialogs.strum); }
void PianoRollEditor::closeUnisonDialog() { closeDialogSlot (*this, plumbing.dialogs.unison); }
void PianoRollEditor::closeQuantizeDialog() { closeDialogSlot (*this, plumbing.dialogs.quantize); }
void PianoRollEditor::closeGrooveDialog() { closeDialogSlot (*this, plumbing.dialogs.groove); }
void PianoRollEditor::closeSimplifyDialog() { closeDialogSlot (*this, plumbing.dialogs.simplify); }
void PianoRollEditor::closePitchSimplifyDialog() { closeDialogSlot (*this, plumbing.dialogs.pitchSimplify); }

// Gathers the states that forbid an edit and returns the message for the first of them, or an
// empty string. It changes nothing, so it can be asked before an edit begins.
juce::String PianoRollEditor::checkEditBlocked() const
{
    EditBlockInputs in;
    in.freeTransformActive = plumbing.freeTransformActive || state.freeTransform.active();
    in.adjustTimingOpen = panels.adjustTimingOpen;
    in.lfoGeneratorOpen = plumbing.dialogs.lfoGenerator != nullptr;
    // The link query is an optional callback, so it is tested before it is called. Without a
    // processor or a callback the roll counts as not editing linked states.
    in.editingLinkedStates = processor != nullptr && plumbing.editingLinkedStates && plumbing.editingLinkedStates();
    in.performRecording = state.performCapturing;
    // A recording writes into the notes as they are played: switching what is edited under it would
    // tear the take (armed counts: the next played note records).
    in.processorRecording = processor != nullptr
                            && (processor->isMidiRecordArmed() || processor->getTriggerBlock().recorder.isRecording());
    return editBlockedText (in);
}

// Gives a new note the drawing channel and either the user's own default design or the theme's
// colours. The leading :: on the last call is needed: inside this method the plain name would find
// the method itself and not the free function that writes the note.
void PianoRollEditor::applyNoteDefaults (int noteId)
{
    NoteDrawingDefaults d;
    d.drawingChannel = panels.drawOutputChannel;
    if (menus.defaultDesign.custom)
        d.currentDesign = designFrom (menus.defaultDesign);
    else
    {
        // A theme without stops is turned into two stops of the same colour at 0 and 1, so the
        // gradient handed on is never empty and draws as the plain note colour.
        const auto theme = design::ThemeDesign::current();
        d.themeGradient = theme.stops.empty() ? std::vector<ColourStop> {{0.0f, theme.noteColour}, {1.0f, theme.noteColour}}
                                              : theme.stops;
    }
    ::applyNoteDefaults (*sequence, noteId, d);
}

// Mode 0 takes the values last edited, and other modes take the manual defaults. Both arrays are
// read in the order pressure, slide, pan and need three entries.
void PianoRollEditor::applyMpeDefaultsToNote (int noteId)
{
    const auto& a = mouse.audition;
    const double* v = a.mpeDefaultsMode == 0 ? a.mpeLastEdited : a.mpeManualDefaults;
    applyFlatExpression (*sequence, noteId, v[0], v[1], v[2]);
}

// Looks in the roll's local copies and not in the sequence, so a note added since the last resync
// is not found and nothing happens. A note that already has pitch points is left alone.
void PianoRollEditor::normaliseEmptyPitchCurve (int noteId)
{
    for (const auto& n : model.localNotes)
        if (n.id == noteId)
        {
            if (n.pitchPoints.empty())
                sequence->normalisePitchEndpoints (noteId);
            return;
        }
}

// Switches the roll to another sequence, or to the same one under another key. Cancelling and
// restoring write into the current sequence, so they come before the rebind; only then are the new
// notes copied. A null sequence, or the same sequence with the same key, changes nothing.
void PianoRollEditor::setNoteSequence (NoteSequence* seq, double key)
{
    if (seq == nullptr || (seq == sequence && key == patternOffsetBeats))
        return;
    plumbing.freeTransformActive = false;
    cancelFreeTransform(); // the captured notes belong to the model being left
    closeAdjustTimingPanel (false); // so do the Adjust Timing panel's
    withKeys ([] (KeyTarget& t)
              {
                  clearUnisonPreview (t);
                  return true;
              });
    auto& d = plumbing.dialogs;
    // Previewing dialogs hold notes of the model being left: each open one puts them back there
    // through its own Cancel first (an unison or arpeggio preview has taken its sources out, a chop
    // preview wrote records, a groove or quantize preview moved notes), so nothing is lost and
    // nothing is written into the next model.
    cancelOpenToolDialogs();
    // An unapplied ramp preview without its dialog goes back with the model too.
    restoreNoteOriginals (*sequence, state.dialogOriginals.ramp);
    // Emptied once restored, so these originals cannot be put back a second time into the model
    // that comes next.
    state.dialogOriginals.ramp.clear();
    closeDialogSlot (*this, d.lfoGenerator);
    closeDialogSlot (*this, d.chop);
    closeDialogSlot (*this, d.ramp);
    closeGrooveDialog();
    closeArpDialog();
    closeUnisonDialog();
    closeTuneDialog();
    closeQuantizeDialog();
    closeStrumDialog();
    // The selections hold note ids and point indices of the old model. Kept across the switch,
    // they could mark unrelated notes that happen to have the same ids.
    state.selection.clear();
    mouse.selectedPoints.clear();
    mouse.selectedSegments.clear();
    extraction->cancelIfAny(); // a running or pending extraction was for the old notes
    endStateRename (false); // its state belongs to the sequence being left
    // When only the key changes the sequence stays in use, so its playing state is kept.
    if (seq != sequence)
        sequence->clearPlayingState();
    // The resync copies from the sequence that is bound at that moment, so it must follow the
    // rebind.
    rebindSequence (*seq, key);
    resyncFromSequence();
    repaint();
}

// Opens the expression panel on the lane of one parameter, adding the lane first if needed.
// Without a processor there is no mapped name, so an empty name ends as the numbered one from
// ensureParameterLane.
void PianoRollEditor::showParameterLane (int parameterIndex, const juce::String& name)
{
    const int lane = ensureParameterLane (*sequence, parameterIndex, name,
                                          [this] (int i) { return processor != nullptr ? processor->getMappedParameterName (i) : juce::String(); });
    // A lane added just now is not yet in the roll's local copies; this brings it in before the
    // repaint.
    model.resyncCCLanes (*sequence);
    state.expressionLaneShown = 4;
    state.expressionCcLaneId = lane;
    if (!state.expressionPanelOpen)
    {
        state.expressionPanelOpen = true;
        wakeTimer();
    }
    repaint();
}

// The primary note is added to a copy of the id set, so the selection itself does not change. A
// primary note alone therefore has a range here, whereas countExportSelection does not count it as
// a selection.
bool PianoRollEditor::getSelectionBeatRange (double& start, double& end)
{
    auto ids = state.selection.noteIds;
    if (state.selection.primaryNoteId >= 0)
        ids.insert (state.selection.primaryNoteId);
    return selectionBeatRange (*sequence, ids, start, end);
}

void PianoRollEditor::openMidiSettingsPanel()
{
    panels.midiSettingsOpen = true;
    repaint();
}

void PianoRollEditor::closeMidiSettingsPanel()
{
    panels.midiSettingsOpen = false;
    repaint();
}

bool PianoRollEditor::isAnyModalOpen() const { return panels.anyModalOpen(); }

quillotone::PointSelectionView PianoRollEditor::pointSelection() const
{
    const auto& g = mouse.gestures;
    // The points count as boxed while they are exactly those the box took; adding or removing one
    // ends that unless pointGroupSelected is set. The test for an empty set is needed because two
    // empty sets are equal too.
    const bool boxed = pointGroupSelected || (!mouse.selectedPoints.empty() && mouse.selectedPoints == g.pointsFromBox);
    return { mouse.selectedPoints, mouse.selectedSegments, { g.segmentPressNoteId, g.segmentPressIndex }, boxed,
             state.currentTool };
}

bool PianoRollEditor::isPitchPointHighlighted (int noteId, int pointIndex) const
{
    return pointSelection().isPitchPointHighlighted (noteId, pointIndex);
}

bool PianoRollEditor::hasGroupSelection() const { return pointSelection().hasGroupSelection(); }

bool PianoRollEditor::isPointInGroupSelection (int noteId, int pointIndex) const
{
    return pointSelection().isPointInGroupSelection (noteId, pointIndex);
}

std::vector<std::pair<int, int>> PianoRollEditor::getSelectedPointRuns (int noteId) const
{
    return pointSelection().selectedPointRuns (noteId);
}

// Snaps to the grid first and passes the result to the free function of the same name. The
// namespace must be written out, since the method hides that function here.
double PianoRollEditor::snapBeatNonNegative (double beat, bool bypass) const
{
    return quillotone::snapBeatNonNegative (snapBeat (beat, bypass));
}

//==================================================================================================
namespace
{
    // Builds the output callbacks for the chord audition. They hold the roll by reference, so they
    // must not outlive it; the callers make a new set for each call.
    live::AuditionIo auditionIo (PianoRollEditor& roll)
    {
        live::AuditionIo io;
        // Through the roll's ordered backlog: a ring that is full keeps no voice sounding for want
        // of its note-off or bend reset.
        io.send = [&roll] (const juce::MidiMessage& m)
        {
            // The result tells the audition whether the message was taken. Without a processor or
            // an output function it is false and nothing is sent.
            const auto& out = roll.getMouse().uiMidiOut;
            return roll.getProcessor() != nullptr && out && out (m);
        };
        io.previewExpression = [&roll] (int channel) { roll.getMouse().audition.sendPreviewExpression (channel); };
        return io;
    }

    // The plumbing's own pointer function wins when it is set; otherwise the real mouse position
    // relative to the roll is used.
    juce::Point<float> pointerOf (PianoRollEditor& roll)
    {
        auto& pl = roll.getPlumbing();
        return pl.pointer ? pl.pointer() : roll.getMouseXYRelative().toFloat();
    }
} // namespace

// Ends the sounding voices and resets the arpeggio, so the next chord starts its pattern afresh.
// It leaves chordAuditionRunning alone: callers that want the audition to stay off must clear that
// flag themselves, or the next step may start the chord again.
void PianoRollEditor::stopChordAudition()
{
    live::stopChordAudition (plumbing.chord, auditionIo (*this));
    plumbing.chord.arpSchedule.clear();
    plumbing.chord.arpIndex = plumbing.chord.arpChannel = -1;
    state.chordSounding = false;
}

// One tick of the chord audition. It handles the held key and the stamp preview first, then steps
// the chord under the pointer while something plays, and last ends voices whose reason to sound
// has gone.
void PianoRollEditor::stepChordAudition()
{
    auto& s = state;
    auto& ch = plumbing.chord;
    tickStampSpaceHold();
    tickChordAudition();
    const auto wallNow = hooks.clocks.wallMs();
    // The audition key: held past 300 ms it ends the audition; let go earlier it only disarms.
    if (s.auditionKeyArmed && processor != nullptr)
    {
        // With the key pressed at 1000 ms, a release seen at 1200 disarms it and the audition runs
        // on, while a key still down at 1301 ends the audition. Exactly 300 ms is not yet enough.
        // The time must come from the same wall clock that armChordAuditionKey reads.
        if (!plumbing.keyIsDown (ch.auditionKey))
            s.auditionKeyArmed = false;
        else if (wallNow - ch.auditionKeyDownSince > 300)
        {
            s.auditionKeyArmed = false;
            s.chordAuditionRunning = false;
            stopChordAudition();
            refreshStampPreview (true);
        }
    }

    runStampPreviewGate();

    if (s.chordAuditionRunning && isAuditionPlaying() && processor != nullptr)
    {
        const double beat = processor->isInternalTransportPlaying() ? processor->getInternalPosition() : getPlayheadBeat();
        const auto pointer = pointerOf (*this);
        plumbing.lastMouseX = pointer.x;
        live::ChordFrame f;
        f.beat = beat;
        f.windowStart = quillotone::snapBeatNonNegative (snapBeat (view.xToBeat (pointer.x)));
        f.windowLength = plumbing.stampLengthBeats;
        const int mouseNote = std::clamp (view.yToNoteNumber (pointer.y), 0, 127);
        // The same notes the ghost shows and a click places.
        const auto ctx = chordBuildContext();
        const auto voicing = quillotone::chordVoicing (ctx, mouseNote);
        // An arpeggio needs at least two tones. The bass is held apart from it unless the arpeggio
        // includes the bass; with a single tone there is no arpeggio, so a bass is held whatever
        // that option says.
        f.arpeggiate = ctx.sel().arpOn && voicing.tones.size() >= 2;
        f.heldBass = voicing.bass >= 0 && !(f.arpeggiate && ctx.sel().arpIncludesBass);
        f.chordNotes = live::stampTonesOf (quillotone::buildChordStampNotes (ctx, mouseNote, f.windowStart, f.windowLength));
        f.pitchBendMode = getProcessorPitchBendMode();
        f.bendUnitsPerSemitone = getBendUnitsPerSemitone();
        // Declared outside the block below because the frame keeps only a pointer to it, and it
        // must live until stepChordAudition has returned.
        std::vector<live::StampTone> tones;
        if (s.stampRootNote >= 0)
        {
            // The tones follow the stamp's root note. If that note is no longer among the local
            // copies, the frame still gets a list, but an empty one.
            for (const auto& n : model.localNotes)
                if (n.id == s.stampRootNote)
                {
                    tones = plumbing.stampTonesOn ? plumbing.stampTonesOn (n) : live::stampTonesOf (getCachedStampNotes (n));
                    break;
                }
            f.stampTones = &tones;
        }
        s.chordSounding = live::stepChordAudition (ch, s.chordSounding, f, auditionIo (*this));
    }

    // Catches voices left over after the audition was switched off elsewhere.
    if (!ch.soundingNotes.empty() && !s.chordAuditionRunning && !s.chordSounding)
        stopChordAudition();
    // The song or the host's transport stopped: the follow voices end with it (the audition stays
    // armed for the next play).
    if ((!ch.soundingNotes.empty() || s.chordSounding) && !isAuditionPlaying())
        stopChordAudition();
    // Leaving the stamp tool ends the ghost, the voices and the audition together. The second half
    // of the test keeps this from running on each tick of another tool.
    if (s.currentTool != stampToolId
        && (!ch.soundingNotes.empty() || s.chordAuditionRunning || s.stampFollowsPlayback || s.stampHoverPreview))
    {
        clearStampGhost();
        stopChordAudition();
        s.chordAuditionRunning = false;
    }
}

// Tells whether the song, the host or an external playhead is moving. The internal transport does
// not count while it plays the stamp preview, or a preview would start the following chord voices
// as if the song were running.
bool PianoRollEditor::isAuditionPlaying() const
{
    if (state.externalPlayheadActive)
        return true;
    if (processor == nullptr)
        return false;
    return (processor->isInternalTransportPlaying() && !processor->isPlayingStampPreview()) || processor->isHostPlaying();
}

// The override comes first, even when there is a processor. With neither, the mode is 0.
int PianoRollEditor::getProcessorPitchBendMode() const
{
    if (plumbing.pitchBendModeOverride)
        return *plumbing.pitchBendModeOverride;
    return processor != nullptr ? processor->getPitchBendMode() : 0;
}

std::uint64_t PianoRollEditor::getStampPreviewKey() const
{
    // Every chord option and the ghost's length: the ghost is rebuilt when any of them changes.
    const auto at = plumbing.pointer ? plumbing.pointer() : getMouseXYRelative().toFloat();
    // The pointer enters the key only through its row, so moving sideways along one row leaves the
    // key unchanged.
    return live::stampPreviewKey (quillotone::hashCombine (quillotone::stampChordKey (chords.selection), plumbing.stampLengthBeats),
                                  view.yToNoteNumber (at.y));
}

// Collects what the gate needs to decide whether the stamp preview goes on, is refreshed or is
// cleared, and hands it the actions to do so. The preview key and the window test are passed as
// functions, so their work is done only if the gate asks for it.
void PianoRollEditor::runStampPreviewGate()
{
    auto& s = state;
    live::StampPreviewInputs in;
    in.followsPlayback = s.stampFollowsPlayback;
    in.hoverPreview = s.stampHoverPreview;
    in.processorPlaysPreview = processor != nullptr && processor->isPlayingStampPreview();
    in.stampTool = s.currentTool == stampToolId;
    in.auditionKeyArmed = s.auditionKeyArmed;
    in.auditionKeyDown = s.auditionKeyArmed && plumbing.keyIsDown (plumbing.chord.auditionKey);
    in.hasRootNote = s.stampRootNote >= 0;
    in.previewKey = [this] { return getStampPreviewKey(); };
    // Read from the high-resolution clock, as is stampPreviewAt, so the two times can be compared.
    // The wall clock of the key hold is a separate one.
    in.hiResNow = hooks.clocks.hiResMs();
    in.previewPlayheadBeat = processor != nullptr ? processor->getInternalPosition() : 0.0;
    in.desktopWindowHasStyles = [this]
    {
        if (plumbing.desktopWindowHasStyles)
            return plumbing.desktopWindowHasStyles();
        constexpr int decorated = juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowHasMinimiseButton
                                  | juce::ComponentPeer::windowHasMaximiseButton | juce::ComponentPeer::windowHasCloseButton
                                  | juce::ComponentPeer::windowHasDropShadow;
        // One decoration on one of the roll's own windows is enough. A window without a native
        // peer is passed over.
        for (auto* window : ownDesktopWindows())
            if (auto* peer = window->getPeer(); peer != nullptr && (peer->getStyleFlags() & decorated) != 0)
                return true;
        return false;
    };
    live::StampPreviewActions act;
    act.clearGhost = [this] { clearStampGhost(); };
    act.refreshPreview = [this] (bool force) { refreshStampPreview (force); };
    // Repaints only the key column and 24 pixels beside it, from the top of the note area down.
    // The height is held at 0 when the roll is shorter than that top.
    act.repaintKeyStrip = [this] { repaint (0, view.noteAreaTop, view.keyColumnWidth + 24, std::max (0, getHeight() - view.noteAreaTop)); };
    plumbing.lastGateStep = live::runStampPreviewGate (in, plumbing.stampPreview, plumbing.stampGhost, act);
}

// Lists the desktop windows that belong to the roll: the roll itself if it sits directly on the
// desktop, or a resizable window whose content is the roll. A roll nested deeper inside another
// component gives an empty list.
std::vector<juce::Component*> PianoRollEditor::ownDesktopWindows() const
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        auto* window = dynamic_cast<juce::ResizableWindow*> (c);
        if (c == this || (window != nullptr && window->getContentComponent() == this))
            windows.push_back (c);
    }
    return windows;
}

void PianoRollEditor::clearStampGhost()
{
    auto& s = state;
    endStampAudition();
    // The processor's stamp preview ends with its ghost.
    if (processor != nullptr && processor->isStampPreviewMode())
    {
        processor->setStampPreviewMode (false, 0);
        processor->stopPreview (NoteAudition::chordStampAudition);
    }
    // Noted before the lists are emptied, so a repaint is asked for only when there was something
    // to take away.
    const bool had = !plumbing.stampGhost.notes.empty() || !plumbing.stampPreview.highlightNotes.empty();
    plumbing.stampGhost = {};
    plumbing.stampPreview.highlightNotes.clear();
    s.stampFollowsPlayback = s.stampHoverPreview = false;
    if (had)
        repaint();
}

void PianoRollEditor::refreshStampPreview (bool force)
{
    const auto pointer = plumbing.pointer ? plumbing.pointer() : getMouseXYRelative().toFloat();
    const int row = std::clamp (view.yToNoteNumber (pointer.y), 0, 127);
    const auto key = getStampPreviewKey();
    // An unchanged key keeps the ghost and also its old time stamp. An empty ghost is always built
    // again, even under the same key.
    if (!force && key == plumbing.stampPreview.stampPreviewKey && !plumbing.stampGhost.notes.empty())
        return;
    const double start = quillotone::snapBeatNonNegative (snapBeat (view.xToBeat (pointer.x)));
    live::StampGhost ghost;
    ghost.row = row;
    // The ghost's notes are numbered from 1 in their list order. playStampPreview gives these ids
    // to the notes it plays, and fillLiveKeyActivity compares them with the highlighted ids, so
    // they must stay the same throughout.
    int id = 1;
    // The ghost shows what a click places: the bass, and the arpeggio's own steps.
    for (const auto& n : quillotone::conformStampNotes (*this, buildChordStampNotes (row, start, plumbing.stampLengthBeats), nullptr))
        ghost.notes.push_back ({ id++, n.noteNumber, n.startBeat, n.lengthBeats, n.pitchPoints });
    plumbing.stampGhost = std::move (ghost);
    plumbing.stampPreview.stampPreviewKey = key;
    plumbing.stampPreview.stampPreviewAt = hooks.clocks.hiResMs();
    repaint();
}

// Plays the ghost's notes through the processor, building the ghost first if there is none. It
// returns false, with the preview mode untouched, if there is no processor, no note, or the
// processor does not start.
bool PianoRollEditor::playStampPreview (int kind)
{
    if (processor == nullptr)
        return false;
    if (plumbing.stampGhost.notes.empty())
        refreshStampPreview (true);
    NoteSequence::NoteList notes;
    // The start begins far beyond the notes so that the first one lowers it. Notes at 4 to 5 and 4
    // to 6 give a start of 4 and a length of 2. Without notes this value goes no further, because
    // the empty list is tested before startPreview is called.
    double start = 1.0e12, end = 0.0;
    for (const auto& g : plumbing.stampGhost.notes)
    {
        NoteData n;
        n.id = g.id;
        n.noteNumber = g.note;
        n.startBeat = g.start;
        n.lengthBeats = g.length;
        n.velocity = 100;
        n.pitchPoints = g.pitchPoints;
        notes.push_back (n);
        start = std::min (start, g.start);
        end = std::max (end, g.start + g.length);
    }
    if (notes.empty() || !processor->startPreview (notes, start, end - start, true, NoteAudition::chordStampAudition))
        return false;
    processor->setStampPreviewMode (true, kind);
    state.stampFollowsPlayback = true;
    // In a window of its own the preview lasts while that window is decorated, not only while
    // requests keep coming.
    plumbing.stampPreview.desktopWindow = !ownDesktopWindows().empty();
    plumbing.stampPreview.stampPreviewAt = hooks.clocks.hiResMs();
    wakeTimer();
    return true;
}

// The audition starts at once, on the press. The time kept here lets stepChordAudition tell a
// short tap, which leaves it running, from a long hold, which ends it with the key. Arming again
// restarts that time.
void PianoRollEditor::armChordAuditionKey (int keyCode)
{
    plumbing.chord.auditionKey = keyCode;
    state.auditionKeyArmed = true;
    state.chordAuditionRunning = true;
    plumbing.chord.auditionKeyDownSince = hooks.clocks.wallMs();
    wakeTimer();
}

// Turns the pointer's height into a pitch, continuous unless rounding is asked for.
double PianoRollEditor::performPitchAt (juce::Point<float> pointer, bool roundIt) const
{
    double pitch = view.yToCentredPitch (pointer.y);
    const auto mods = juce::ModifierKeys (mouse.liveModifiers());
    if (roundIt)
        pitch = std::round (pitch);
    const int divisions = getGridDivisions();
    // The scale snap gives whole notes, so it is used only with 12 divisions or with none (below
    // 2). With 19 divisions the pitch stays as it was. Ctrl turns the snap off.
    if (state.scaleHighlight && state.snapToScale && (divisions == 12 || divisions < 2) && !mods.isCtrlDown())
        pitch = snapNoteToScale ((int) std::lround (pitch));
    return pitch;
}

// One tick of the Perform capture. A press arms it, the first tick with the transport running
// turns that into a capture, and each later tick adds a sample until performRelease commits the
// note. Choosing another tool drops the samples without writing a note.
void PianoRollEditor::stepPerformCapture()
{
    auto& s = state;
    auto& p = plumbing.perform;
    // The expression sent with the pitch is the one the W key chose and the wheel sets.
    p.expressionMode = keys.performWheelTarget;
    p.expression = keys.performWheelValue;
    if (s.currentTool != performTool)
    {
        s.performArmed = s.performCapturing = false;
        p.samples.clear();
        return;
    }
    if (!isPlaying())
        return;
    const double beat = getPlayheadBeat();
    const auto pointer = pointerOf (*this);
    if (s.performArmed)
    {
        s.performArmed = false;
        p.samples.clear();
        p.samples.push_back ({ beat, performPitchAt (pointer, false), p.expression });
        s.performCapturing = true;
    }
    if (!s.performCapturing)
        return;
    // A playhead more than half a beat behind the last sample has jumped back, as a loop does, so
    // the pass so far becomes a note of its own. From 15.9 to 0.1 is a jump; from 15.9 to 15.6 is
    // not.
    if (!p.samples.empty() && beat < p.samples.back().beat - 0.5)
    {
        const double length = getSketchLengthBeats (view, state, model.localNotes, isPlaying());
        if (const int id = live::commitPass (p, *sequence, length, [this] (int noteId) { applyMpeDefaultsToNote (noteId); }); id >= 0)
        {
            cleanUpPerformTake (*this, id);
            resyncFromSequence();
        }
    }
    const auto mods = juce::ModifierKeys (mouse.liveModifiers());
    // Holding the right button or Shift rounds the pitch to whole notes for as long as it is held.
    const double pitch = performPitchAt (pointer, mods.isRightButtonDown() || mods.isShiftDown());
    // With the pointer above the note area or left of the roll, no sample is added and nothing is
    // sent, but the capture goes on.
    if (pointer.y >= (float) view.noteAreaTop && pointer.x >= 0.0f)
    {
        live::addPerformSample (p, { beat, pitch, p.expression });
        if (processor != nullptr)
            live::sendPerformOutput (p, pitch, s.previewNote, getBendUnitsPerSemitone(),
                                     [this] (const juce::MidiMessage& m) { return processor->pushUiMidi (m); });
    }
}

bool PianoRollEditor::performPress (float x, float y, bool ctrl)
{
    const auto area = view.getNoteArea();
    // The area is left, top, width and height. Its left and top edges belong to it, its right and
    // bottom edges do not.
    if (x < area[0] || y < area[1] || x >= area[0] + area[2] || y >= area[1] + area[3])
        return false;
    // The row under the press plus the offset within it; with the scale snap the pitch is rounded
    // onto the scale unless Ctrl is held.
    double pitch = view.yToCentredPitch (y);
    const int divisions = getGridDivisions();
    if (state.scaleHighlight && state.snapToScale && (divisions == 12 || divisions < 2) && !ctrl)
        pitch = snapNoteToScale ((int) std::lround (pitch));
    const int note = std::clamp ((int) std::lround (pitch), 0, 127);
    if (processor != nullptr)
    {
        auto& audition = mouse.audition;
        // The note-off for the earlier audition note must go out before its number is overwritten
        // below, or that note would be left sounding. Both messages use channel 16.
        if (audition.auditionNote >= 0)
            processor->pushUiMidi (juce::MidiMessage::noteOff (16, audition.auditionNote & 127, (juce::uint8) 0));
        processor->pushUiMidi (juce::MidiMessage::noteOn (16, note, (juce::uint8) 100));
        audition.auditionNote = note; // the release ends it
        state.previewNote = note;
    }
    // Playing, the next tick starts a capture at the playhead; stopped, the press only sounds.
    if (isPlaying())
        state.performArmed = true;
    wakeTimer();
    return true;
}

bool PianoRollEditor::performRelease (float x, float y)
{
    auto& s = state;
    auto& p = plumbing.perform;
    s.previewNote = -1; // the release's preview step ended its sound
    // Both flags are read and cleared together, so a release ends the gesture whichever state it
    // was in. A press that no tick had yet turned into a capture returns true but writes no note.
    const bool armed = std::exchange (s.performArmed, false);
    if (!std::exchange (s.performCapturing, false))
    {
        p.samples.clear();
        return armed;
    }
    const live::PerformSample last { getPlayheadBeat(), performPitchAt ({ x, y }, false), p.expression };
    const double sketchEnd = getSketchLengthBeats (view, state, model.localNotes, isPlaying());
    const int id = live::commitRelease (p, *sequence, last, sketchEnd, [this] (int noteId) { applyMpeDefaultsToNote (noteId); });
    // A negative id means that no note was written, and the selection then stays as it was.
    // Otherwise the new note becomes the only selected one.
    if (id >= 0)
    {
        cleanUpPerformTake (*this, id);
        state.selection.clear();
        state.selection.noteIds.insert (id);
        state.selection.primaryNoteId = id;
    }
    resyncFromSequence();
    repaint();
    return true;
}

// Fills both lists anew for the keys. The first joins the chord's notes with the stamp audition's
// pitches, adding each pitch only if it is not there yet.
void PianoRollEditor::fillLiveKeyActivity (std::vector<int>& chordAudition, std::vector<int>& stampGhosts) const
{
    chordAudition = plumbing.chord.soundingNotes;
    for (const int pitch : plumbing.stampAudition.soundingPitches)
        if (std::find (chordAudition.begin(), chordAudition.end(), pitch) == chordAudition.end())
            chordAudition.push_back (pitch);
    stampGhosts.clear();
    const auto& highlighted = plumbing.stampPreview.highlightNotes;
    // While the preview does not follow playback, the whole ghost is shown on the keys. While it
    // does, only the notes highlighted at the moment are, matched by ghost id and not by pitch.
    for (const auto& g : plumbing.stampGhost.notes)
        if (!state.stampFollowsPlayback || std::find (highlighted.begin(), highlighted.end(), g.id) != highlighted.end())
            stampGhosts.push_back (g.note);
}

// Connects the roll's hooks to its methods, which is how the tick reaches stepChordAudition and
// stepPerformCapture. The functions hold the roll by reference, so the hooks must not be called
// once it is gone.
void quillotone::installRollPlumbing (PianoRollEditor& roll)
{
    roll.getHooks().performPress = [&roll] (float x, float y, bool ctrl) { return roll.performPress (x, y, ctrl); };
    roll.getHooks().stampGridPress = [&roll] (float x, float y, bool ctrl) { return roll.stampGridPress (x, y, ctrl); };
    roll.getHooks().performRelease = [&roll] (float x, float y) { return roll.performRelease (x, y); };
    auto& stamp = roll.getHooks().stamp;
    stamp.release = [&roll] (float x, float y) { return roll.stampPlacementRelease (x, y); };
    stamp.rootKey = [&roll] (bool escape) { return roll.stampRootKey (escape); };
    stamp.drawPreview = [&roll] (juce::Graphics& g) { roll.drawStampPreview (g); };
    stamp.drawRootChord = [&roll] (juce::Graphics& g) { roll.drawStampRootChord (g); };
    stamp.drawPanel = [&roll] (juce::Graphics& g) { roll.drawStampPanel (g); };
    stamp.drawPatternGhost = [&roll] (juce::Graphics& g) { roll.drawPatternStampGhost (g); };
    stamp.drawSaveForm = [&roll] (juce::Graphics& g) { roll.drawSaveStampDialog (g); };
    stamp.panelPress = [&roll] (float x, float y, bool shift) { return roll.stampPanelPress (x, y, shift); };
    stamp.panic = [&roll]
    {
        // Cleared here because stopChordAudition leaves it set, and the next tick would then start
        // the chord again.
        roll.getState().chordAuditionRunning = false;
        roll.stopChordAudition();
        roll.clearStampGhost();
        roll.stopStampDirectVoices();
    };
    roll.getHooks().drawPerformOverlay = [&roll] (juce::Graphics& g) { roll.drawPerformOverlay (g); };
    auto& designer = roll.getHooks().designer;
    designer.draw = [&roll] (juce::Graphics& g) { roll.drawColorPicker (g); };
    designer.press = [&roll] (float x, float y, bool right) { return roll.pressNoteDesigner (x, y, right); };
    designer.drag = [&roll] (float x, float y, bool ctrl) { return roll.dragNoteDesigner (x, y, ctrl); };
    designer.release = [&roll] { roll.releaseNoteDesigner(); };
    auto& f = roll.getHooks().tick;
    f.chordAudition = [&roll] { roll.stepChordAudition(); };
    f.updateStampAudition = [&roll] { roll.updateStampAudition(); };
    roll.getKeys().stampSpaceDown = [&roll] { return roll.stampSpaceDown(); };
    f.stampChordKey = [&roll] { return roll.getStampChordKey(); };
    f.performCapture = [&roll] { roll.stepPerformCapture(); };
    // A note drawn by the pointer takes the MPE defaults, the drawing defaults and its row's colour.
    roll.getHooks().finishNewNote = [&roll] (int id, int noteNumber)
    {
        roll.applyMpeDefaultsToNote (id);
        roll.applyNoteDefaults (id);
        // The row's colour comes after the drawing defaults, so that what it writes is not
        // replaced by them.
        roll.applyRowColourToNote (id, noteNumber);
    };
}
