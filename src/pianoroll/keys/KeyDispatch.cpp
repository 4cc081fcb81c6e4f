#include "pianoroll/keys/KeyDispatch.h"

#include "pianoroll/chords/AuditionKey.h"
#include "pianoroll/core/ToolNumbers.h"

#include "pianoroll/freetransform/FreeTransformOps.h"
#include "pianoroll/keys/CurveLaneKeys.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "pianoroll/keys/LaneClipboard.h"
#include "pianoroll/keys/RollFocus.h"
#include "pianoroll/keys/SpaceTransport.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "pianoroll/keys/RollCommands.h"
#include "pianoroll/keys/TextKeys.h"
#include "pianoroll/menus/SetPitchPanel.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/panels/DesignPress.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

namespace quillotone
{
namespace
{
    using MK = juce::ModifierKeys;

    enum Binding
    {
        pencil = 0,
        point = 1,
        perform = 2,
        select = 3,
        cut = 4,
        brush = 5,
        stamp = 6,
        join = 7,
        lfo = 8,
        quickRamp = 9,
        strum = 10,
        chop = 11,
        unison = 12,
        tune = 13,
        zoomToFitKey = 14,
        cycleFollow = 15,
        visualizer = 16,
        revealMode = 17,
        scanLayerAB = 18,
        help = 19,
        holdErase = 21,
        equation = 22,
        repeatTimingAdjust = 23
    };

    int keyMods (const juce::KeyPress& k)
    {
        return k.getModifiers().getRawFlags() & (MK::shiftModifier | MK::ctrlModifier | MK::altModifier | MK::commandModifier);
    }

    // Exactly this character with exactly these modifiers (letters compare case-insensitively).
    bool isCombo (const juce::KeyPress& k, juce::juce_wchar c, int mods)
    {
        if (keyMods (k) != mods)
            return false;
        const auto lower = juce::CharacterFunctions::toLowerCase (c);
        const int code = k.getKeyCode();
        return (code > 0 && code < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == lower)
               || juce::CharacterFunctions::toLowerCase (bindingCharacter (k)) == lower;
    }

    bool isCode (const juce::KeyPress& k, int code) { return k.getKeyCode() == code; }

    struct Dispatch
    {
        KeyTarget& t;
        ToolCatalog& catalog;
        const juce::KeyPress& key;

        bool ctrl() const { return key.getModifiers().isCtrlDown(); }
        bool shift() const { return key.getModifiers().isShiftDown(); }
        bool alt() const { return key.getModifiers().isAltDown(); }
        RollState& state() const { return t.roll.state; }
        RollPanels& panels() const { return t.roll.panels; }
        bool selection() const { return t.hasNoteSelection(); }

        bool matches (int id) const
        {
            return catalog.matchesKey (id, { bindingCharacter (key), ctrl() });
        }

        // Ctrl plus the binding's primary key, compared exactly.
        bool matchesCtrlVariant (int id) const
        {
            if (!catalog.hasTool (id) || !catalog.enabled)
                return false;
            const int c = catalog.getTool (id).key;
            return c != 0 && isCombo (key, (juce::juce_wchar) c, MK::ctrlModifier);
        }

        void command (const juce::String& name) { runRollCommand (t, name); }

        void switchTool (int mode)
        {
            if (mode == 0 && state().currentTool != 0)
                t.keys.previousTool = state().currentTool;
            state().currentTool = mode;
            if (t.roll.hooks.showToolCursor)
                t.roll.hooks.showToolCursor();
            t.mouse.hint = {};
            t.roll.repaint();
        }

        bool escapeCascade();
        bool tables();
    };

