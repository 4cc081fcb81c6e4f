// The Stamp tool in the grid: the ghost under the mouse and its label, a placement from press to
// release as one undo step, the chord on a root note with its "Add chord" button, and Enter and
// Escape on that root.

#include "pianoroll/stamps/StampTool.h"
#include "pianoroll/stamps/PatternBrowser.h"
#include "pianoroll/stamps/StampStore.h"

#include "pianoroll/chords/AuditionKey.h"
#include "settings/AppSettings.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/tuning/TuningSnap.h"
#include "pianoroll/mouse/ScaleLock.h"
#include "pianoroll/tuning/StampConform.h"
#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/paint/RollPaint.h"
#include "ui/UiScale.h"
#include "ui/StandardCursors.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    // A release before beat 0 counts as beat 0. Anything shorter than the threshold is a click and
    // gets the click length; with a positive threshold that includes a drag to the left: start 2
    // and release -1 give 0 - 2 = -2, so the click length is returned.
    double stampPlacedLength (double startBeat, double releaseBeat, double clickLength, double threshold) noexcept
    {
        const double length = std::max (releaseBeat, 0.0) - startBeat;
        return length < threshold ? clickLength : length;
    }

    // The card sits right of and above the mouse and flips on each axis by itself. With the mouse
    // at x 700, a card 300 wide and a roll 900 wide, 718 + 300 passes the edge, so x becomes 700 -
    // 300 - 8 = 392. With the mouse at y 60 and the grid's top at 40, 14 is too high, so y becomes
    // 80.
    juce::Rectangle<float> stampLabelCardBounds (float mouseX, float mouseY, float cardWidth, float rollWidth,
                                                 float gridTop) noexcept
    {
        constexpr float height = 42.0f;
        float x = mouseX + 18.0f, y = mouseY - 46.0f;
        if (x + cardWidth > rollWidth)
            x = mouseX - cardWidth - 8.0f;
        if (y < gridTop)
            y = mouseY + 20.0f;
        return { x, y, cardWidth, height };
    }
} // namespace quillotone

namespace
{
    constexpr int stampToolId = 5;

    juce::String twoDecimals (double v) { return juce::String (v, 2); }
} // namespace

// The position is stored whichever tool is on, because the painters and the placement read it from
// the state later and not from an event. A repeated position asks for no repaint.
void PianoRollEditor::noteStampMouse (juce::Point<float> p)
{
    auto& st = plumbing.stampTool;
    const bool moved = st.mouseX != p.x || st.mouseY != p.y;
    st.mouseX = p.x;
    st.mouseY = p.y;
    if (moved && state.currentTool == stampToolId)
        repaint(); // the ghost follows the mouse
}

double PianoRollEditor::stampBeatAt (float x) const
{
    return snapBeatNonNegative (view.xToBeat (x));
}

// Decides whether a chord is being offered on an existing note; drawing, pressing, Enter and
// Escape all ask here, so they agree. The result points into model.localNotes and must be copied
// before an edit that may rebuild that list. Null also covers a root id whose note no longer
// exists.
const NoteData* PianoRollEditor::getChordStampRootNote()
{
    const auto& st = plumbing.stampTool;
    const auto& sel = state.selection;
    // The Patterns tab places whole patterns: no chord sits on a root there.
    if (state.currentTool != stampToolId || state.stampRootNote < 0 || st.lengthDragOn || st.panelTab != 0)
        return nullptr;
    if (getCurrentStampChord().intervals.size() < 2)
        return nullptr;
    // Together with the next test this accepts two cases: the root is the primary note and nothing
    // else is selected, or no note is primary and the root is the one selected note.
    if (sel.primaryNoteId != state.stampRootNote && !(sel.primaryNoteId < 0 && sel.noteIds.size() == 1))
        return nullptr;
    if (sel.noteIds.size() > 1 || (sel.noteIds.size() == 1 && *sel.noteIds.begin() != state.stampRootNote))
        return nullptr;
    for (const auto& n : model.localNotes)
        if (n.id == state.stampRootNote)
            return &n;
    return nullptr;
}

