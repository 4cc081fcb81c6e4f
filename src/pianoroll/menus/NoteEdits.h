#pragma once

#include "pianoroll/menus/RollMenus.h"
#include "transforms/TakePolish.h"
#include "processor/midi/VibratoCapture.h"

#include <set>
#include <vector>

// The note edits the menus carry out themselves. Each is one undo step (none when it refuses), with
// several notes changing inside one model batch so the audio side never sees half an edit; the roll
// re-reads the model afterwards. Message thread.
namespace quillotone::edits
{
    // Captures the notes for their pops before they go (see NotePops), and starts the pop timer.
    void startDeleteFxForIds (MenuTarget&, const std::set<int>& ids);
    void startDeleteFxForNote (MenuTarget&, int id);
    // The pop timer's step: repaints and ages the pops; stops the timer when none is left.
    void tickPops (MenuTarget&);
    bool popTimerRunning (const MenuTarget&);

    // Deletes the selected notes with their pops; clears the selection and the current note.
    void deleteSelectedNotes (MenuTarget&);
    // Unghosts every selected note when any is ghosted, else ghosts them all.
    void toggleGhostSelection (MenuTarget&);
    void resetColours (MenuTarget&);
    // Replaces every selected note with pitch points by plain notes following its curve in whole
    // semitones (samples every 0.05 beat, a last one at the end read 0.001 before it; pieces of
    // 0.01 beat or less are dropped). The new notes become the selection.
    void convertToStandardMidi (MenuTarget&);
    // Sets every listed note to the pitch: curved notes get each point at it, plain notes a note
    // number and micro-pitch. Text neither reader accepts changes nothing.
    bool applySetPitchToNotes (MenuTarget&, const std::set<int>& ids, const juce::String& text);
    // Opens the "Set Pitch" prompt for the selection, or for the given notes.
    void openSetPitchPrompt (MenuTarget&);
    void openSetPitchPrompt (MenuTarget&, const std::set<int>& ids);
    // Stretches the selected notes from their earliest start by source / target BPM (each 10..999);
    // CC points of the active lane under them follow when that option is on. False when refused.
    bool stretchSelectionByTempo (MenuTarget&, double sourceBpm, double targetBpm);
    // Flip Horizontal: the selected notes mirrored in time inside the span they cover, their curves,
    // LFO ranges and chops running backwards. Flip Vertical: their pitches mirrored about the middle
    // of the range they cover, curves upside down. One undo step and one publish each; false (and no
    // step) with nothing selected.
    bool reverseSelectionInTime (MenuTarget&);
    // The clean-ups of the note menus, on the given ids (missing ones skipped), each one undo step
    // pushed just before the first note that changes, with its counted status message; they return
    // the number of notes changed. Polish Take uses the take polish's own values, on a non-12 equal
    // grid its step and each note's offset against it.
    int removeNoteLfos (MenuTarget&, const std::vector<int>& ids);
    int flattenPitchPoints (MenuTarget&, const std::vector<int>& ids);
    int polishTakeNotes (MenuTarget&, const std::vector<int>& ids);
    TakePolishParams polishParamsFor (const RollView&, const NoteData&);
    // Steady vibrato of the target notes captured as pitch LFOs on a smoothed base curve, one undo
    // step (none when nothing is captured); the count, or for a single target the clicked note's
    // reason, as the status message. Returns the LFOs captured.
    int convertVibratoToLfos (MenuTarget&, const std::vector<int>& ids, int clickedId);
    // Why the detector found nothing, in words, from its report.
    juce::String vibratoFailureMessage (const LfoDetectReport&);
    bool invertSelectionPitch (MenuTarget&);
    // The notes outside the key (root pitch class, scale 0..11): the selection and the primary note
    // when there is either (usedSelection then true), else every note; their ids in list order.
    int countNotesOutsideScale (MenuTarget&, int root, int scaleIndex, bool& usedSelection, std::vector<int>* ids);
    // "Snap to scale" and its delete form on those notes, with the scale highlight on and the
    // twelve-semitone grid only: each moves to scaleSnapTarget (none with no room: left alone and
    // counted), or is deleted with a unison group of one left dissolved; one undo step, a status
    // line of 2500 ms.
    void snapNotesToScale (MenuTarget&, bool deleteInstead);
    // Stacked duplicates (see duplicateVictims) among the scope's notes (empty: every note) removed
    // in one undo step and one publish, and dropped from the selection; returns how many.
    int removeDuplicateNotes (MenuTarget&, const std::set<int>& scope);
    // The "Time-Stretch Selection" window.
    void openTimeStretchWindow (MenuTarget&);
    // Loads the note design panel from a note and opens it.
    void openNoteDesign (MenuTarget&, int noteId);
    // ---- The note menu's own edits (SelectionMenuEdits.cpp) ----
    // The selection with the clicked note added.
    std::set<int> selectionPlus (MenuTarget&, int clickedId);
    // The clicked note becomes the selection unless it is already in it.
    void selectOnly (MenuTarget&, int clickedId);
    // Follows the clicked note (follow mode 3), or stops when it is the one followed.
    void toggleFollowNote (MenuTarget&, int clickedId);
    // Copies of the selection (the clicked note alone without one) right after it, or at the ruler
    // selection's start while one is active; linked puts each copy in its source's stack group,
    // giving the source one first. One undo step; the copies become the selection.
    bool duplicateTargets (MenuTarget&, int clickedId, bool linked);
    // The clicked note's sounding pitch at its first point into the copied pitch; nothing else.
    void copyPitchOf (MenuTarget&, int clickedId);
    // The copied pitch onto the selection and the clicked note: plain notes move to it (rounded),
    // curved notes get every point at it. One undo step; none without a copied pitch.
    bool pasteCopiedPitch (MenuTarget&, int clickedId);
    // Whole semitones of each curve's start moved into the note number, for the selection and the
    // clicked note; one undo step only when a note changes.
    bool alignNoteOn (MenuTarget&, int clickedId);
    // The pitch LFO bakes into points or goes; nothing when the note no longer has it.
    bool bakeOrDeleteLfo (MenuTarget&, int clickedId, int lfoIndex, bool bake);
    // The LFO's anchor points: the points at its ends (within 0.005), the whole curve otherwise;
    // (-1, -1) when the note or the LFO is gone.
    std::pair<int, int> lfoAnchors (MenuTarget&, int clickedId, int lfoIndex);
    // The chop baked into slice notes thinned as the chop dialog's Bake thins them, one undo step;
    // the slices become the selection. Delete Chop removes the chop, one undo step.
    bool bakeChopFromMenu (MenuTarget&, int clickedId);
    bool deleteChopOf (MenuTarget&, int clickedId);
    // The note under the click becomes the selection, with a status line.
    void selectUnderneath (MenuTarget&, int underneathId);
    // Opacity (clamped to 0..1) and output channel (0 Auto, 1..15) of the notes, one undo step
    // each; a channel while the multi-channel output is off says how it is heard.
    bool setOpacity (MenuTarget&, const std::set<int>& ids, float opacity);
    bool setOutputChannel (MenuTarget&, const std::set<int>& ids, int channel);

    // The prompt the menus use: the roll's hook, else an AlertWindow shown asynchronously.
    void showConfirmDialog (MenuTarget&, const ConfirmRequest&);
} // namespace quillotone::edits