    bool Dispatch::escapeCascade()
    {
        const bool esc = isCode (key, juce::KeyPress::escapeKey);
        const bool enter = isCode (key, juce::KeyPress::returnKey);
        auto& p = panels();
        if (esc && p.exportModalOpen)
            return (p.exportModalOpen = false, t.roll.repaint(), true);
        // The theme name entry takes every key while it is active.
        if (t.keys.nameEntry.kind == NameEntry::theme)
            return handleNameEntryKey (t, key);
        if (!esc && !enter)
            return false;
        if (esc && p.designModalOpen)
        {
            if (t.roll.hooks.closeEyedropper)
                t.roll.hooks.closeEyedropper();
            return (designpanel::closeFromEscape (p), t.roll.repaint(), true);
        }
        if (esc && p.preferencesOpen)
            return (p.preferencesOpen = false, p.resetPreferencesPanelState(), t.roll.repaint(), true);
        if (esc && p.cameraSettingsOpen)
            return (p.cameraSettingsOpen = false, t.roll.repaint(), true);
        if (esc && p.midiSettingsOpen)
            return (p.midiSettingsOpen = false, t.roll.repaint(), true);
        if (esc && p.setPitchOpen)
        {
            if (p.setPitch != nullptr && p.setPitch->roll != nullptr)
                p.setPitch->roll->closeSetPitchPanel();
            else
                p.setPitchOpen = false;
            return (t.roll.repaint(), true);
        }
        if (esc && t.roll.hooks.closeEquationDialog && t.roll.hooks.closeEquationDialog())
            return true;
        if (esc && t.keys.escapeToolWindow && t.keys.escapeToolWindow())
            return true;
        // The Stamp tool's chord on a root note: Enter puts it down, Escape dismisses it.
        if (state().currentTool == 5 && state().stampRootNote >= 0 && t.roll.hooks.stamp.rootKey
            && t.roll.hooks.stamp.rootKey (esc))
            return true;
        // Escape leaves the editor's full screen before it reaches the panic below.
        if (esc && t.roll.hooks.isFullscreenQuery && t.roll.hooks.onToggleFullscreen && t.roll.hooks.isFullscreenQuery())
            return (t.roll.hooks.onToggleFullscreen(), true);
        if (esc && t.roll.processor != nullptr)
        {
            // Panic: the audio side ends its preview notes; keyboard notes are not preview notes,
            // so they are released here with their note-offs before their map is emptied.
            t.roll.processor->requestPanic();
            if (t.roll.hooks.stamp.panic)
                t.roll.hooks.stamp.panic();
            releaseKeyboardNotes (t);
            state().previewNote = -1;
            t.roll.repaint();
            return true;
        }
        return false;
    }

