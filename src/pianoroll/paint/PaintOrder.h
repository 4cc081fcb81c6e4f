#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{

using PaintPassFn = void (*) (juce::Graphics&, const RollFrame&, HitZones&);
using PaintCondition = bool (*) (const RollFrame&);

// When a row's mark is made: after the pass when it ran, every frame whether or not it ran, or never.
enum class PassMark
{
    whenRun,
    always,
    none,
};

// One row of the roll's paint order. A row without a pass draws nothing yet (its feature fills it);
// `whenSkipped` clears what a closed panel left in its rectangles, so no click lands on it.
struct PaintPassRow
{
    const char* label;
    PaintCondition runsWhen; // null: every frame
    PassMark mark;
    PaintPassFn draw;        // null: nothing drawn yet
    int section;             // PaintTimings::Section, -1 untimed
    void (*whenSkipped) (const RollFrame&) = nullptr;
};

// The passes in stacking order: later rows paint over earlier ones.
const std::vector<PaintPassRow>& getPaintOrder();

// Runs every row in order, marking the probe and timing the sections.
void runPaintOrder (juce::Graphics&, const RollFrame&, HitZones&, PaintProbe&);

} // namespace quillotone
