#pragma once

#include "model/NoteData.h"

#include <optional>
#include <vector>

namespace quillotone
{

// A key found in a pattern's notes: its root pitch class, 0 for major or 1 for natural minor
// (indexes of the scale table), and whether its notes are best spelled with flats.
struct GuessedKey
{
    int root = 0;
    int scaleIndex = 0;
    bool useFlats = false;
};

// Guesses the key of the notes by correlating their length-weighted pitch-class histogram with the
// Krumhansl-Kessler major and minor profiles at every root; only notes that are not ghosted and have
// a positive length count, and none of those means no guess. A score must beat the best so far by
// more than 1e-12 to replace it, so ties keep the lower root and, at one root, major. Pure; any thread.
std::optional<GuessedKey> guessKeyFromNotes (const std::vector<NoteData>& notes);

} // namespace quillotone
