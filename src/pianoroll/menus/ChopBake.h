#pragma once

#include "model/NoteSequence.h"

#include <set>

namespace quillotone::menus
{
    // The sampled curves of freshly baked chop slices thinned: the pitch lane kept within 0.02
    // semitone (13 points or more), the expression lanes within 0.01 (17 or more). The chop
    // dialog's Bake and the note menu's Bake Chop both use it, so one chop bakes the same either way.
    void thinBakedSlices (NoteSequence&, const std::set<int>& ids);
} // namespace quillotone::menus
