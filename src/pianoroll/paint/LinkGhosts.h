#pragma once

#include "model/NoteData.h"
#include "pianoroll/paint/RollFrame.h"
#include "processor/instances/InstanceRegistry.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

class QuillotoneAudioProcessor;

// The other instances' notes drawn behind this roll's own (in each instance's colour, only those
// whose eye is open in the Link panel), this instance's saved own notes as "Original" while it
// edits another instance, and the card that follows the pointer during a merge drag from the
// panel. Every paint collects the ghosts anew from copies the registry hands out. Message thread.
namespace quillotone::linkghosts
{
    // One instance's ghosts: its notes as the registry shared them (an immutable copy, read after
    // the registry's mutex is released), drawn in its colour.
    struct GhostGroup
    {
        InstanceRegistry::Key key = 0; // 0 for this instance's own "Original" notes
        juce::String name;
        std::uint32_t colour = 0;
        std::shared_ptr<const std::vector<NoteData>> notes;
    };

    // The ghosts one paint draws: the visible other instances' notes, then this instance's saved
    // own notes (name "Original", key 0, a desaturated copy of its colour) while it edits another
    // instance and its own eye is open. Refreshes the roll's hidden set first.
    std::vector<GhostGroup> collectGhosts (RollPanels::LinkPanelState&, QuillotoneAudioProcessor*);

    // Paints ghosts with the roll's mapping, clipped to the note area.
    void paintGhosts (juce::Graphics&, const RollView&, float curveThickness, const std::vector<GhostGroup>&);

    // Whether this frame may draw ghosts (another instance is registered, or this one edits
    // another): cheap, for the notes layer that must not cover them.
    bool mayDrawGhosts (const RollFrame&);

    // The paint passes.
    void drawLinkedGhostNotes (juce::Graphics&, const RollFrame&, HitZones&);
    void drawLinkDragPreview (juce::Graphics&, const RollFrame&, HitZones&);

    // The drag card's rectangle for a pointer position.
    juce::Rectangle<float> dragCardBounds (juce::Point<float> pointer) noexcept;
} // namespace quillotone::linkghosts
