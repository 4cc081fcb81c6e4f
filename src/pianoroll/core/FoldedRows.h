#pragma once

#include "pianoroll/core/RollView.h"

#include <array>
#include <cstdint>

namespace quillotone
{

// What decides the folded keyboard ("Fold to Scale" hides the rows neither in the scale nor used).
struct FoldInputs
{
    bool foldToScale = false;
    bool scaleHighlight = false;
    int keyRoot = 0; // pitch class
    int scaleIndex = 0;
    int edoDivisions = 12;
    bool referenceImageShown = false;
    bool anyScanLayer = false;
    std::array<std::uint64_t, 2> pitchesInUse{};
    bool mouseButtonDown = false; // a drag keeps its layout until the release
};

// The key of the inputs while folding applies; a fixed key otherwise.
std::uint64_t foldKeyFor (const FoldInputs&) noexcept;

// The rows folding keeps, top (highest pitch) first; empty when folding does not apply.
std::vector<int> foldedRowPitches (const FoldInputs&);

// Rebuilds the folded rows when the inputs changed, keeping the pitch at the note area's centre
// there. True when the layout changed (the roll repaints).
bool rebuildFoldedRows (RollView&, std::uint64_t& foldKey, const FoldInputs&);

} // namespace quillotone