// Works out the notes a placement would give now, fitted by conformStampNotes, with their common
// start and length. Returns false when there are no notes or they span no time; in the second case
// the notes stay in out.
bool PianoRollEditor::computeStampPlacement (std::vector<NoteData>& out, double& start, double& length)
{
    out.clear();
    start = length = 0.0;
    if (const auto* root = getChordStampRootNote())
        out = quillotone::conformStampNotes (*this, getCachedStampNotes (*root), root);
    else
    {
        const auto& st = plumbing.stampTool;
        float y = st.mouseY;
        // Above the grid the placement reads the live mouse, then the grid's middle.
        if (y < 0.0f || y < (float) view.noteAreaTop)
        {
            // plumbing.pointer, when set, answers in place of the real mouse. stampGridPress uses
            // this to make the preview read the press position.
            const auto live = plumbing.pointer ? plumbing.pointer() : getMouseXYRelative().toFloat();
            y = live.y;
            if (y < 0.0f || y < (float) view.noteAreaTop || y >= (float) getHeight())
                y = ((float) view.noteAreaTop + (float) getHeight()) * 0.5f;
        }
        const int row = std::clamp (view.yToNoteNumber (y), 0, 127);
        out = quillotone::conformStampNotes (*this, buildChordStampNotes (row, stampBeatAt (st.mouseX), plumbing.stampLengthBeats),
                                             nullptr);
    }
    if (out.empty())
        return false;
    // The span runs from the earliest start to the latest end, not from the first note to the last
    // in the list. Notes at 4 with length 1 and at 4.5 with length 2 give start 4 and length 2.5.
    double first = out.front().startBeat, last = first;
    for (const auto& n : out)
    {
        first = std::min (first, n.startBeat);
        last = std::max (last, n.startBeat + n.lengthBeats);
    }
    start = first;
    length = last - first;
    return length > 0.0;
}

// Returns false only for a press outside the note area; inside it the press is taken, even when
// nothing gets placed. The cases are tried in order: the button, letting a root go, a pattern,
// then the start of a chord placement.
bool PianoRollEditor::stampGridPress (float x, float y, bool)
{
    auto& st = plumbing.stampTool;
    const auto area = view.getNoteArea();
    if (!juce::Rectangle<float> (area[0], area[1], area[2], area[3]).contains (x, y))
        return false; // the stamp goes down in the note grid only
    noteStampMouse ({ x, y });
    // The button has to be tried first. It lies over the grid, so the next branch would otherwise
    // treat a press on it as empty grid and drop the root.
    if (stampCommitPress (x, y))
        return true;
    if (getChordStampRootNote() != nullptr)
    {
        // A press in empty grid lets the root go.
        state.stampRootNote = -1;
        state.selection.clear();
        repaint();
        return true;
    }
    // The Patterns tab places the selected pattern at once; without one a press does nothing there.
    if (st.panelTab == 1)
    {
        if (getSelectedPattern() != nullptr)
            placeStampPattern (stampBeatAt (x), std::clamp (view.yToNoteNumber (y), 0, 127));
        return true;
    }
    // Nothing enters the sequence yet. The press fixes the start beat and the row, and
    // stampPlacementRelease adds the notes from them, so moving up or down during the drag does
    // not change the chord's row.
    st.dragStartBeat = stampBeatAt (x);
    st.dragPitch = std::clamp (view.yToNoteNumber (y), 0, 127);
    st.lengthDragOn = true;
    st.noteDragOn = false;

    plumbing.lastMouseX = x;
    if (chords.selection.chordPreviewOn) // the switch off keeps a click silent
    {
        // The preview is worked out for the exact press point through a temporary pointer
        // callback. The previous one has to go back afterwards, or later reads would stay stuck at
        // this point.
        const auto previous = plumbing.pointer;
        plumbing.pointer = [x, y] { return juce::Point<float> (x, y); };
        refreshStampPreview (true);
        auditionStampChord(); // heard once now, longer while the button stays down
        plumbing.pointer = previous;
        state.chordAuditionRunning = true; // the chord sounds as playback passes its window
    }
    wakeTimer();
    repaint();
    return true;
}

bool PianoRollEditor::stampCommitPress (float x, float y)
{
    // The rectangle is the one drawStampRootChord stored at its last paint, so until the button
    // has been drawn there is nothing to hit.
    const auto& button = plumbing.stampTool.addChordButton;
    if (getChordStampRootNote() == nullptr || button.isEmpty() || !button.contains (x, y))
        return false;
    // The press counts as taken even if the commit finds no notes to add; otherwise stampGridPress
    // would go on and let the root go.
    return commitChordStamp(), true;
}

