#pragma once

#include "pianoroll/core/RollTick.h"

// Steps of the roll's 33 ms loop that reach other features (stamp, tuning, links, scan layers,
// Perform capture) or the processor's flags; the loop's table in RollTick.cpp lists them in order.
namespace quillotone::tick
{

bool timedLayersGhostAndStates (RollContext&, const TickInputs&, TickActions&);
bool stampTool (RollContext&, const TickInputs&, TickActions&);
bool microtuningPoll (RollContext&, const TickInputs&, TickActions&);
bool scanTempoDebounce (RollContext&, const TickInputs&, TickActions&);
bool timedNoteOperations (RollContext&, const TickInputs&, TickActions&);
bool noteDragFlag (RollContext&, const TickInputs&, TickActions&);
bool toolDialogTargets (RollContext&, const TickInputs&, TickActions&);
bool linkedCopies (RollContext&, const TickInputs&, TickActions&);
bool linkedInstanceRefresh (RollContext&, const TickInputs&, TickActions&);
// The Link panel's refusal line fades out over 40 ticks.
bool linkWarningFade (RollContext&, const TickInputs&, TickActions&);
bool chordAudition (RollContext&, const TickInputs&, TickActions&);
// False (the tick ends) while a capture runs.
bool performCapture (RollContext&, const TickInputs&, TickActions&);
bool scanProgress (RollContext&, const TickInputs&, TickActions&);
bool busyScanLayers (RollContext&, const TickInputs&, TickActions&);

} // namespace quillotone::tick

namespace quillotone
{

// "m:ss" of the rounded seconds.
juce::String formatMinutesSeconds (double seconds);

// With the Stamp tool and exactly one selected note (that still exists), that note's id; else -1.
int chordStampRootNoteId (const RollContext&);

// Sets the roll's drag mode; the processor's note-drag flag follows it (on for modes 3 and 4).
void setDragMode (RollContext&, int mode);

// Asks for the held ghost to be cleared 450 ms from now.
void scheduleGhostClear (RollState&, std::uint32_t nowMs) noexcept;

} // namespace quillotone
