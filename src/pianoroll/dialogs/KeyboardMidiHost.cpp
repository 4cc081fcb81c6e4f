// The roll's side of the Computer Keyboard dialog: the dialog shows and switches the roll's own
// keyboard state, so keyboard MIDI keeps working (and stays as it was) once it is closed.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/KeyboardMidiDialog.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

namespace
{
    void releaseHeld (PianoRollEditor& roll)
    {
        auto ctx = roll.context();
        quillotone::KeyTarget target { ctx, roll.getMouse(), roll.getKeys() };
        quillotone::releaseKeyboardNotes (target);
    }
} // namespace

void PianoRollEditor::openKeyboardMidiDialog()
{
    if (auto* open = keyboardMidiDialog.get())
    {
        open->toFront (true);
        open->grabKeyboardFocus();
        return;
    }
    auto dialog = std::make_unique<quillotone::KeyboardMidiDialog>();
    dialog->enabledSource = &keys.keyboardMidiOn;
    dialog->octaveSource = &keys.keyboard.octave;
    dialog->heldKeysSource = &keys.keyboard.held;
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    dialog->onEnabledChanged = [safe] (bool on)
    {
        if (safe == nullptr)
            return;
        if (!on && safe->getProcessor() != nullptr)
            releaseHeld (*safe);
        safe->getKeys().keyboardMidiOn = on;
        if (auto* d = safe->getKeyboardMidiDialog())
            d->repaint();
        safe->repaint();
    };
    dialog->onOctaveChanged = [safe] (int octave)
    {
        if (safe == nullptr)
            return;
        if (safe->getProcessor() != nullptr)
            releaseHeld (*safe);
        safe->getKeys().keyboard.octave = juce::jlimit (0, 8, octave);
        if (auto* d = safe->getKeyboardMidiDialog())
            d->repaint();
        safe->repaint();
    };
    dialog->onClose = [safe]
    {
        if (safe == nullptr || safe->keyboardMidiDialog == nullptr)
            return;
        // Deleted after the press that closed it has returned, or with the roll.
        quillotone::closeDialogSlot (*safe, safe->keyboardMidiDialog);
        safe->repaint();
    };
    const float s = uiScaleFactor (AppSettings::instance());
    const int w = juce::roundToInt (380.0f * s), h = juce::roundToInt (420.0f * s);
    dialog->setBounds (std::max (10, getWidth() - w - 20), std::max (30, getHeight() - h - 70), w, h);
    addAndMakeVisible (*dialog);
    keyboardMidiDialog = std::move (dialog);
}