// Ends whatever the press began. Panel and gate drags just stop, and a placement turns into notes.
// Returns true when a placement was under way and the Stamp tool is still on, even if the chord
// had no notes.
bool PianoRollEditor::stampPlacementRelease (float x, float y)
{
    auto& st = plumbing.stampTool;
    st.panelDragOn = st.gateDragOn = false;
    // Reads and clears the flag in one step, so one press gives at most one placement however this
    // function is left. Changing the tool during the drag therefore drops the placement.
    if (!std::exchange (st.lengthDragOn, false))
        return false;
    noteStampMouse ({ x, y });
    if (state.currentTool != stampToolId)
        return false;
    const double start = st.dragStartBeat;
    const double releaseBeat = snapBeat (view.xToBeat (x));
    // Whether this was a click is kept apart from the length, because a click takes over the
    // remembered length and must not store it again as a new choice.
    const bool click = std::max (releaseBeat, 0.0) - start < quillotone::stampClickLength;
    const double length = quillotone::stampPlacedLength (start, releaseBeat, plumbing.stampLengthBeats);
    const auto notes = buildChordStampNotes (st.dragPitch, start, length);
    if (notes.empty())
        return true;

    // The undo state is pushed after the empty check, so a chord without notes leaves no undo step
    // that does nothing.
    sequence->pushUndoState();
    state.selection.clear();
    int first = -1;
    sequence->beginBatch();
    for (const auto& n : notes)
    {
        // A negative id means the note was not added. It is skipped, and the rest of the chord
        // still goes in.
        const int id = sequence->addNote (n.noteNumber, n.startBeat, n.lengthBeats);
        if (id < 0)
            continue;
        if (hooks.finishNewNote)
            hooks.finishNewNote (id, n.noteNumber);
        // The velocity is set after the hook, so the chord's own value has the last word over
        // anything the hook does to the new note.
        sequence->setVelocity (id, n.velocity);
        state.selection.noteIds.insert (id);
        if (first < 0)
            first = id;
    }
    // Under scale lock the stamped chord lands in the scale, then on the tuning, in the same
    // publish as its notes.
    if (state.scaleLockActive())
        quillotone::scale::applyToNotes (*sequence, { true, state.scaleRoot, state.scaleMask }, state.selection.noteIds);
    // Runs inside the batch and after the scale lock, because the scale may move a note to another
    // row and the tuning has to be applied to the row where it ends up.
    quillotone::applyTuningSnapToNotes (*this, state.selection.noteIds);
    sequence->endBatch();
    state.selection.primaryNoteId = first;
    if (first >= 0)
    {
        // The new notes do not show the chord on themselves until the chord choice changes.
        state.stampDismissedRootId = first;
        state.stampDismissedChordKey = getStampChordKey();
    }
    // A dragged length becomes the length of later clicks and the last used length of the mouse
    // gestures. A drag from beat 4 to beat 7 stores 3, so the next click places a chord 3 beats
    // long.
    if (!click)
        plumbing.stampLengthBeats = mouse.gestures.lastUsedLength = length;
    resyncFromSequence();
    repaint();
    return true;
}

bool PianoRollEditor::commitChordStamp()
{
    const auto* rootNote = getChordStampRootNote();
    if (rootNote == nullptr)
        return false;
    // Copied because the pointer leads into the local note list, while the code below removes and
    // inserts notes and still needs the root's values.
    const NoteData root = *rootNote;
    const auto chord = getCachedStampNotes (root); // a copy: the edits below rebuild the cache
    if (chord.empty())
        return false;

    // Everything that can refuse the commit has been tested by now, so the undo state belongs to a
    // real change.
    sequence->pushUndoState();
    state.selection.clear();
    const bool arp = isChordStampArpeggio();
    sequence->beginBatch();
    if (arp)
        sequence->removeNote (root.id); // the arpeggio takes the root's place
    else
        state.selection.noteIds.insert (root.id);
    // The selected tuning may not be loaded yet. Loading it here, before the test below, lets the
    // first chord committed with snap on be tuned like later ones.
    if (state.tuningSnapOn && !state.hasActiveTuning)
        loadSelectedTuning();
    const bool tuned = state.tuningSnapOn && state.hasActiveTuning && quillotone::isTuningSnapUsable (*this);
    int current = -1;
    // Flat tones (and a flat root that stays) go to the snap; a bent tone keeps the root's bend,
    // moved by its tuning difference to the root.
    std::set<int> snapSet;
    if (!arp && quillotone::isNoteFlatAndUnmodulated (root))
        snapSet.insert (root.id);
    for (const auto& n : chord)
    {
        auto copy = n;
        // Decided before the bend is shifted and used again after the insert, so each tone takes
        // one way: a flat one goes to the snap set, a bent one is shifted here. Sending a bent
        // tone through both would tune it twice.
        const bool flat = quillotone::isNoteFlatAndUnmodulated (copy);
        if (tuned && !flat)
            quillotone::shiftStampBend (copy, quillotone::stampNoteTuningOffset (*this, root, copy));
        // Unlike the release path, which passes row, start and length, this hands over the whole
        // note, so a bend taken from the root goes in with it.
        const int id = sequence->insertNote (copy);
        if (id < 0)
            continue;
        applyRowColourToNote (id, copy.noteNumber);
        state.selection.noteIds.insert (id);
        if (current < 0)
            current = id;
        if (flat)
            snapSet.insert (id);
    }
    if (tuned)
        quillotone::applyTuningSnapToNotes (*this, snapSet);
    sequence->endBatch();
    // An arpeggio has removed the root, so its first inserted tone becomes the primary note. In
    // the other case the root is still there and stays primary.
    state.selection.primaryNoteId = arp ? current : root.id;
    // Letting the root go ends the offer; otherwise the same chord would be shown on it again and
    // a second Enter would add it twice.
    state.stampRootNote = -1;
    resyncFromSequence();
    repaint();
    return true;
}

