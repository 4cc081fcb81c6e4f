#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/HitZones.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quillotone
{

struct RollFrame;
struct NotesCache;
struct RollView;

// The notes a paint of the layer draws through a clip, in drawing order: unselected, selected,
// then soloed notes last (while any are soloed).
struct VisibleNotes
{
    std::vector<const NoteData*> unselected, selected, soloed;
};
VisibleNotes gatherVisibleNotes (const RollFrame&, juce::Rectangle<int> clipBounds);
// The indexes, in list order, of the local notes whose time span may meet the view's x range
// [left, right], from the notes' interval index: a few pixels to spare, so each caller keeps its
// own exact test.
void notesNear (const RollFrame&, float left, float right, std::vector<std::uint32_t>& out);
void addNoteBodyZones (const RollFrame&, const VisibleNotes&, HitZones&);
void addEndHandleZones (const RollFrame&, HitZones&);
// The indexes, in list order, of the selected notes (the current one included), from the notes'
// id index rather than a walk over every note.
void selectedNoteIndexes (const RollFrame&, std::vector<std::uint32_t>& out);
// Every zone a whole paint of the layer records, without painting.
void recordNoteZones (const RollFrame&, HitZones&);

// What the layer's pixels depend on besides the notes and each note's own state (selection,
// hover, handles): style, tool, point selection, overlays. A change repaints the layer whole.
std::uint64_t notesSceneHash (const RollFrame&) noexcept;
// Each note's own paint state besides its data, folded into the layer's key.
std::uint64_t notesOwnStateHash (const RollFrame&) noexcept;

// What the layer's image shows of each note, so an edit of a few notes repaints only where they
// were and are: a pencil press on a long roll then costs a few small clips, not every note.
struct NotesDamage
{
    struct Mark
    {
        std::uint32_t flags = 0;     // selection, hover, handles, join marks
        std::uint64_t points = 0;    // the note's selected pitch points (0: none)
        juce::Rectangle<int> box;    // where the note paints (component pixels)
        NoteData note;
    };
    std::map<int, Mark> marks; // by note id
    std::uint64_t sceneKey = 0, frameKey = 0;
    // The local notes the marks were taken from: while the model's version and copy count stay
    // the same the notes' data did too (the layer's own key rests on this), so only each note's
    // state needs comparing.
    std::uint64_t notesVersion = 0;
    int notesCopies = -1;
    // The state the marks' flags were taken from: over unchanged notes only the notes this names,
    // then or now, can have changed, so a press compares those instead of every note.
    struct StateSeen
    {
        std::set<int> selected, joinable, partners;
        std::set<std::pair<int, int>> points;
        int primary = -1, hoveredNote = -1, hoveredIndex = -1, draggedIndex = -1, endHover = -1, endPressed = -1,
            lfoSelected = -1, lfoDragged = -1;
        bool pointDrag = false;
    };
    StateSeen seen;
    float scrollX = 0.0f, scrollY = 0.0f, pixelsPerBeat = 0.0f, rowHeight = 0.0f, scale = 0.0f;
    bool valid = false;

    // Above this many changed notes, or this share of the note area, the layer is painted whole.
    int maxChangedNotes = 64;
    float maxAreaShare = 0.4f;

    int repaints = 0;                              // partial repaints made (for tests)
    int wholeComparisons = 0;                      // repairs that compared every note's state (for tests)
    std::vector<juce::Rectangle<int>> lastRegion;  // the rectangles the last one painted
    std::vector<juce::Rectangle<int>> toCompose;   // repainted since the notes pass last ran
};

// Where a selected note (or one with selected points) paints: its box with its curve handles and
// end arrowhead, as an edit of its selection repaints it.
juce::Rectangle<int> selectedNotePaintBox (const RollView&, const NoteData&);

// Records what the image now shows, after the layer was painted whole.
// `boxes`, when given, holds the notes' paint boxes (notePaintBounds) by index in the local notes,
// as the paint just made measured them (an empty one: not measured). `joinsCurrent`: that paint
// brought the join marks up to date for these notes.
void markPaintedNotes (NotesCache&, const RollFrame&, const std::vector<juce::Rectangle<int>>* boxes = nullptr, bool joinsCurrent = false);
// Repaints the rectangles the changed notes cover, old and new, and records the zones again; false
// (nothing done) when the change is not a few notes' own, so the layer must be painted whole.
bool repaintChangedNotes (NotesCache&, const RollFrame&);

} // namespace quillotone
