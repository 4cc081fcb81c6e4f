#pragma once

#include "transforms/FreeTransform.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

namespace quillotone
{
struct RollContext;
struct RollMouse;
struct RollView;

// The Free Transform tool of the roll (Ctrl+T, the selection menu, the warp hint): a mesh over the
// selected notes, or the selected pitch points, whose nodes and lines are dragged (snapped, Shift
// mirroring the partner across the mesh), moved together, rotated outside a corner and sliced with
// Alt+click; the notes follow live and Enter keeps them, Esc puts them back. Its own undo walks the
// mesh steps. Owned by the roll's state; message thread.
struct FreeTransformTool
{
    enum Drag
    {
        none,
        node,       // one node follows the pointer (Shift: its mirror partner too)
        whole,      // every node moves with the pointer
        rotate,     // every node turns about the corners' middle
        handle,     // one handle of the last grabbed node (its twin turns with it unless the pair is broken)
        columnLine, // every node of one column
        rowLine,    // every node of one row
    };

    FreeTransformState mesh;
    Drag drag = none;
    int dragNode = -1;                              // node index while a node is dragged
    int dragLine = -1;                              // column or row index while a line is dragged
    std::vector<FreeTransformState::Pos> nodesAtPress;
    FreeTransformState::Pos pressAt;                // beat and pitch under the press
    juce::Point<float> pressPixel;
    juce::Point<float> rotateCentre;                // screen middle of the four corners at the press
    double rotation = 0.0;                          // radians turned so far by a rotate drag
    int mirrorAxis = -1;                            // node drag with Shift: -1 undecided, 0 sideways, 1 up/down
    int mirrorNode = -1;                            // the node (node drags) or line (line drags) that mirrors, -1 none
    int hoverNode = -1, hoverButton = -1;
    int hoverHandle = -1, hoverColumnLine = -1, hoverRowLine = -1;
    bool hoverRotate = false, hoverInside = false;
    bool pressTaken = false;                        // the transform took the running gesture's press
    int lastNode = -1;                              // the node grabbed last, for Delete; its handles show
    int dragHandle = -1;                            // 0 in-H, 1 out-H, 2 in-V, 3 out-V
    FreeTransformState::NodeHandles handlesAtPress;
    // A handle drag: the pulled handle is still to be chosen by the first 4 px of movement (an Alt
    // or middle press on a node), the press gave the node its handles, and the press's modifiers.
    bool handleAxisPending = false, pressMadeHandles = false, altAtPress = false, shiftAtPress = false;
    // The dashed slice previews shown while Alt is held over the mesh.
    bool slicePreview = false, slicePreviewVertical = true, crossPreview = false;
    double slicePreviewPosition = 0.0, crossPreviewU = 0.5, crossPreviewV = 0.5;

    bool active() const noexcept { return mesh.active; }
    // Ends the transform (keeps the mode).
    void reset();
};

namespace freetransform
{
    // The toolbar's controls, left to right, then the tip's two parts.
    enum Button
    {
        movePoints,
        refitButton,
        snapTimeButton,
        snapPitchButton,
        applyButton,
        cancelButton,
        buttonCount
    };

    // Where the toolbar and its tip sit for the mesh as it is now (painter, presses and hover share
    // it). The tip's rectangles are empty once it was closed.
    struct Toolbar
    {
        juce::Rectangle<float> panel;
        std::array<juce::Rectangle<float>, buttonCount> buttons;
        juce::Rectangle<float> tip, tipClose;
        bool twoLineTip = false;
    };
    inline constexpr float toolbarWidth = 451.0f, toolbarHeight = 36.0f;
    extern const char* const tipText;
    Toolbar toolbarLayout (const RollView&, const FreeTransformState&, bool tipDismissed);

    // Where the mesh's positions are on the roll: x of a beat, y of a pitch (a whole pitch at its
    // row's centre) and back.
    juce::Point<float> toScreen (const RollView&, FreeTransformState::Pos);
    FreeTransformState::Pos fromScreen (const RollView&, juce::Point<float>);

    // What lies under a screen point, by the first step that finds something: a handle end of the
    // curved active node (8 px), a node (8 px, 9 px at the four corners), then the outline, the lines
    // (5 px, a row line only when strictly nearer than every column line) and, outside the mesh and
    // off the lines, the rotate ring 9..26 px from a corner.
    struct Hit
    {
        int handle = -1, nodeColumn = -1, nodeRow = -1, columnLine = -1, rowLine = -1;
        bool rotateZone = false, inside = false;
        int rotateCornerColumn = -1, rotateCornerRow = -1;
        bool anything() const noexcept { return handle >= 0 || nodeColumn >= 0 || columnLine >= 0 || rowLine >= 0 || rotateZone || inside; }
    };
    using ScreenMap = std::function<juce::Point<float> (FreeTransformState::Pos)>;
    Hit hitTest (const ScreenMap&, const FreeTransformState&, int activeNode, juce::Point<float>);
    // A hit that found no node and no line widened to the four border lines (16 px, the later
    // candidate winning a tie), so Alt finds the border easily.
    void hitTestBorders (const ScreenMap&, const FreeTransformState&, juce::Point<float>, Hit&);
    // Screen distance from the point to the edge from node (column, row) to the right (horizontal)
    // or upwards: the chord when both ends are straight, else the nearest of 24 chords along the curve.
    float edgeDistance (const ScreenMap&, const FreeTransformState&, int column, int row, bool horizontal, juce::Point<float>);
    float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b);

    // The node within reach of a point (node step of the hit test), -1 none.
    int nodeAt (const RollView&, const FreeTransformState&, juce::Point<float>);
    // A curved node's handles that lead along an edge of the mesh: 0 in-H, 1 out-H, 2 in-V, 3 out-V.
    bool handleShown (const FreeTransformState&, int node, int which);
    FreeTransformState::Pos handleOffset (const FreeTransformState::NodeHandles&, int which);
    // The handle end of a node within reach of a point, -1 none.
    int handleAt (const RollView&, const FreeTransformState&, int node, juce::Point<float>);

    // A dragged position onto the grid: time through the roll's snap (groove included) and pitch to
    // a whole semitone, each by its toggle, both inverted while Ctrl is held.
    FreeTransformState::Pos snapPosition (const FreeTransformState&, FreeTransformState::Pos, bool ctrl,
                                          const std::function<double (double)>& snapBeat);

} // namespace freetransform
} // namespace quillotone
