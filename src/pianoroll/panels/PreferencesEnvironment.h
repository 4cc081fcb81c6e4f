#pragma once

#include "pianoroll/core/RollContext.h"
#include "pianoroll/panels/HelpOverlay.h"
#include "pianoroll/panels/PreferencesPanel.h"

namespace quillotone
{
    // The preferences panel's environment over the roll: its settings, processor and window, and
    // the roll's reactions to the rows that change how it lays itself out or scrolls.
    prefs::Environment preferencesEnvironment (RollContext& ctx);
    // The Help overlay's: the browser hook, the shortcut list, the theme switch, the interface
    // scale (as the preferences change it) and the renderer switch of the roll's window.
    help::Environment helpEnvironment (RollContext& ctx);
    // The shortcut list opened on its reference face (or its key editor), search and scroll cleared.
    void openShortcutList (RollPanels& panels, bool editKeys);
} // namespace quillotone
