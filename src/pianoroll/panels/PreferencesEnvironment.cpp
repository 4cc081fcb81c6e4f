/*
 * Hands the preferences panel the settings, processor and window hooks of one roll, and sets
 * callbacks that act on its component, panels and view. The callbacks hold plain pointers taken
 * from the context, so those three objects must outlive the environment. Building it changes
 * nothing in the roll; the effects come when the panel calls back.
 */
#include "pianoroll/panels/PreferencesEnvironment.h"

#include "pianoroll/settings/ShortcutOverlay.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "services/GamepadManager.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace quillotone
{
    prefs::Environment preferencesEnvironment (RollContext& ctx)
    {
        prefs::Environment env {AppSettings::instance()};
        env.processor = ctx.processor;
        // Without a processor this is false, the same as in the standalone program.
        env.plugin = ctx.processor != nullptr && ctx.processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone;
        env.roll = &ctx.component;
        auto* component = &ctx.component;
        auto* panels = &ctx.panels;
        auto* view = &ctx.view;
        env.navBarChanged = [component, panels] {
            panels->navRowEnabled = AppSettings::instance().getNavBarVisible();
            component->resized();
        };
        env.timelineLengthReset = [view] { view->canvasHighWater = 64; };
        // A scroll left of the start is brought back to 0: -3 becomes 0, while 5 stays 5.
        env.viewBeforeBarOneOff = [view] { view->scrollX = std::max (view->scrollX, 0.0f); };
        env.headerScopeToggled = [component] {
            // A roll with no parent has no editor to lay out again.
            if (auto* editor = component->getParentComponent())
            {
                editor->resized();
                editor->repaint();
            }
        };
        env.gamepadSwitched = [] (bool on) {
            auto& pad = GamepadManager::getInstance();
            if (on)
                pad.start();
            else
                pad.stop();
        };
        env.openShortcuts = [panels] (bool editKeys) {
            // Without a shortcut overlay this reset is skipped, but the two panel flags below are
            // still set.
            if (auto* overlay = panels->shortcuts)
            {
                overlay->open = overlay->panelFlagSeen = true;
                overlay->editMode = editKeys;
                overlay->captureArmed = false;
                overlay->captureToolId = -1;
                overlay->search = {};
                overlay->status = {};
                overlay->scroll = 0.0f;
            }
            panels->helpOverlayOpen = true;
            panels->shortcutEditorOpen = editKeys;
        };
        env.toggleFullscreen = ctx.hooks.onToggleFullscreen;
        env.isFullscreen = ctx.hooks.isFullscreenQuery;
        env.isSizeLocked = ctx.hooks.isSizeLocked;
        env.scaleChanged = [component] (int) { component->resized(); };
        env.openAddress = [] (const juce::String& address) { juce::URL (address).launchInDefaultBrowser(); };
        env.revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };
        return env;
    }
} // namespace quillotone
