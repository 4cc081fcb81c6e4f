// The roll's side of the Tuning Snap panel: its presses, the reference pitch (menu and typed entry)
// and the pitch-division answers. The operations on notes are the roll's named commands, so the
// panel reaches whatever is installed under those names.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"

#include "pianoroll/dialogs/NoteRowSettings.h"
#include "pianoroll/dialogs/PitchDivisionDialog.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/tuning/ActiveTuning.h"
#include "pianoroll/tuning/TuningSnapPanel.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <cmath>

using namespace quillotone;

namespace
{
// The reference-pitch menu's items: ids 1..8, then the typed entry.
constexpr double referencePitches[] = {415.0, 430.0, 432.0, 435.0, 440.0, 442.0, 443.0, 444.0};
// Runs parallel to referencePitches; both are read with the same index, so an entry added to one
// needs its partner in the other.
const char* const referenceNotes[] = {"  (Baroque)", "  (Classical)", "", "  (French, 1859)", "  (standard)", "  (orchestras)", "", ""};
// Kept clear of the pitch ids, which are an index plus one; ids in between are ignored by
// onReferenceMenuResult.
constexpr int typeReferenceId = 100;
} // namespace

// The command names are the link to the panel: handleTuningSnapClick runs them by string, so a
// name changed here has to change there too.
void PianoRollEditor::installTuningSnap()
{
    hooks.mtsClient = [this] { return &getMtsClient(); };
    hooks.countNotesOffTuning = [this] { return countNotesOffTuning(); };
    hooks.tick.pollExternalTuning = [this] { return pollMtsMasterChange(); };
    keys.commands["Reference Pitch Menu"] = [this] { showReferencePitchMenu(); };
    keys.commands["Import Scala Tuning"] = [this] { openTuningImportChooser(); };
    keys.commands["Retune Notes"] = [this] { retuneNotes(); };
    keys.commands["Change Pitch Division"] = [this] { changeEdoGrid(); };
    keys.commands["Custom Pitch Division"] = [this] { openPitchDivisionDialog (*this); };
}

void PianoRollEditor::runTuningCommand (const juce::String& name)
{
    auto target = menus::menuTargetOf (*this);
    target.runEntryPoint (name);
}

// Builds a fresh Environment for each press. Loading and layout call the roll directly, while
// import, retune, the custom division and the reference menu go through the named commands.
void PianoRollEditor::handleTuningSnapClick (float x, float y)
{
    tuningsnap::Environment env {state, panels, AppSettings::instance()};
    env.loadSelectedTuning = [this] { loadSelectedTuning(); };
    env.updateOldTuningHint = [this] { updateOldTuningHint(); };
    env.updateKeyColumnWidth = [this] { rowsettings::updateKeyColumnWidth (*this); };
    env.openImport = [this] { runTuningCommand ("Import Scala Tuning"); };
    env.retuneNotes = [this] { runTuningCommand ("Retune Notes"); };
    env.openCustomPitchDivision = [this] { runTuningCommand ("Custom Pitch Division"); };
    // The rectangle is ignored because the command takes no arguments.
    env.showReferencePitchMenu = [this] (juce::Rectangle<float>) { runTuningCommand ("Reference Pitch Menu"); };
    env.setPitchDivision = [this] (int divisions)
    {
        auto target = menus::menuTargetOf (*this);
        menus::setPitchDivision (target, divisions);
    };
    tuningsnap::press (zones, {x, y}, env);
    repaint();
}

void PianoRollEditor::showReferencePitchMenu()
{
    menus::MenuEntries entries;
    // Ids start at 1 so that 0 or less can mean nothing was chosen. A typed value such as 441
    // ticks no item.
    for (int i = 0; i < 8; ++i)
        entries.push_back (menus::MenuEntry::item (i + 1, "A = " + juce::String (referencePitches[i], 0) + " Hz" + referenceNotes[i], true,
                                                  std::abs (state.tuningReferenceHz - referencePitches[i]) < 1e-6));
    entries.push_back (menus::MenuEntry::sep());
    entries.push_back (menus::MenuEntry::item (typeReferenceId, "Type a value..."));
    auto target = menus::menuTargetOf (*this);
    menus::present (target, entries, [] (MenuTarget& t, int id)
                    {
                        if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component))
                            roll->onReferenceMenuResult (id);
                    });
}

