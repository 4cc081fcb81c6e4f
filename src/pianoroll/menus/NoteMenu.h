#pragma once

#include "pianoroll/menus/RollMenus.h"

#include <vector>

// The note menu (the selection context menu): the roll's vocabulary of note actions on the
// selection, opened by a right click on a note. The menu is built from a snapshot taken when it
// opens (SelectionMenuContext); the handler acts on that snapshot, so a change while the menu is
// open cannot steer an item onto other notes or points. The ghost-note menu is the two-item menu of
// a ghosted note. Each builder changes nothing; each handler applies one id (0 and unknown ids
// change nothing). Message thread.
namespace quillotone::menus
{
    enum NoteMenuId
    {
        deleteNotes = 1,
        arpeggiate = 2,
        tune = 3,
        ghostToggle = 4,
        followNote = 5,
        changeDesign = 6,
        resetColour = 7,
        addLfo = 8,
        simplifyPitch = 9,
        setPitch = 10,
        editLfo = 11,
        bakeLfo = 12,
        unison = 13,
        deleteLfo = 14,
        pastePitch = 15,
        copy = 16,
        cut = 17,
        paste = 18,
        editChop = 20,
        bakeChop = 21,
        deleteChop = 22,
        chop = 23,
        saveChopRhythm = 24,
        alignNoteOn = 25,
        convertToMidi = 26,
        saveAsPattern = 27,
        opacityFull = 30, // 30..34: 100 %, 75 %, 50 %, 25 %, 10 %
        opacityReset = 35,
        copyPitch = 40,
        captureVibrato = 48,
        polishTake = 49,
        freeTransform = 50,
        duplicateAfter = 51,
        duplicateLinked = 52,
        quantize = 53,
        adjustTiming = 54,
        removePitchPoints = 55,
        joinPoints = 60,
        selectUnderneath = 61,
        removeDuplicates = 62,
        soloToggle = 70,
        // The whole-selection tools the menu also offers.
        strum = 80,
        join = 81,
        flipVertical = 82,
        flipHorizontal = 83,
        timeStretch = 84,
        simplifyLane = 85,
        deleteLfos = 86,
        channelAuto = 9100, // 9101..9115: channels 1..15
    };

    enum GhostMenuId
    {
        unghostNote = 1,
        deleteGhostNote = 2,
    };

    // What the note menu was built from, taken by value when it opens: the clicked note and click,
    // the point ranges the LFO and chop items open on, the LFO under the click and the duplicate
    // note under it. -1 where there is none.
    struct SelectionMenuContext
    {
        int clickedId = -1;
        juce::Point<float> click;
        int count = 1;               // the selection's size, at least 1
        float u = 0.0f;              // the click along the clicked note, 0..1
        int lfoFirst = -1, lfoLast = -1; // the pitch points an LFO would span
        bool needsEndpoints = false; // fewer than two pitch points: the end points come first
        int lfoIndex = -1;           // the pitch LFO under the click
        bool hasChop = false;
        bool anyPitchPoints = false; // on a selected note or the clicked one
        int segmentFirst = -1, segmentSecond = -1; // the curve segment under the click
        int underneathId = -1;       // the first duplicate-marked note under the click
        bool anyDuplicates = false;
    };

    // The snapshot for a click on a note (roll coordinates); changes nothing.
    SelectionMenuContext makeSelectionMenuContext (MenuTarget&, int noteId, juce::Point<float> click);
    // The ids the per-note items act on: the selection ascending when it holds the clicked note,
    // else the clicked note alone.
    std::vector<int> menuTargetIds (MenuTarget&, int clickedId);

    // The named entry points of the items other parts of the program carry out, by id ("" none).
    const char* noteMenuEntryPoint (int id);

    MenuEntries buildNoteMenu (MenuTarget&, const SelectionMenuContext&);
    void handleNoteMenuResult (MenuTarget&, const SelectionMenuContext&, int id);
    // The same with the snapshot taken now, at the click the note menu request recorded (else
    // where the roll's last pointer event was).
    MenuEntries buildNoteMenu (MenuTarget&, int noteId);
    void handleNoteMenuResult (MenuTarget&, int noteId, int id);
    MenuEntries buildGhostNoteMenu();
    void handleGhostNoteMenuResult (MenuTarget&, int noteId, int id);

    // Builds and shows through the presenter; the callback finds the roll again and ignores 0.
    void showSelectionContextMenu (MenuTarget&, int noteId);
    void showGhostNoteMenu (MenuTarget&, int noteId);

    // Shows entries at the mouse position with the roll as target; the handler runs with a fresh target.
    void present (MenuTarget&, const MenuEntries&, std::function<void (MenuTarget&, int id)> handler);
    void present (MenuTarget&, const MenuEntries&, std::function<void (MenuTarget&, int id)> handler, const juce::PopupMenu::Options&);

    // The menus' view of a roll.
    MenuTarget menuTargetOf (PianoRollEditor&);
} // namespace quillotone::menus
