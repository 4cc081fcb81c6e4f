#pragma once

// What an automation lane sends: the lane's own menu (learn, controller, channel, colour, delete),
// the learn-target menu that names every target as one code, and MIDI learn, which binds the
// learning lane to the next controller, bend or pressure message the processor saw. Both menus are
// shown asynchronously; their handlers find the roll and the lane again by id. Message thread.
//
// Target codes: 0..127 a controller, -1 pitch bend, -2 channel pressure, -1000 - i host-parameter
// slot i; -99 only as a menu result that starts learning.

#include "model/CCAutomationLane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>

class PianoRollEditor;

namespace quillotone
{
inline constexpr int learnTargetCodeLearn = -99;

// The lane colour palette's names, in palette order.
const char* ccLanePaletteName (int index) noexcept;

// The target code of host-parameter slot i.
constexpr int parameterTargetCode (int slot) noexcept { return -1000 - slot; }
// The learn-target menu's result as a target code; none for a dismissed menu or an item without one.
std::optional<int> learnTargetCode (int result) noexcept;

// The lane menu of this lane; learning says whether it is the lane that waits for MIDI.
juce::PopupMenu buildCCLaneMenu (const CCAutomationLane& lane, bool learning);
// The learn-target menu; mappedName gives a slot's mapped parameter name (empty: not mapped), and
// is null without a processor.
juce::PopupMenu buildLearnTargetMenu (const std::function<juce::String (int slot)>& mappedName);

// Shows the lane menu at the screen point; nothing when the sequence has no such lane.
void showCCLaneMenu (PianoRollEditor& roll, int laneId, juce::Point<int> screenPosition);
// Shows the learn-target menu; a chosen target reaches onTarget as its code.
void showLearnTargetMenu (PianoRollEditor& roll, juce::Point<int> screenPosition, std::function<void (int code)> onTarget);

// The lane menu's choice for the lane.
void applyCCLaneMenuResult (PianoRollEditor& roll, int laneId, int result);
// "Change CC Number...": the lane takes the code (-99 starts learning it instead).
void applyLaneTarget (PianoRollEditor& roll, int laneId, int code);
// The "+" button's choice: a lane for the target (an existing one for a parameter slot), shown in
// the panel; -99 adds a lane that learns. Returns the lane's id.
int addCCLaneForTarget (PianoRollEditor& roll, int code);
// Deletes the lane (publishing only when one went) and lets go of it in the panel and in learn.
void deleteCCLane (PianoRollEditor& roll, int laneId);

// Learn: the lane waits for the next message counted after now; cancelling leaves the lane as it is.
void beginCcLearn (PianoRollEditor& roll, int laneId);
void cancelCcLearn (PianoRollEditor& roll);
// The tick's capture: when the counter moved since learn began, the learning lane takes the code and
// channel read with it and learn ends. True when learn ended now.
bool captureCcLearn (PianoRollEditor& roll, std::uint32_t counter, int code, int channel);
} // namespace quillotone