void PianoRollEditor::onReferenceMenuResult (int id)
{
    if (id <= 0)
        return;
    if (id >= 1 && id <= 8)
    {
        // Id 5 reads index 4, which is 440 Hz.
        setTuningReferenceHz (referencePitches[id - 1]);
        return;
    }
    if (id < typeReferenceId)
        return;
    // A fresh entry replaces any earlier one; each finishes once, whichever way it ends.
    if (referenceEditor != nullptr)
        removeChildComponent (referenceEditor.get());
    referenceEditor = std::make_unique<juce::TextEditor>();
    auto* editor = referenceEditor.get();
    panels.tuningReferenceEditor = editor;
    editor->setJustification (juce::Justification::centred);
    // The filter still lets through an empty text or several dots, so finishReferenceEdit checks
    // the value again.
    editor->setInputRestrictions (6, "0123456789.");
    editor->setText (juce::String (state.tuningReferenceHz, 1), false);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0B1220));
    editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (RollFrameColours {}.accent));
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (RollFrameColours {}.accent));
    const auto field = tuningsnap::controlRect (zones, tuningsnap::referenceField);
    editor->setBounds (field.toNearestInt());
    // The three callbacks hold copies of finish, so the flag is shared through a pointer. Return
    // hides the editor, which can drop its focus and call finish a second time; the flag stops
    // that call.
    auto done = std::make_shared<bool> (false);
    const auto finish = [this, editor, done] (bool commit)
    {
        if (*done)
            return;
        *done = true;
        // A late callback from an editor that has been replaced must not close the new one.
        if (editor == referenceEditor.get())
            finishReferenceEdit (commit);
    };
    editor->onReturnKey = [finish] { finish (true); };
    // Losing focus commits just as Return does; only Escape discards the entry.
    editor->onFocusLost = [finish] { finish (true); };
    editor->onEscapeKey = [finish] { finish (false); };
    addAndMakeVisible (editor);
    // Comes after the editor is added, since a component has to be on screen to take the keyboard
    // focus.
    editor->grabKeyboardFocus();
    editor->selectAll();
}

void PianoRollEditor::finishReferenceEdit (bool commit)
{
    if (referenceEditor == nullptr)
        return;
    // The text is read first, because the slot is given up further down.
    const auto text = referenceEditor->getText().trim();
    const double value = safefiles::decimalOf (text);
    referenceEditor->setVisible (false);
    // Cleared before the slot closes, so the panel is not left pointing at a deleted editor.
    panels.tuningReferenceEditor = nullptr;
    // The editor is deleted later: this runs inside its own callbacks.
    quillotone::closeDialogSlot (*this, referenceEditor);
    // An empty entry, a lone dot or zero leaves the reference as it was. A value such as 300
    // passes here and is limited by setTuningReferenceHz.
    if (commit && text.containsAnyOf ("0123456789") && std::isfinite (value) && value > 0.0)
        setTuningReferenceHz (value);
    repaint();
}

// NaN is turned away first because std::clamp would pass it on; infinity is refused rather than
// limited. 300 becomes 380 and 500 becomes 480. An unchanged value returns before the hint and the
// repaint.
void PianoRollEditor::setTuningReferenceHz (double hz)
{
    if (!std::isfinite (hz))
        return;
    const double v = std::clamp (hz, 380.0, 480.0);
    if (std::abs (v - state.tuningReferenceHz) < 1e-9)
        return;
    state.tuningReferenceHz = v;
    updateOldTuningHint();
    repaint();
}

// A result outside 2..128 changes nothing; a valid one takes the same setPitchDivision path as a
// press in the panel.
void PianoRollEditor::onCustomEdoResult (int divisions)
{
    if (divisions >= 2 && divisions <= 128)
    {
        auto target = menus::menuTargetOf (*this);
        menus::setPitchDivision (target, divisions);
    }
    repaint();
}
