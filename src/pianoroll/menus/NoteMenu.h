#pragma once

#include "pianoroll/menus/RollMenus.h"

// The note menu (the selection context menu): the roll's vocabulary of note actions on the
// selection, opened by a right press inside a selection of two or more notes and by the release of
// a right press on a single note. The ghost-note menu is the two-item menu of a ghosted note. Each
// builder is apart from showing; each handler applies one id (0 and unknown ids change nothing).
// Message thread.
namespace quillotone::menus
{
    enum NoteMenuId
    {
        deleteNotes = 1,
        arpeggiate = 2,
        join = 3,
        tune = 4,
        ghostToggle = 5,
        simplifyPitch = 6,
        changeDesign = 7,
        resetColour = 8,
        setPitch = 9,
        unison = 10,
        flipVertical = 11,
        flipHorizontal = 12,
        strum = 13,
        copy = 14,
        cut = 15,
        paste = 16,
        chop = 20,
        simplifyLane = 21,
        saveChopRhythm = 24,
        saveAsPattern = 25,
        timeStretch = 26,
        convertToMidi = 27,
        freeTransform = 28,
        adjustTiming = 29,
        polishTake = 40,
        removePitchPoints = 41,
        deleteLfos = 42,
        soloToggle = 70,
    };

    enum GhostMenuId
    {
        unghostNote = 1,
        deleteGhostNote = 2,
    };

    // The named entry points of the items other parts of the program carry out, by id ("" none).
    const char* noteMenuEntryPoint (int id);

    MenuEntries buildNoteMenu (MenuTarget&, int noteId);
    void handleNoteMenuResult (MenuTarget&, int noteId, int id);
    MenuEntries buildGhostNoteMenu();
    void handleGhostNoteMenuResult (MenuTarget&, int noteId, int id);

    // Builds and shows through the presenter; the callback finds the roll again and ignores 0.
    void showSelectionContextMenu (MenuTarget&, int noteId);
    void showGhostNoteMenu (MenuTarget&, int noteId);

    // Shows entries at the mouse position with the roll as target; the handler runs with a fresh target.
    void present (MenuTarget&, const MenuEntries&, std::function<void (MenuTarget&, int id)> handler);

    // The menus' view of a roll.
    MenuTarget menuTargetOf (PianoRollEditor&);
} // namespace quillotone::menus
