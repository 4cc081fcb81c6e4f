#pragma once

#include "model/NoteSequence.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// The look a newly drawn note takes, and the roll's operations that apply a colour choice or the
// drawing defaults to the colour popup's target note and to the selection.

struct NoteDesign
{
    std::uint32_t colourA = 0xFF22C55E;
    std::uint32_t colourB = 0xFF16A34A;
    std::vector<ColourStop> gradient; // used instead of the two colours with 3 or more stops
    float lineWidth = -1.0f;          // negative = default width
    bool pointColourOn = false;
    std::uint32_t pointColour = 0xFFFBBF24;
    int exprColourMode = 0;
    int exprGradientMode = 0;
    std::vector<ExprGradientStop> exprGradientStops;
    int exprCCLane = -1; // -1 = none
};

struct NoteDrawingDefaults
{
    int drawingChannel = 0;       // 1 or more: new notes get this output channel
    bool fixedChannelStep = true; // off: the channel step is skipped and notes keep their channels
    std::optional<NoteDesign> currentDesign;
    NoteDesign defaultDesign; // used when no design is chosen
    // With no design chosen and these set, the note takes the theme's note gradient instead (the
    // stops the painter uses for undesigned notes).
    std::vector<ColourStop> themeGradient {};
};

// Gives the note the drawing defaults through the sequence's setters; an unknown id changes nothing.
void applyNoteDefaults (NoteSequence& sequence, int noteId, const NoteDrawingDefaults& defaults);

// The ids a target-note operation visits: the target first (when it is 0 or more), then every
// selected id other than the target in ascending order.
std::vector<int> targetNoteOrder (int targetId, const std::set<int>& selectedIds);

// Each note is changed once, by its own locked operations (each publishes on its own). Callers push
// an undo state first when the change is undoable.
void applyDefaultsToTargetNotes (NoteSequence& sequence, int targetId, const std::set<int>& selectedIds,
                                 const NoteDrawingDefaults& defaults);
void applyGradientToTargetNotes (NoteSequence& sequence, int targetId, const std::set<int>& selectedIds,
                                 const std::vector<ColourStop>& stops);
void applyColoursToTargetNotes (NoteSequence& sequence, int targetId, const std::set<int>& selectedIds,
                                std::uint32_t colourA, std::uint32_t colourB);
