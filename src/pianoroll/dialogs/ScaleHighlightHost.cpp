// The roll's side of the Scale Highlight dialog: what it opens with (the roll's key, or the key its
// notes suggest while the user never chose one), the live apply of every change, Done, and the
// resize when the highlight switches.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/ScaleHighlightDialog.h"
#include "settings/AppSettings.h"
#include "transforms/KeyGuess.h"
#include "ui/UiScale.h"

#include <algorithm>

namespace
{
    constexpr int topContentEdge = 30; // the panels' highest place in the roll

    // The roll's scale fields from the dialog (its key only once the user took one).
    void copyDialogToRoll (PianoRollEditor& roll, const quillotone::ScaleHighlightDialog& d)
    {
        const bool chosen = roll.getScaleKeyChosen();
        roll.setScale (d.enabled, chosen ? d.root : roll.getScaleRoot(), chosen ? d.scaleIndex : roll.getScaleMode(),
                       chosen ? d.useFlats : roll.getScaleFlats());
        roll.setScalePredictor (d.predictor);
        roll.setScaleLock (d.lockToScale);
        roll.setFoldToScale (d.foldToScale);
        roll.getState().naming.showScaleDegrees = d.nameRowsByDegree;
        AppSettings::instance().scaleWashBrightness = std::clamp (d.brightness, 0.0f, 3.0f);
        roll.repaint();
    }
} // namespace

void PianoRollEditor::openScaleHighlightDialog()
{
    // A dialog opened again is replaced; the old one leaves at once and is deleted later, as
    // every closed dialog is.
    quillotone::closeDialogSlot (*this, scaleHighlightDialog);
    auto dialog = std::make_unique<quillotone::ScaleHighlightDialog>();
    auto& d = *dialog;
    d.enabled = getScaleHighlight();
    d.predictor = getScalePredictor();
    d.lockToScale = getScaleLock();
    d.foldToScale = getScaleFold();
    d.nameRowsByDegree = state.naming.showScaleDegrees;
    d.root = getScaleRoot();
    d.scaleIndex = getScaleMode();
    d.useFlats = getScaleFlats();
    if (!getScaleKeyChosen() && !getScaleHighlight())
        if (const auto key = quillotone::guessKeyFromNotes (sequence->getNotes())) // the sketch's notes as they are now
        {
            d.root = key->root;
            d.scaleIndex = key->scaleIndex;
            d.useFlats = key->useFlats;
            d.guessed = true;
        }
    d.brightness = std::clamp (AppSettings::instance().scaleWashBrightness, 0.0f, 3.0f);
    d.twelveNoteGrid = !view.isEdoMode();

    juce::Component::SafePointer<PianoRollEditor> safe (this);
    d.countOutOfScale = [safe] (int root, int scaleIndex, bool& usedSelection)
    {
        usedSelection = false;
        return safe != nullptr ? safe->countNotesOutsideScale (root, scaleIndex, usedSelection) : 0;
    };
    d.onFixOutOfScale = [safe] (bool deleteNotes)
    {
        if (safe != nullptr)
            safe->snapNotesToScale (deleteNotes);
    };
    const int openedRoot = d.root, openedScale = d.scaleIndex;
    d.onChange = [safe, openedRoot, openedScale]
    {
        if (safe == nullptr || safe->scaleHighlightDialog == nullptr)
            return;
        auto& dlg = *safe->scaleHighlightDialog;
        const bool keyMoved = dlg.root != openedRoot || dlg.scaleIndex != openedScale;
        if (keyMoved)
            dlg.guessed = false;
        if (keyMoved || dlg.enabled)
            safe->setScaleKeyChosen (true);
        copyDialogToRoll (*safe, dlg);
    };
    d.onDone = [safe]
    {
        if (safe == nullptr || safe->scaleHighlightDialog == nullptr)
            return;
        copyDialogToRoll (*safe, *safe->scaleHighlightDialog);
        if (safe->state.tuningSnapOn && safe->getScaleRoot() != safe->scaleRootAtDialogOpen)
            safe->updateOldTuningHint();
        AppSettings::instance().save();
        // Deleted after the press that closed it has returned, or with the roll.
        quillotone::closeDialogSlot (*safe, safe->scaleHighlightDialog);
        safe->repaint();
    };
    d.onEnabledChanged = [safe] (bool on)
    {
        if (safe == nullptr || safe->scaleHighlightDialog == nullptr)
            return;
        auto& dlg = *safe->scaleHighlightDialog;
        const float s = uiScaleFactor (AppSettings::instance());
        const int h = juce::roundToInt ((float) quillotone::ScaleHighlightDialog::heightFor (on, dlg.twelveNoteGrid) * s);
        int y = dlg.getY();
        y = y < topContentEdge ? topContentEdge : std::min (y, std::max (topContentEdge, safe->getHeight() - h - 4));
        dlg.setBounds (dlg.getX(), y, dlg.getWidth(), h);
    };
    scaleRootAtDialogOpen = getScaleRoot();

    const float s = uiScaleFactor (AppSettings::instance());
    const int w = juce::roundToInt (360.0f * s);
    const int h = juce::roundToInt ((float) quillotone::ScaleHighlightDialog::heightFor (d.enabled, d.twelveNoteGrid) * s);
    d.setBounds (std::max (10, getWidth() - w - 20), std::max (30, getHeight() - h - 70), w, h);
    addAndMakeVisible (d);
    scaleHighlightDialog = std::move (dialog);
    repaint();
}
