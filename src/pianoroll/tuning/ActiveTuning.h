#pragma once

#include "pianoroll/core/MtsClient.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/tuning/KeyTuning.h"
#include "transforms/Tunings.h"

#include <vector>

// The roll's one tuning in force: what the Tuning Snap selection loads (a catalogue entry, a user
// library entry, or a snapshot of the MTS-ESP master's 128 keys), how the key column reads it, and
// the old-tuning hint: GUI-free functions the roll's members call. Message thread.
namespace quillotone
{
// The master's tuning as a key-table record: "MTS-ESP", or "MTS-ESP: <name>" when the client names
// a scale ("12-TET" is the client's word for no name). The table holds k + retuning (k) for the 128
// keys while a master is connected, else it is empty.
TuningPreset captureMtsTuning (const MtsClient&);

// Step 1 and the master's capture: copies the selected entry into activeTuning (catalogue first,
// then the library), or captures the master for externalTuningId and stores its fingerprint. A
// selection beyond both lists clears hasActiveTuning and leaves the record as it was.
void loadTuningSelection (RollState&, const std::vector<TuningPreset>& catalogue, const std::vector<TuningPreset>& library,
                          const MtsClient*);

// What the key column shows for the tuning in force: interval labels (degree names or cents) and
// the twelve-degree key bends, counting from the key root when the root follows the scale key.
KeyTuning keyTuningFor (const RollState&);

// The pitch class the twelve-tone audition bend counts degrees from: the key's own class, except
// for a key-relative tuning, whose degrees count from the scale key when the root follows it, else
// from the bass sounding at the current beat (bassPitchClass, -1 when nothing sounds). A tuning
// that is not key-relative counts from C inside the tuning's own cents.
int twelveToneAuditionRoot (const RollState&, int bassPitchClass, int noteNumber) noexcept;

// The 14-bit wheel (0..16383) that makes key n sound in the tuning in force on the twelve-tone
// grid, its degrees counted from root; the key-relative root itself sounds at the reference
// offset. 8192 while the snap is off or no tuning is loaded.
int twelveToneAuditionBend (const RollState&, int root, int noteNumber, double unitsPerSemitone) noexcept;

// The roll follows the master with snap on: it then never shows the old-tuning hint.
bool followsMtsMaster (const RollState&) noexcept;

// "N notes follow the old tuning - open Tuning Snap to update" (singular for one note).
juce::String oldTuningHintText (int count);
constexpr int oldTuningHintMs = 3500;
} // namespace quillotone