// Enter commits the chord and Escape dismisses it. False tells the caller that the key was not
// used, either because no chord is offered or because the commit had nothing to add.
bool PianoRollEditor::stampRootKey (bool escape)
{
    if (getChordStampRootNote() == nullptr)
        return false;
    if (!escape)
        return commitChordStamp();
    // The id has to be saved before the root is cleared. It is stored with the chord's key, the
    // same pair a fresh placement stores, so the dismissal belongs to this note with this chord
    // and not to the note for good.
    state.stampDismissedRootId = state.stampRootNote;
    state.stampDismissedChordKey = getStampChordKey();
    state.stampRootNote = -1;
    clearStampGhost();
    repaint();
    return true;
}

// Steps the family (0), the chord (1) or the inversion (any other value) by delta, wrapping at
// both ends. The panel's steppers call it with 1, or -1 with Shift.
void PianoRollEditor::stepStampSelection (int what, int delta)
{
    auto& sel = chords.selection;
    // C++ keeps the sign of the left side in %, so n is added before the second %. Stepping back
    // from 0 among 4 gives -1 % 4 = -1, then 4 - 1 = 3; stepping on from 3 gives 0. An empty list
    // gives 0 instead of dividing by zero.
    const auto wrap = [] (int v, int n) { return n > 0 ? (n + v % n) % n : 0; };
    if (what == 0)
    {
        // Walks on past families without chords. With a step of one either way the last round is
        // back at the current family, so the loop ends even when no other family has chords.
        for (int k = 1; k <= quillotone::chordFamilyCount; ++k)
        {
            const int family = wrap (sel.family + k * delta, quillotone::chordFamilyCount);
            if (!getChordFamilyChords (family).empty())
            {
                sel.family = family;
                break;
            }
        }
        const int n = (int) getChordFamilyChords (sel.family).size();
        // The new family may be shorter than the old one. Index 9 in a family of 6 becomes 5, and
        // an empty family gives 0.
        sel.index = std::clamp (sel.index, 0, std::max (0, n - 1));
    }
    else if (what == 1)
    {
        const int n = (int) getChordFamilyChords (sel.family).size();
        if (n > 0)
            sel.index = wrap (sel.index + delta, n);
    }
    else
    {
        // The stepper goes through at most four positions, root position included, and at least
        // one, so wrap gets a usable count even for a chord without tones.
        const int n = std::clamp ((int) getCurrentStampChord().intervals.size(), 1, 4);
        sel.inversion = wrap (sel.inversion + delta, n);
    }
    // The chord may have changed above, so its tones are counted again. Going from a four-note
    // chord in inversion 3 to a triad leaves inversion 2, the triad's highest.
    const int tones = (int) getCurrentStampChord().intervals.size();
    sel.inversion = std::clamp (sel.inversion, 0, std::max (0, tones - 1));
    wakeTimer();
    repaint();
}

// Gives the pitches of the chord the mouse or the root offers at this moment, ascending, without
// duplicates and at most eight. It is empty with another tool, on the Patterns tab, and with the
// mouse off the grid or over the panel when no root holds a chord.
std::vector<double> PianoRollEditor::getStampGhostPitches()
{
    std::vector<double> pitches;
    if (state.currentTool != stampToolId || plumbing.stampTool.noteDragOn || plumbing.stampTool.panelTab != 0)
        return pitches;
    std::vector<NoteData> notes;
    if (const auto* root = getChordStampRootNote())
        notes = quillotone::conformStampNotes (*this, getCachedStampNotes (*root), root);
    else
    {
        const auto& st = plumbing.stampTool;
        const auto area = view.getNoteArea();
        const juce::Rectangle<float> noteArea (area[0], area[1], area[2], area[3]);
        if (!noteArea.contains (st.mouseX, st.mouseY) || panels.chordStampPanel.contains (st.mouseX, st.mouseY))
            return pitches;
        // Over a note a click builds on, that chord; else the free one under the mouse.
        const NoteData* hovered = nullptr;
        if (!st.lengthDragOn && getCurrentStampChord().intervals.size() >= 2)
        {
            const quillotone::notehits::Scene scene { view, state.selection, model.localNotes, currentUiScaleFactor() };
            const int id = quillotone::notehits::findNoteIdAt (scene, st.mouseX, st.mouseY, false);
            const auto& selected = state.selection.noteIds;
            // A note that belongs to a selection of several does not count as hovered, so the free
            // chord under the mouse is used there.
            if (id >= 0 && !(selected.size() > 1 && selected.count (id) != 0))
                for (const auto& n : model.localNotes)
                    if (n.id == id)
                        hovered = &n;
        }
        if (hovered != nullptr)
            notes = quillotone::conformStampNotes (*this, buildChordOnRootNote (*hovered), hovered);
        else
        {
            double start = 0.0, length = 0.0;
            computeStampPlacement (notes, start, length);
        }
    }
    // The sounding pitch is the row plus the micro pitch plus the first bend point, if there is
    // one: row 60 with micro pitch -0.25 and a first point of 0.5 gives 60.25.
    for (const auto& n : notes)
        pitches.push_back (n.noteNumber + n.microPitch + (n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value));
    std::sort (pitches.begin(), pitches.end());
    std::vector<double> merged;
    // Comparing with the last kept pitch is enough because the list is sorted. 60 and 60.00005
    // become one pitch, while 60 and 60.25 stay two.
    for (const double p : pitches)
        if (merged.empty() || p - merged.back() >= 0.0001)
            merged.push_back (p);
    // Cutting after the sort keeps the eight lowest pitches.
    if (merged.size() > 8)
        merged.resize (8);
    return merged;
}

