#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/NotesDamage.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillotone
{

struct RollFrame;
struct LfoTopEdgeCache;

// The notes layer painted in its drawing order as a run of steps: the base lines, the shared-bend
// deviations, each unselected body, each selected body, each note's join and duplicate marks, the
// equation preview, each soloed note, each note's pitch-point markers, the end handles, the drag
// ghosts and each chop curve. A run may stop between two steps and go on in a later frame into the
// same image, so a layer too costly for one frame is painted whole over several, each note once.
// Painted to its end in one call it is the layer's whole paint.
class LayerPaintRun
{
public:
    // Everything through the clip of `g`, at once, recording the zones.
    void paintAll (juce::Graphics& g, const RollFrame&, HitZones& zones);

    // Goes on painting into `image` (device pixels; the layer is painted under a scale of `scale`)
    // until the run is done or the high-resolution clock reaches `deadlineMs`, at least one step a
    // call. The first call clears the image. Every call must show the same notes and view into
    // the same image; notes copied elsewhere since start the run again. True once it is done.
    bool paintSome (juce::Image& image, float scale, const RollFrame&, double deadlineMs);
    // What a paint writes besides pixels and zones, sent here instead of the frame's note pass (a
    // column painted on another thread keeps its own, merged afterwards).
    struct Outputs
    {
        LfoTopEdgeCache* lfoTopEdges = nullptr;
        bool* selectedLfoDrawnWhilePlaying = nullptr;
    };
    void sendOutputsTo (const Outputs& o) noexcept
    {
        outputs = o;
        outputsRedirected = true;
    }

    // Each note's paint box by index in the local notes, measured before the run for the view it
    // paints (empty: measured here when needed); only read, so runs side by side may share them.
    void useBoxes (const std::vector<juce::Rectangle<int>>* measured) noexcept { sharedBoxes = measured; }

    bool finished() const noexcept { return stage == Stage::finished; }
    // The zones a split run recorded, as the whole paint records them.
    const HitZones& zones() const noexcept { return recorded; }
    int stepsPainted() const noexcept { return steps; }
    int restarts() const noexcept { return restarted; }

private:
    enum class Stage
    {
        gather,
        baseLines,
        sharedBend,
        unselected,
        selected,
        joinMarks,
        duplicateMarks,
        layerEnd,
        equationPreview,
        soloed,
        bodyZones,
        points,
        endHandles,
        dragGhosts,
        chopCurves,
        finished
    };

    // `target` is the image of a split run (null: painting through `g` to the end in one call).
    void run (juce::Graphics& g, const RollFrame&, HitZones& zones, double deadlineMs, juce::Image* target, float scale);

    Stage stage = Stage::gather;
    std::size_t next = 0; // the note the current stage goes on from
    VisibleNotes visible;
    std::vector<std::uint32_t> pointNotes, chopNotes; // the notes the markers and chop stages visit
    const void* notesAt = nullptr; // the local notes the run began with
    std::size_t noteCount = 0;
    // A split run cannot keep a transparency layer open between frames: the faded notes under the
    // soloed ones gather in this image instead, then blend into the target as the layer would.
    juce::Image soloLayer;
    Outputs outputs;
    bool outputsRedirected = false;
    const std::vector<juce::Rectangle<int>>* sharedBoxes = nullptr;
    HitZones recorded;
    int steps = 0;
    int restarted = 0;
};

// Cuts the clip to the note area (and, in reveal mode while playing, to what is revealed).
void clipToNotes (juce::Graphics&, const RollFrame&);

} // namespace quillotone
