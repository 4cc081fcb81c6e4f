#pragma once

#include "transforms/FreeTransform.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{
struct RollContext;
struct RollMouse;
struct RollView;

// The Free Transform tool of the roll (Ctrl+T, the selection menu, the warp hint): a mesh over the
// selected notes, or the selected pitch points, whose nodes are dragged, moved together, rotated
// outside a corner and sliced with Alt+click on a border; the notes follow live and Enter keeps
// them, Esc puts them back. Its own undo walks the mesh steps. Owned by the roll's state; message thread.
struct FreeTransformTool
{
    enum Drag
    {
        none,
        node,   // one node follows the pointer
        whole,  // every node moves with the pointer
        rotate, // every node turns about the box's middle
        handle, // one handle of the last grabbed node (its twin turns with it unless the pair is broken)
    };

    FreeTransformState mesh;
    Drag drag = none;
    int dragNode = -1;                              // node index while a node is dragged
    std::vector<FreeTransformState::Pos> nodesAtPress;
    FreeTransformState::Pos pressAt;                // beat and pitch under the press
    juce::Point<float> pressPixel;
    double rotation = 0.0;                          // radians turned so far by a rotate drag
    int hoverNode = -1, hoverButton = -1;
    int lastNode = -1;                              // the node grabbed last, for Delete; its handles show
    int dragHandle = -1;                            // 0 in-H, 1 out-H, 2 in-V, 3 out-V
    FreeTransformState::NodeHandles handlesAtPress;

    bool active() const noexcept { return mesh.active; }
    // Ends the transform (keeps the mode).
    void reset();
};

namespace freetransform
{
    // Buttons drawn above the mesh, left to right.
    enum Button
    {
        movePoints,
        refitButton,
        applyButton,
        cancelButton,
        buttonCount
    };

    // Where the mesh's positions are on the roll: x of a beat, y of a pitch (a whole pitch at its
    // row's centre) and back.
    juce::Point<float> toScreen (const RollView&, FreeTransformState::Pos);
    FreeTransformState::Pos fromScreen (const RollView&, juce::Point<float>);
    // The overlay's buttons for the mesh as it is now (painter and presses share them).
    std::vector<juce::Rectangle<float>> buttonRects (const RollView&, const FreeTransformState&);
    // The node within reach of a point, -1 none.
    int nodeAt (const RollView&, const FreeTransformState&, juce::Point<float>);
    // A curved node's handles that lead along an edge of the mesh: 0 in-H, 1 out-H, 2 in-V, 3 out-V.
    bool handleShown (const FreeTransformState&, int node, int which);
    FreeTransformState::Pos handleOffset (const FreeTransformState::NodeHandles&, int which);
    // The handle end of a node within reach of a point, -1 none.
    int handleAt (const RollView&, const FreeTransformState&, int node, juce::Point<float>);

} // namespace freetransform
} // namespace quillotone
