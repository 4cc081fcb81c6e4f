#pragma once

#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace quillotone
{
    class HitZones;

    // Where the loop pass draws its flags: the x of each flag drawn, none for a flag not drawn
    // (the start flag only while the loop is on, the ghost flag only in state none, the end flag
    // within the grid otherwise). The painter and the pointer's hover read the same places.
    struct LoopFlagSpots
    {
        std::optional<float> start, end, ghost;
    };
    LoopFlagSpots loopFlagSpots (const RollView&, const RollState&, const NoteSequence::NoteList&);
    // The same from the notes' latest end kept with the roll's copy of them.
    LoopFlagSpots loopFlagSpots (const RollView&, const RollState&, const RollModel&);

    enum class LoopFlag
    {
        none,
        start,
        end,
        ghost
    };
    // The flag whose triangle, hanging 14 px from the grid top, holds p with 2 px to spare around it;
    // where two overlap the end flag wins (its release is the one that toggles looping).
    LoopFlag loopFlagAt (const LoopFlagSpots&, float gridTop, juce::Point<float> p) noexcept;

    // A loop flag hanging from the grid top T at x: a 13 x 14 px triangle pointing right or left,
    // with its shadow and lit edges, at alpha a.
    void drawLoopFlag (juce::Graphics&, float gridTop, float x, bool pointsRight, float a, bool highlighted, juce::Colour fill,
                       juce::Colour outline, float outlineWidth);

    // The loop's pass: the shading outside a loop that is on, its start and end flags (ghosted while
    // switched off, "HOST" while the host's loop is in charge), the ghost flag without markers, and
    // amber flags at a time selection that would make a new loop.
    void drawLoopMarker (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