//==================================================================================================
void PianoRollEditor::drawStampPreview (juce::Graphics& g)
{
    auto& st = plumbing.stampTool;
    // Both rectangles are emptied before the early returns, so a frame without a ghost leaves no
    // old label area behind.
    st.labelCard = st.hoverLabel = {};
    if (state.currentTool != stampToolId || st.panelTab != 0 || st.noteDragOn || state.dragMode == 3 || state.dragMode == 4)
        return; // the Patterns tab has a ghost of its own
    if (st.mouseX <= (float) view.keyColumnWidth || st.mouseY <= (float) view.noteAreaTop)
        return;
    if (panels.chordStampPanel.contains (st.mouseX, st.mouseY))
        return;
    // Over a note the chord a click would build there shows instead of the free ghost.
    if (drawChordBuildHover (g) || getChordStampRootNote() != nullptr)
        return;

    const bool dragging = st.lengthDragOn;
    double beat = 0.0, length = plumbing.stampLengthBeats;
    int row = 0;
    if (dragging)
    {
        beat = st.dragStartBeat;
        row = st.dragPitch;
        // While dragging, start and row stay those of the press and only the length follows the
        // mouse. Until the drag reaches stampGhostDragLength the ghost shows the length a click
        // would give.
        const double dragged = stampBeatAt (st.mouseX) - st.dragStartBeat;
        if (dragged >= quillotone::stampGhostDragLength)
            length = dragged;
    }
    else
    {
        beat = stampBeatAt (st.mouseX);
        row = std::clamp (view.yToNoteNumber (st.mouseY), 0, 127);
    }

    const auto ctx = chordBuildContext();
    const auto voicing = quillotone::chordVoicing (ctx, row);
    const bool arp = ctx.sel().arpOn && voicing.tones.size() >= 2;
    // The bass counts as held when the voicing has one and the arpeggio does not play it itself.
    // The loop below then takes the last note of the list for it, so that colouring depends on the
    // order buildChordStampNotes returns.
    const bool heldBass = voicing.bass >= 0 && !(arp && ctx.sel().arpIncludesBass);
    const auto notes = buildChordStampNotes (row, beat, length);
    // Each tone where it lands on the tuning in force.
    const auto& tuned = quillotone::conformStampNotes (*this, notes, nullptr);

    const auto colours = quillotone::currentRollColours();
    const juce::Colour accent (colours.accent);
    const juce::Colour green (0xFF22C55E), amber (0xFFF59E0B);
    const auto area = view.getNoteArea();
    const float ppb = view.getPixelsPerBeat(), rowH = view.getRowHeight();
    {
        // The clip keeps ghost notes off the keys and the area above the grid. It ends with this
        // block, because the label card may reach beyond the note area.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (area[0], area[1], area[2], area[3]).toNearestInt());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            const bool isBass = heldBass && i + 1 == notes.size();
            juce::Colour fill, outline;
            // The bass test comes first so that a held bass stays amber under an arpeggio. 0x59
            // and 0x40 of 255 are about 0.35 and 0.25, so the three kinds of fill are equally
            // strong.
            if (isBass)
                fill = amber.withAlpha (dragging ? 0.35f : 0.25f), outline = amber.withAlpha ((juce::uint8) 0x80);
            else if (arp)
                fill = green.withAlpha (dragging ? 0.35f : 0.25f), outline = green.withAlpha ((juce::uint8) 0x80);
            else
                fill = accent.withAlpha ((juce::uint8) (dragging ? 0x59 : 0x40)), outline = accent.withAlpha ((juce::uint8) 0x80);
            // The unfitted notes give the time and the length, and the fitted list adds just the
            // shift in pitch, so a tone can be drawn between two rows.
            const double offset = quillotone::stampNoteGridOffset (tuned, notes, n.noteNumber, n.startBeat);
            const juce::Rectangle<float> r (view.beatToX (n.startBeat), view.pitchToY (n.exactPitch() + offset),
                                            (float) n.lengthBeats * ppb, rowH);
            g.setColour (fill);
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (outline);
            g.drawRoundedRectangle (r, 2.0f, 1.0f);
        }
    }

    // The label card: what the wheel does, the family, and the chord with its length.
    const juce::String hint = dragging ? "Release to place | drag to set length"
                                       : "Scroll: Chord | Ctrl+Scroll: Family | Shift+Scroll: Inversion";
    const juce::String path = quillotone::chordFamilyName (ctx.sel().family) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\xba "));
    juce::String chord = quillotone::formatNoteNameInKey (getKeySpelling(), row, 0) + " " + getCurrentChordName();
    if (ctx.sel().inversion > 0)
        chord << " (" << quillotone::inversionLabel (ctx.sel().inversion) << ")";
    chord << " | " << twoDecimals (length) << "b";
    const juce::Font small (10.0f), large (13.0f);
    const float pathWidth = small.getStringWidthFloat (path);
    const float width = std::max ({ small.getStringWidthFloat (hint), pathWidth, large.getStringWidthFloat (chord) }) + 16.0f;
    auto card = quillotone::stampLabelCardBounds (st.mouseX, st.mouseY, width, (float) getWidth(), (float) view.noteAreaTop);
    card.setPosition (std::round (card.getX()), std::round (card.getY())); // texts sit on whole pixels
    st.labelCard = card;
    g.setColour (juce::Colour (0xEE0F172A));
    g.fillRoundedRectangle (card, 5.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (card, 5.0f, 0.5f);
    const float x = card.getX(), y = card.getY();
    g.setFont (small);
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText (hint, juce::Rectangle<float> (x + 4.0f, y + 2.0f, width - 8.0f, 16.0f), juce::Justification::centred, false);
    g.setColour (accent.withAlpha ((juce::uint8) 0x99));
    g.drawText (path, juce::Rectangle<float> (x + 7.0f, y + 20.0f, pathWidth + 1.0f, 18.0f), juce::Justification::centredLeft, false);
    g.setFont (large);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xF2));
    g.drawText (chord, juce::Rectangle<float> (x + 7.0f + pathWidth, y + 19.0f, std::max (0.0f, width - 14.0f - pathWidth), 18.0f),
                juce::Justification::centredLeft, false);
}

