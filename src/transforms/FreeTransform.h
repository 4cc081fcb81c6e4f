#pragma once

#include "model/NoteData.h"
#include "transforms/Simplify.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace quillotone
{

// The Free Transform mesh: a grid of nodes laid over a box in beat and pitch space whose edges are
// cubic Bezier curves. Box coordinates (u, v) run 0..1 across the box; `warp` takes them to the
// warped (beat, pitch), `unwarp` back. Slice lines add rows and columns of nodes without changing
// the shape. The roll keeps one by value while a transform is open and re-derives every captured
// note through it after each change (`transformNote`). GUI-free; message thread.
struct FreeTransformState
{
    struct Pos
    {
        double beat = 0.0, pitch = 0.0;
        bool operator== (const Pos&) const = default;
        Pos operator+ (Pos o) const { return {beat + o.beat, pitch + o.pitch}; }
        Pos operator- (Pos o) const { return {beat - o.beat, pitch - o.pitch}; }
        Pos operator* (double s) const { return {beat * s, pitch * s}; }
    };

    // The handles of one node, offsets in beats and semitones; ignored while `curved` is clear.
    struct NodeHandles
    {
        bool curved = false;
        Pos inH, outH, inV, outV; // toward the previous / next column, the previous / next row
        bool brokenH = false, brokenV = false;
    };

    // One step of the tool's own undo.
    struct MeshSnapshot
    {
        std::vector<double> xSlices, ySlices;
        std::vector<Pos> nodes;
        std::vector<NodeHandles> handles;
        std::uint32_t transformMode = 0;
    };

    static constexpr std::uint32_t movePoints = 0, refit = 1;
    static constexpr std::size_t maxUndoSteps = 64;

    bool active = false;
    double beatStart = 0.0, beatEnd = 1.0;
    double pitchLow = 59.5, pitchHigh = 60.5;
    std::vector<double> xSlices, ySlices; // box fractions, ascending, within 0.02..0.98
    std::vector<Pos> nodes;               // node (c, r) at r * columns() + c
    std::vector<NodeHandles> handles;     // same index as nodes
    int grabbedColumn = -1, grabbedRow = -1;
    std::uint32_t transformMode = movePoints; // kept by reset
    std::vector<MeshSnapshot> undoSteps, redoSteps;
    bool snapTime = true, snapPitch = true;
    std::map<int, NoteData> capturedNotes;     // every captured note as it was at the start
    std::map<int, std::set<int>> selectedPoints; // points mode: the selected point indices per note

    // Ends the transform: clears the mesh, the captured notes and both stacks; keeps the mode, the
    // box and the snap flags.
    void reset();

    int columns() const noexcept { return (int) xSlices.size() + 2; }
    int rows() const noexcept { return (int) ySlices.size() + 2; }
    int nodeIndex (int column, int row) const noexcept { return row * columns() + column; }
    Pos node (int column, int row) const;
    // Column and row boundaries as box fractions: 0 before the first, 1 after the last.
    double bx (int k) const noexcept;
    double by (int k) const noexcept;
    // The all-zero record outside the list.
    NodeHandles nodeHandles (int column, int row) const;

    double toU (double beat) const noexcept;
    double toV (double pitch) const noexcept;

    // Sets the box (at least 1/64 beat by 1 semitone, grown about its middle) and four uncurved
    // corner nodes on it, no slices.
    void setBox (double start, double end, double low, double high);

    MeshSnapshot snapshot() const;
    bool sameMesh (const MeshSnapshot&) const;
    // Takes the lists and the mode of a step; the grabbed node is forgotten.
    void restore (const MeshSnapshot&);
    // Pushes the current mesh onto the undo stack (dropping the oldest beyond 64) and clears redo.
    void pushUndo();
    // One step back (forward); false when the stack is empty.
    bool undoStep();
    bool redoStep();

    // The point at t on the edge from node (column, row) to the next column (horizontal) or row.
    Pos edgePoint (int column, int row, bool horizontal, double t) const;
    Pos warp (double u, double v) const;
    // Box coordinates that warp to (beat, pitch); u and v are written only when true.
    bool unwarp (double beat, double pitch, double& u, double& v) const;

    void addSlice (bool vertical, double position);
    void removeSlice (bool vertical, int index);
    // New slice lines with the same warped surface.
    void reslice (std::vector<double> newX, std::vector<double> newY);

    // The captured note carried through the mesh; `indexMap` gets source point index -> result
    // point index for every pitch point that survives.
    NoteData transformNote (const NoteData& source, std::map<int, int>& indexMap) const;

    bool anyCurved() const;
};

// Douglas-Peucker over (times, values): the kept samples (first, last, forced and those needed to
// stay within the tolerance), by the value's vertical distance to the chord unless told otherwise.
void douglasPeuckerKeepMask (const std::vector<double>& times, const std::vector<double>& values,
                             const std::vector<bool>& forced, double tolerance, std::vector<bool>& keep,
                             ChordDistance distance = ChordDistance::vertical);

} // namespace quillotone
