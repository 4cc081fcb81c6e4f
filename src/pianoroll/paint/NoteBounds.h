#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

#include <climits>
#include <set>
#include <utility>

namespace quillotone
{

// A generous box around everything one unselected note paints (body, bent ribbon, shadow, label,
// point markers), in component coordinates. Painting a note inside a clip of this box keeps the
// renderer's work per shape proportional to the note, not to the whole note area: the software
// renderer sizes every edge table by the clip, so a small shape under a tall clip costs as much
// as a tall one.
juce::Rectangle<int> notePaintBounds (const RollView& view, const NoteData& note) noexcept;

// Whether a note has a selected pitch point (its handles then reach beyond the box).
bool hasSelectedPoint (const std::set<std::pair<int, int>>* selectedPoints, int noteId) noexcept;

// Paints through `paint` with the clip reduced to the note's box; nothing when the box is off the
// current clip. A note with a selected point paints unclipped.
// `knownBox`, when given, is the note's box measured already.
template <typename Paint>
void paintInsideNoteBounds (juce::Graphics& g, const RollView& view, const NoteData& note,
                            const std::set<std::pair<int, int>>* selectedPoints, Paint&& paint,
                            const juce::Rectangle<int>* knownBox = nullptr)
{
    if (hasSelectedPoint (selectedPoints, note.id))
    {
        paint();
        return;
    }
    const auto box = knownBox != nullptr ? *knownBox : notePaintBounds (view, note);
    // The clip's own rectangles, not their bounds: a repair of a few far apart rectangles paints
    // in one run, and a note between them is not drawn.
    if (!g.clipRegionIntersects (box))
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (box);
    paint();
}

} // namespace quillotone