void PianoRollEditor::drawStampRootChord (juce::Graphics& g)
{
    auto& st = plumbing.stampTool;
    // Emptied first, so when no chord is offered stampCommitPress finds no button left over from
    // an earlier frame.
    st.addChordButton = {};
    const auto* root = getChordStampRootNote();
    if (root == nullptr)
        return;
    const auto& notes = getCachedStampNotes (*root);
    const bool arp = isChordStampArpeggio();
    const auto colours = quillotone::currentRollColours();
    const juce::Colour colour = arp ? juce::Colour (0xFF22C55E) : juce::Colour (colours.accent);
    const float ppb = view.getPixelsPerBeat(), rowH = view.getRowHeight();
    const auto noteRect = [&] (const NoteData& n)
    {
        return juce::Rectangle<float> (view.beatToX (n.startBeat), view.noteNumberToY (n.noteNumber), (float) n.lengthBeats * ppb, rowH);
    };
    const auto rootRect = noteRect (*root);
    if (arp)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0xE6));
        g.drawRoundedRectangle (rootRect, 3.0f, 1.6f);
    }
    float top = rootRect.getY();
    const float dashes[] = { 5.0f, 4.0f };
    for (const auto& n : notes)
    {
        const auto r = noteRect (n);
        // The smallest y is the highest box. It starts at the root's, so the button clears the
        // root as well as the tones above it.
        top = std::min (top, r.getY());
        juce::Path shape;
        shape.addRoundedRectangle (r, 3.0f);
        g.setColour (colour.withAlpha ((juce::uint8) 0x33));
        g.fillPath (shape);
        juce::Path dashed;
        juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, shape, dashes, 2);
        g.setColour (colour.withAlpha ((juce::uint8) 0xD9));
        g.fillPath (dashed);
    }
    if (notes.empty())
        return;

    // "Add chord" with its ENTER key cap, above the chord (below the root when there is no room).
    const float s = currentUiScaleFactor();
    const juce::Font label (12.0f * s, juce::Font::bold), cap (8.5f * s, juce::Font::bold);
    const float c = cap.getStringWidthFloat ("ENTER") + 10.0f * s;
    // The parts add up to the label, the key cap and 44 s of margins. The text box further down
    // takes w less 40 s and the cap, which leaves the label 4 s to spare.
    const float w = label.getStringWidthFloat ("Add chord") + 38.0f * s + c + 6.0f * s, h = 24.0f * s;
    const auto area = view.getNoteArea();
    float x = rootRect.getRight() - w;
    // The right limit is applied first and the left one last, so the left edge wins in a very
    // narrow grid. At scale 1, with a grid from 60 that is 800 wide and a button 150 wide, x is at
    // most 60 + 800 - 150 - 4 = 706.
    x = std::max (area[0] + 4.0f * s, std::min (x, area[0] + area[2] - w - 4.0f * s));
    float y = top - 6.0f * s - h;
    if (y < (float) view.noteAreaTop + 4.0f * s)
        y = rootRect.getBottom() + 6.0f * s;
    const juce::Rectangle<float> b (x, y, w, h);
    // This is the rectangle stampCommitPress tests, so what is drawn and what can be pressed
    // match.
    st.addChordButton = b;
    const bool over = b.contains (st.mouseX, st.mouseY);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (b.translated (0.0f, 1.5f * s), 4.0f * s);
    g.setColour (juce::Colour (0xEE0F172A));
    g.fillRoundedRectangle (b, 4.0f * s);
    g.setColour (juce::Colour (0x15FFFFFF));
    g.fillRect (x + 4.0f * s, y, w - 8.0f * s, 1.0f);
    g.setColour (colour.withAlpha (over ? 1.0f : 0.8f));
    g.drawRoundedRectangle (b.reduced (0.5f), 4.0f * s, over ? 1.6f * s : 1.2f * s);
    const float m = b.getCentreY();
    juce::Path tick;
    tick.startNewSubPath (x + 10.0f * s, m);
    tick.lineTo (x + 14.0f * s, m + 4.0f * s);
    tick.lineTo (x + 21.0f * s, m - 5.0f * s);
    g.strokePath (tick, juce::PathStrokeType (2.2f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    g.setFont (label);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xF2));
    g.drawText ("Add chord", juce::Rectangle<float> (x + 28.0f * s, y, std::max (0.0f, w - 28.0f * s - 12.0f * s - c), h),
                juce::Justification::centredLeft, false);
    const juce::Rectangle<float> capBox (b.getRight() - 6.0f * s - c, m - 7.0f * s, c, 14.0f * s);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
    g.fillRoundedRectangle (capBox, 2.5f * s);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x47));
    g.drawRoundedRectangle (capBox.reduced (0.5f), 2.5f * s, 1.0f);
    g.setFont (cap);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawText ("ENTER", capBox, juce::Justification::centred, false);
}

