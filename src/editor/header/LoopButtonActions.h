#pragma once

#include <juce_core/juce_core.h>

namespace quillotone
{
struct SketchSettings;

// The sketch's loop as the loop button sees it: "loopWrapStart", "loopEndBeat", "loopEndManual"
// (the loop has a range) and "loopMarkerGhosted" (the loop is off).
struct LoopValues
{
    double wrapStart = 0.0, endBeat = -1.0;
    bool endManual = false, ghosted = true;
    bool isOn() const noexcept { return !ghosted; }
};

LoopValues readLoopValues (const SketchSettings&);
void writeLoopValues (SketchSettings&, const LoopValues&);
} // namespace quillotone
