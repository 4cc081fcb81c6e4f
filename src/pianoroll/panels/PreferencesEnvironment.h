#pragma once

#include "pianoroll/core/RollContext.h"
#include "pianoroll/panels/PreferencesPanel.h"

namespace quillotone
{
    // The preferences panel's environment over the roll: its settings, processor and window, and
    // the roll's reactions to the rows that change how it lays itself out or scrolls.
    prefs::Environment preferencesEnvironment (RollContext& ctx);
} // namespace quillotone