//==================================================================================================
namespace
{
    // Gathers the state one layout needs. The result holds a pointer to the chord selection and a
    // function that refers to the roll, so it must not outlive either; drawStampPanel uses it up
    // within one call.
    quillotone::stamppanel::Inputs panelInputs (PianoRollEditor& roll, quillotone::StampToolState& st,
                                                const quillotone::RollView& view, quillotone::ChordSelection& sel)
    {
        quillotone::stamppanel::Inputs in;
        in.scale = currentUiScaleFactor();
        in.rollWidth = (float) roll.getWidth();
        in.rollHeight = (float) roll.getHeight();
        const auto area = view.getNoteArea();
        in.gridArea = { area[0], area[1], area[2], area[3] };
        in.offset = st.panelOffset;
        in.tab = st.panelTab;
        in.selection = &sel;
        in.familyChords = [&roll] (int family) -> const std::vector<quillotone::ChordType>& { return roll.getChordFamilyChords (family); };
        const auto& stored = AppSettings::instance().stampAuditionKey;
        in.auditionKeyText = quillotone::keyPressToText (quillotone::stampAuditionKeyFrom (stored));
        // A stored text made of spaces alone counts as no key of the user's own.
        in.auditionKeyStored = stored.trim().isNotEmpty();
        in.auditionCaptureOn = roll.getState().auditionKeyCaptureOn;
        in.mouse = { st.mouseX, st.mouseY };
        in.collapsed = AppSettings::instance().getStampPanelCollapsed();
        in.previewOn = sel.chordPreviewOn;
        return in;
    }
} // namespace

void PianoRollEditor::drawStampPanel (juce::Graphics& g)
{
    auto& st = plumbing.stampTool;
    // The stored layout and the rectangles taken from it are cleared before the tool is checked,
    // so with another tool no press or hover can meet a panel that is no longer drawn.
    st.panel = {};
    panels.chordStampPanel = {};
    state.auditionKeyButtonRect = {};
    auto& wheel = mouse.stampWheel;
    wheel.panelPage = st.panelTab;
    wheel.patternListRect = {};
    if (state.currentTool != stampToolId)
        return removeStampSearchEditor();
    // stampPanelPress and stampPanelDrag read this stored layout, so they work with the geometry
    // and the tab of the last paint.
    st.panel = quillotone::stamppanel::layout (panelInputs (*this, st, view, chords.selection));
    panels.chordStampPanel = st.panel.panel;
    state.auditionKeyButtonRect = st.panel.auditionKey;
    quillotone::stamppanel::paint (g, st.panel, chords.selection, juce::Colour (quillotone::currentRollColours().accent));
    // The Patterns tab's body is the pattern browser; the wheel scrolls it over the panel.
    if (st.panelTab == 1 && !st.panel.collapsed && !st.panel.isEmpty())
    {
        wheel.patternListRect = st.panel.panel;
        drawStampBrowser (g, quillotone::patternbrowser::areaInPanel (st.panel.panel, st.panel.scale));
    }
    else
        removeStampSearchEditor();
    // Drawn last, so that the chord editor lies over the panel and the pattern browser.
    drawCustomChordEditor (g);
}

