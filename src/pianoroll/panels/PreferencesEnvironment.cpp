#include "pianoroll/panels/PreferencesEnvironment.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/panels/DesignPanelRoll.h"
#include "pianoroll/panels/PreferencesRows.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "settings/ThemeColours.h"
#include "ui/WindowTools.h"
#include "processor/ProcessorIdentity.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "services/GamepadManager.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace quillotone
{
    void openShortcutList (RollPanels& panels, bool editKeys)
    {
        if (auto* overlay = panels.shortcuts)
        {
            overlay->open = overlay->panelFlagSeen = true;
            overlay->editMode = editKeys;
            overlay->captureArmed = false;
            overlay->captureToolId = -1;
            overlay->search = {};
            overlay->status = {};
            overlay->scroll = 0.0f;
        }
        panels.shortcutsOpen = true;
        panels.shortcutEditorOpen = editKeys;
    }

    help::Environment helpEnvironment (RollContext& ctx)
    {
        help::Environment env {AppSettings::instance()};
        env.darkTheme = argbBrightness (ThemeRegistry::instance().getCurrent().background) < 0.5f;
        env.openAddress = ctx.hooks.openAddress;
        auto* panels = &ctx.panels;
        env.openShortcuts = [panels] { openShortcutList (*panels, false); };
        auto* component = &ctx.component;
        env.choosePresetTheme = [component] (int index)
        {
            if (auto* roll = dynamic_cast<PianoRollEditor*> (component))
            {
                auto design = designpanel::environmentFor (*roll);
                designpanel::choosePresetTheme (design, index);
            }
            else
                ThemeRegistry::instance().setCurrent (index);
        };
        auto* c = &ctx;
        env.chooseScale = [c] (int percent)
        {
            auto prefsEnv = preferencesEnvironment (*c);
            prefs::chooseUiScale (prefsEnv, percent);
        };
        env.switchRenderer = [component] (bool software) { switchRenderingEngine (*component, software); };
        return env;
    }

    prefs::Environment preferencesEnvironment (RollContext& ctx)
    {
        prefs::Environment env {AppSettings::instance()};
        env.processor = ctx.processor;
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
        env.viewBeforeBarOneOff = [view] { view->scrollX = std::max (view->scrollX, 0.0f); };
        env.headerScopeToggled = [component] {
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
        env.openShortcuts = [panels] (bool editKeys) { openShortcutList (*panels, editKeys); };
        env.toggleFullscreen = ctx.hooks.onToggleFullscreen;
        env.bitwigClap = ctx.processor != nullptr && ctx.processor->wrapperType == juce::AudioProcessor::wrapperType_Undefined
                         && isHostBitwig();
        if (auto* roll = dynamic_cast<PianoRollEditor*> (component); roll != nullptr && roll->onNoteExpressions)
            env.noteExpressionsSwitched = roll->onNoteExpressions;
        env.isFullscreen = ctx.hooks.isFullscreenQuery;
        env.isSizeLocked = ctx.hooks.isSizeLocked;
        env.scaleChanged = [component] (int) { component->resized(); };
        env.openAddress = ctx.hooks.openAddress;
        env.revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };
        return env;
    }
} // namespace quillotone