    bool Dispatch::tables()
    {
        // Ctrl+S
        if (isCombo (key, 's', MK::ctrlModifier))
        {
            if (t.keys.saveAction)
                t.keys.saveAction();
            else
                panels().exportModalOpen = true;
            return true;
        }
        // Undo and redo (they wait while a dialog previews on the notes: Cancel is its undo).
        const bool undoKey = isCombo (key, 'z', MK::ctrlModifier) || isCombo (key, 'z', MK::ctrlModifier | MK::shiftModifier)
                             || isCombo (key, 'y', MK::ctrlModifier);
        if (undoKey && t.keys.undoInToolWindow && t.keys.undoInToolWindow (!isCombo (key, 'z', MK::ctrlModifier)))
            return true;
        if (undoKey && t.keys.previewDialogOpen && t.keys.previewDialogOpen())
        {
            t.roll.hooks.statusMessage (undoPausedText, 4000);
            return true;
        }
        if (isCombo (key, 'z', MK::ctrlModifier))
            return undoOrRedo (t, false), true;
        if (isCombo (key, 'z', MK::ctrlModifier | MK::shiftModifier) || isCombo (key, 'y', MK::ctrlModifier))
            return undoOrRedo (t, true), true;
        if (isCombo (key, 'a', MK::ctrlModifier))
            return selectAllNotes (t), true;
        if (matches (quickRamp))
            return (selection() ? command ("Repeat Ramp") : void()), true;
        if (matchesCtrlVariant (quickRamp))
            return command ("Ramp"), true; // with nothing selected it says so
        if (isCombo (key, 'g', MK::shiftModifier))
            return command ("Groove"), true;
        if (isCombo (key, 'q', MK::shiftModifier))
            return (selection() ? command ("Quantize") : void()), true;
        if (isCombo (key, 'q', 0))
            return (selection() ? command ("Repeat Quantize") : void()), true;
        if (isCombo (key, 'q', MK::ctrlModifier))
            return command ("Simplify"), true;
        if (key.getTextCharacter() == 'n' && !ctrl())
            return moveCurveStartsIntoNoteNumbers (t), true;
        if (matches (strum))
            return (selection() ? command ("Repeat Strum") : void()), true;
        if (matchesCtrlVariant (strum))
            return (selection() ? command ("Strum") : void()), true;
        if (matches (chop))
            return (selection() ? command ("Repeat Chop") : void()), true;
        if (matchesCtrlVariant (chop))
            return (selection() ? command ("Chop") : void()), true;
        if (matches (repeatTimingAdjust))
            return command ("Repeat Timing Adjust"), true;
        if (matches (equation))
            return command ("Equation"), true;
        // The key is the quick apply: the dialog to the front, else the last unison again (the
        // dialog opens when there is none yet).
        if (matches (unison))
            return (selection() ? command ("Repeat Unison") : void()), true;
        if (matches (tune) || matchesCtrlVariant (tune))
        {
            if (selection() || t.hasPointSelection())
                command (matches (tune) && selection() ? "Repeat Tune" : "Tune");
            return true;
        }
        if (matches (join) && state().currentTool == 1 && t.mouse.selectedPoints.size() > 1)
            return command ("Join Points"), true;
        if (isCombo (key, 'c', MK::ctrlModifier))
            return (laneCopy (t) ? void() : copyNotes (t)), true;
        if (isCombo (key, 'x', MK::ctrlModifier))
            return cutNotes (t), true;
        if (isCombo (key, 'v', MK::ctrlModifier) && lanePaste (t))
            return true;
        if (isCombo (key, 'v', MK::ctrlModifier | MK::shiftModifier))
            return pasteNotes (t, true), true;
        if (isCombo (key, 'v', MK::ctrlModifier))
            return pasteNotes (t, false), true;
        if (isCombo (key, 'd', MK::ctrlModifier) || isCombo (key, 'a', MK::ctrlModifier | MK::shiftModifier))
            return deselectAllNotes (t), true;
        if (isCombo (key, 'b', MK::ctrlModifier | MK::shiftModifier))
            return duplicateSelection (t, true), true;
        if (isCombo (key, 'b', MK::ctrlModifier))
            return duplicateSelection (t, false), true;
        if (isCombo (key, 'p', MK::shiftModifier))
        {
            state().pointsHidden = !state().pointsHidden;
            t.mouse.hint = state().pointsHidden ? "Pitch points hidden  |  Shift+P to show"
                                                    : "Pitch points shown  |  Shift+P to hide";
            t.roll.repaint();
            return true;
        }
        for (int id : { pencil, point, perform, select, cut, brush, stamp })
            if (matches (id))
                return switchTool (toolModeForBinding (id)), true;
        if (state().currentTool == 6 && !ctrl() && (key.getTextCharacter() == 'w' || key.getTextCharacter() == 'W'))
        {
            t.keys.performWheelTarget = (t.keys.performWheelTarget + 1) % 4;
            t.keys.performWheelValue = 0.0;
            return true;
        }
        // Scan Layer A/B swaps two compared scan layers; with fewer there is nothing to take.
        if (matches (help))
        {
            auto& o = t.keys.overlay;
            o.open = !o.open;
            o.search = {};
            o.scroll = 0.0f;
            o.panelFlagSeen = t.roll.panels.shortcutsOpen = o.open;
            t.roll.repaint();
            return true;
        }
        if (matches (cycleFollow))
        {
            if (state().followPlayhead == 0)
                state().followPlayhead = 1;
            else
            {
                state().followPlayhead = 0;
                state().followedNoteId = -1;
            }
            t.roll.repaint();
            return true;
        }
        if (matches (zoomToFitKey))
            return zoomToFit (t), true;

        const bool space = isCode (key, juce::KeyPress::spaceKey);
        if (!space)
        {
            if (isCode (key, juce::KeyPress::deleteKey) || isCode (key, juce::KeyPress::backspaceKey))
                return (laneDelete (t) ? void() : deleteSelection (t)), true;
            if (!alt() && (isCode (key, juce::KeyPress::leftKey) || isCode (key, juce::KeyPress::rightKey)))
                return leftRightKey (t, isCode (key, juce::KeyPress::leftKey), key.getModifiers()), true;
            if (isCode (key, juce::KeyPress::upKey) || isCode (key, juce::KeyPress::downKey))
                return upDownKey (t, isCode (key, juce::KeyPress::upKey), key.getModifiers()), true;
            if (matchesCtrlVariant (join))
                return command ("Join Settings"), true;
            if (matches (join))
                return (state().selection.noteIds.size() > 1 ? command ("Join") : void()), true;
            if (matchesCtrlVariant (lfo))
                return command ("LFO"), true;
            if (matches (lfo))
                return command ("Repeat LFO"), true;
            if (matches (visualizer))
                return command (shift() ? "Close Visualizers" : "Visualizer"), true;
            if (matches (revealMode))
                return (state().revealMode = !state().revealMode, t.roll.repaint(), true);
            if (isCombo (key, 'r', MK::ctrlModifier | MK::shiftModifier))
            {
                t.keys.runner = !t.keys.runner;
                t.keys.runnerValue = 0;
                return true;
            }
            return false;
        }

        // Space in the Stamp tool: a press within 200 ms of the last one, or while a hold sounds, is
        // taken and does nothing; otherwise it arms or ends the follow audition, then plays or stops.
        if (state().currentTool == 5 && t.roll.processor != nullptr && t.keys.stampSpaceDown && !t.keys.stampSpaceDown())
            return true;
        return spaceKey (t);
    }
} // namespace

juce::juce_wchar bindingCharacter (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    const int code = key.getKeyCode();
    if (c < 0x20 && code > 0 && code < 128 && juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) code))
        return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);
    return c;
}

