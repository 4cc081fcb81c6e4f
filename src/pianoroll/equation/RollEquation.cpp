// The equation panel over the roll: opened by the Equation key and the editor's menu, brought to
// the front when it is already open, closed by its own controls.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/equation/EquationDialog.h"

#include <algorithm>

bool PianoRollEditor::openEquationDialog()
{
    if (equationDialog != nullptr)
    {
        equationDialog->toFront (true);
        return true;
    }
    // The curve starts at the loop when one is set, else at the play marker; middle C is y's centre.
    quillotone::equation::Settings initial;
    initial.startBeat = state.loopEndSet ? state.loopStart : std::max (0.0, state.playMarkerBeat);
    initial.lengthBeats = 4.0 * view.beatsPerBar();
    equationDialog = std::make_unique<quillotone::EquationDialog> (initial);
    equationDialog->beatsPerBar = view.beatsPerBar();
    equationDialog->onCancel = [this] { closeEquationDialog(); };
    equationDialog->onPlace = [this] (const quillotone::equation::Settings& s)
    {
        auto result = quillotone::equation::generate (s);
        if (result.error.isNotEmpty() || result.notes.empty())
            return;
        // One undo step for the whole placement.
        sequence->pushUndoState();
        sequence->replaceNotes ({}, result.notes);
        resyncFromSequence();
        const int count = (int) result.notes.size();
        showStatusMessage (juce::String (count) + (count == 1 ? " note placed" : " notes placed") + " from the equation", 3000);
        closeEquationDialog();
    };
    equationDialog->onFocusRoll = [this] { grabKeyboardFocus(); };
    addAndMakeVisible (*equationDialog);
    positionEquationDialog();
    if (isShowing())
        grabKeyboardFocus();
    return true;
}

void PianoRollEditor::closeEquationDialog()
{
    if (equationDialog == nullptr)
        return;
    // Posted: the close may come from the dialog's own button handler.
    auto* dialog = equationDialog.release();
    removeChildComponent (dialog);
    juce::MessageManager::callAsync ([dialog] { delete dialog; });
    repaint();
}

void PianoRollEditor::positionEquationDialog()
{
    if (equationDialog == nullptr)
        return;
    const int w = juce::jmin ((int)quillotone::EquationDialog::preferredWidth, juce::jmax (200, getWidth() - 20));
    const int h = quillotone::EquationDialog::preferredHeight;
    equationDialog->setBounds (juce::jmax (0, (getWidth() - w) / 2), juce::jmax (0, getHeight() / 4 - h / 2), w, h);
}
