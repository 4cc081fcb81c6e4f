#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/expression/ExpressionPanel.h"

// Where the expression panel's strip controls sit, shared by the paint (which records them) and the
// tests. Message thread.
namespace quillotone::expression
{
    // The label of an automation lane's tab: its name, or "Pitch Bend" (controller -1), "Aftertouch"
    // (-2), else the controller's name.
    juce::String automationTabLabel (const CCAutomationLane&);

    // The strip's top: the note area's bottom.
    float stripTop (const RollView&);

    // Lays the strip out into the panel's rectangles (emptied first), scrolls the selected tab into
    // view once per lane change and keeps the scroll in range. The ruler and lane rectangles are set
    // while the panel is open or still sliding.
    void layoutStrip (const RollView&, const RollState&, ExpressionPanelState&, const NoteSequence::CCLaneList&, float uiScale);

    // The key the tab row was last scrolled for: the lane, or 100000 + the lane id for lane 4.
    int laneKey (const ExpressionPanelState&) noexcept;

    // Whether the panel paints as open (open, or its slide still above 0.001).
    bool shown (const RollView&, const RollState&) noexcept;
} // namespace quillotone::expression