int toolModeForBinding (int bindingId)
{
    return tools::toolModeForCatalogId (bindingId);
}

bool handleAuditionKeyCapture (KeyTarget& t, const ToolCatalog& catalog, const juce::KeyPress& key)
{
    auto& s = t.roll.state;
    if (!s.auditionKeyCaptureOn)
        return false;
    if (!(s.auditionKeyButtonRect.getWidth() > 0.0f && s.auditionKeyButtonRect.getHeight() > 0.0f))
    {
        s.auditionKeyCaptureOn = false; // the button went away: the key goes on as usual
        return false;
    }
    auto& settings = AppSettings::instance();
    const auto current = stampAuditionKeyFrom (settings.stampAuditionKey);
    const int note = computerKeyToNote (settings.keyboardLayout, t.keys.keyboard.octave, key.getKeyCode());
    const auto choice = chooseAuditionKey (key, current, auditionKeyShadows (catalog, key, t.keys.keyboardMidiOn, note));
    using Outcome = AuditionKeyChoice::Outcome;
    if (choice.outcome != Outcome::refused)
        s.auditionKeyCaptureOn = false;
    if (choice.outcome == Outcome::stored)
        settings.setStampAuditionKey (choice.stored);
    if (choice.outcome != Outcome::kept)
        showStatusToast (t, choice.title, choice.line);
    t.roll.repaint();
    return true;
}

