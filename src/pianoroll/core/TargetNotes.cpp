/*
 * Writes a look onto notes through the sequence's setters, either the full drawing defaults or
 * just a colour choice. The three bulk functions share one visiting order, built as a list before
 * the first setter runs, so a note that is both target and selected is visited only once.
 */
#include "pianoroll/core/TargetNotes.h"

void applyNoteDefaults (NoteSequence& sequence, int noteId, const NoteDrawingDefaults& defaults)
{
    if (defaults.drawingChannel >= 1 && defaults.fixedChannelStep)
        sequence.setOutputChannel (noteId, defaults.drawingChannel);

    // A chosen design wins over the theme. This branch returns early, so line width, point colour
    // and expression settings are left untouched.
    if (!defaults.currentDesign && !defaults.themeGradient.empty())
    {
        // One or two stops become the plain colour pair; a single stop is both front and back, so
        // it fills both colours.
        const auto& stops = defaults.themeGradient;
        if (stops.size() >= 3)
            sequence.setNoteGradient (noteId, stops);
        else
            sequence.setNoteColours (noteId, stops.front().colour, stops.back().colour);
        sequence.setDesignDefault (noteId, true);
        return;
    }
    const NoteDesign& design = defaults.currentDesign ? *defaults.currentDesign : defaults.defaultDesign;
    if (design.gradient.size() < 3)
        sequence.setNoteColours (noteId, design.colourA, design.colourB);
    else
        sequence.setNoteGradient (noteId, design.gradient);
    sequence.setDesignDefault (noteId, true);
    sequence.setLineWidth (noteId, design.lineWidth);
    if (design.pointColourOn)
        sequence.setPointColour (noteId, design.pointColour);
    else
        sequence.clearPointColour (noteId);
    // The stops go first: storing them marks the gradient as custom, and the design's own gradient
    // mode must be the one that stays.
    sequence.setExprGradientStops (noteId, design.exprGradientStops);
    sequence.setExprColour (noteId, design.exprColourMode, design.exprGradientMode);
    // A design without a lane leaves the note's present lane alone rather than clearing it.
    if (design.exprCCLane >= 0)
        sequence.setExprCCLane (noteId, design.exprCCLane);
}

std::vector<int> targetNoteOrder (int targetId, const std::set<int>& selectedIds)
{
    std::vector<int> order;
    order.reserve (selectedIds.size() + 1);
    // Target 7 with selection {3, 7, 9} gives 7, 3, 9; a negative target adds nothing and the
    // selection alone is visited.
    if (targetId >= 0)
        order.push_back (targetId);
    for (const int id : selectedIds) // a std::set visits in ascending order
        if (id != targetId)
            order.push_back (id);
    return order;
}

void applyDefaultsToTargetNotes (NoteSequence& sequence, int targetId, const std::set<int>& selectedIds,
                                 const NoteDrawingDefaults& defaults)
{
    for (const int id : targetNoteOrder (targetId, selectedIds))
        applyNoteDefaults (sequence, id, defaults);
}

void applyGradientToTargetNotes (NoteSequence& sequence, int targetId, const std::set<int>& selectedIds,
                                 const std::vector<ColourStop>& stops)
{
    for (const int id : targetNoteOrder (targetId, selectedIds))
        sequence.setNoteGradient (id, stops);
}

void applyColoursToTargetNotes (NoteSequence& sequence, int targetId, const std::set<int>& selectedIds,
                                std::uint32_t colourA, std::uint32_t colourB)
{
    for (const int id : targetNoteOrder (targetId, selectedIds))
        sequence.setNoteColours (id, colourA, colourB);
}