bool PianoRollEditor::stampPanelPress (float x, float y, bool shift)
{
    using quillotone::stamppanel::Press;
    auto& st = plumbing.stampTool;
    // Each press starts with no drag running, so a drag whose release never arrived cannot go on.
    st.panelDragOn = st.gateDragOn = false;
    int stepper = -1;
    // The call itself changes the chord selection and the tab, both passed by reference. The code
    // below sees the new values and adds the side effects that go with them.
    const auto taken = quillotone::stamppanel::press (st.panel, { x, y }, chords.selection, st.panelTab,
                                                      [this] (int family) -> const std::vector<quillotone::ChordType>&
                                                      { return getChordFamilyChords (family); },
                                                      &stepper);
    if (taken == Press::none)
        return false;
    if (taken == Press::createChip)
        openCustomChordEditor (-1);
    // Pressing the Patterns tab reads the stamp folders again, so files added or removed on disk
    // since then show up. Indices taken from the old list no longer hold after this.
    if (taken == Press::tab && st.panelTab == 1)
        quillotone::getStampStore().rescanStampLibrary();
    // The panel's layout knows nothing of the pattern cards, so a press that met none of its own
    // parts is handed to the browser while the open Patterns tab shows it.
    if (taken == Press::consumed && st.panelTab == 1 && !st.panel.collapsed)
        return stampBrowserPress (x, y, false);
    if (taken == Press::collapse)
    {
        auto& settings = AppSettings::instance();
        settings.setStampPanelCollapsed (!settings.getStampPanelCollapsed());
    }
    else if (taken == Press::stepper)
        return stepStampSelection (stepper, shift ? -1 : 1), true;
    else if (taken == Press::previewToggle)
    {
        // The switch has already been flipped by the press, so this tests the new state.
        if (!chords.selection.chordPreviewOn)
        {
            // Off: nothing of the chord sounds on any more.
            state.chordAuditionRunning = false;
            stopChordAudition();
            clearStampGhost();
        }
        showStatusMessage (chords.selection.chordPreviewOn ? "Chord preview on" : "Chord preview off (the song still plays)", 1600);
    }
    if (taken == Press::header)
    {
        // The anchor is the last mouse position taken into account; stampPanelDrag adds the
        // distance from it to the panel's offset.
        st.panelDragOn = true;
        st.panelDragAnchor = { x, y };
        setMouseCursor (standardCursor (juce::MouseCursor::DraggingHandCursor));
    }
    st.gateDragOn = taken == Press::gate;
    if (taken == Press::auditionKey)
    {
        // The chooser takes the next key the roll is given.
        state.auditionKeyCaptureOn = !state.auditionKeyCaptureOn;
        // The next key can reach the roll only while it has the focus, and JUCE expects a
        // component to be showing when it asks for that. A second press on the button ends the
        // waiting.
        if (isShowing())
            grabKeyboardFocus();
    }
    else if (taken == Press::auditionReset)
    {
        AppSettings::instance().setStampAuditionKey ({});
        showStatusToast ("Audition key: " + quillotone::keyPressToText (quillotone::defaultStampAuditionKey()), "Back to the default.");
    }
    // The chord ghost and a sounding audition follow the new choice on the next tick.
    wakeTimer();
    repaint();
    return true;
}

// Carries on the panel or gate drag that stampPanelPress began. False means no such drag is
// running, or the tool has changed.
bool PianoRollEditor::stampPanelDrag (juce::Point<float> p)
{
    auto& st = plumbing.stampTool;
    if (state.currentTool != stampToolId || !(st.panelDragOn || st.gateDragOn))
        return false;
    if (st.panelDragOn)
    {
        // Each move adds its own step and then moves the anchor. From anchor (100, 50) a move to
        // (110, 45) adds (10, -5), and a further one to (115, 45) adds (5, 0). Keeping the old
        // anchor would count the first step again.
        st.panelOffset += p - st.panelDragAnchor;
        st.panelDragAnchor = p;
    }
    else if (!st.panel.gateTrack.isEmpty())
        chords.selection.arpGate = quillotone::stamppanel::gateAt (st.panel, p.x);
    repaint();
    return true;
}