bool dispatchRollKey (KeyTarget& t, ToolCatalog& catalog, const juce::KeyPress& key)
{
    Dispatch d{ t, catalog, key };
    auto& panels = t.roll.panels;

    // 1. The Adjust Timing panel owns every key while open.
    if (panels.adjustTimingOpen)
    {
        if (isCode (key, juce::KeyPress::returnKey))
            d.command ("Adjust Timing Commit");
        else if (isCode (key, juce::KeyPress::escapeKey))
            d.command ("Adjust Timing Cancel"); // puts the notes back, like CANCEL
        else if (isCode (key, juce::KeyPress::upKey) || isCode (key, juce::KeyPress::downKey))
            d.command (isCode (key, juce::KeyPress::upKey) ? "Adjust Timing Up" : "Adjust Timing Down");
        else if ((isCombo (key, 'z', MK::ctrlModifier) || isCombo (key, 'z', MK::ctrlModifier | MK::shiftModifier)
                  || isCombo (key, 'y', MK::ctrlModifier))
                 && t.roll.hooks.statusMessage)
            t.roll.hooks.statusMessage (undoPausedText, 4000); // Cancel is this edit's undo
        return true;
    }
    // 2. Ctrl+Shift+T opens it.
    if (isCombo (key, 't', MK::ctrlModifier | MK::shiftModifier))
        return d.command ("Adjust Timing"), true;
    // 4. The shortcuts overlay (open from the keys, the top bar's help button or the menus).
    auto& overlay = t.keys.overlay;
    if (panels.shortcutsOpen != overlay.panelFlagSeen)
    {
        overlay.panelFlagSeen = overlay.open = panels.shortcutsOpen;
        if (overlay.open)
            overlay.editMode = panels.shortcutEditorOpen;
    }
    if (overlay.open)
    {
        const bool taken = handleOverlayKey (t, catalog, key);
        overlay.panelFlagSeen = panels.shortcutsOpen = overlay.open;
        panels.shortcutEditorOpen = overlay.open && overlay.editMode;
        return taken;
    }
    // 5. Free Transform takes its keys while active; then the Detuned Unison preview.
    if (freetransform::handleKey (t.roll, t.mouse, key))
        return true;
    if (handleUnisonPreviewKey (t, key))
        return true;
    // Any other key ends Detuned Unison first: its preview voices are not notes to edit, undo or
    // move, and an undo would take its step back under it.
    clearUnisonPreview (t);
    // The stamp panel's chooser takes the next key; then, in Stamp, the audition key sounds the
    // chord before any binding or keyboard note could take it.
    if (handleAuditionKeyCapture (t, catalog, key))
        return true;
    if (t.roll.state.currentTool == 5 /* Stamp */ && t.roll.processor != nullptr && t.keys.nameEntry.kind == NameEntry::none
        && isStampAuditionKey (key, stampAuditionKeyFrom (AppSettings::instance().stampAuditionKey)))
        return d.command ("Stamp Audition Key"), true;
    // 6. Ctrl+T starts Free Transform when that shortcut is on.
    if (isCombo (key, 't', MK::ctrlModifier) && AppSettings::instance().getFreeTransformShortcut())
        return d.command ("Free Transform"), true;
    // 7. The note design picker's name entry.
    if (t.keys.nameEntry.kind == NameEntry::design || t.keys.nameEntry.kind == NameEntry::gradient)
        return handleNameEntryKey (t, key);
    // 8. Esc and Enter.
    if (d.escapeCascade())
        return true;
    // Alt+1..4 choose the curve lane; before the keyboard notes, which would take the digits.
    if (curveLaneKey (t, key))
        return true;
    // 10. The computer keyboard plays notes: plain letters and digits never reach the shortcuts.
    if (t.keys.keyboardMidiOn && t.roll.processor != nullptr && !d.ctrl())
    {
        const bool handled = computerKeyDown (t, key);
        const auto c = key.getTextCharacter();
        if (handled || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return true;
    }
    // 11. Hold to Erase.
    if (!d.alt() && d.matches (holdErase))
    {
        if (!t.keys.holdEraseActive)
            startHoldErase (t, key.getKeyCode());
        return true;
    }
    // 12. The fixed keys and the bindings.
    return d.tables();
}

} // namespace quillotone
