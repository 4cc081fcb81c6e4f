// The equation panel over the roll: opened by the Equation key and the editor's menu, brought to
// the front when it is already open, closed by its own controls.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/equation/EquationDialog.h"

bool PianoRollEditor::openEquationDialog()
{
    if (equationDialog != nullptr)
    {
        equationDialog->toFront (true);
        return true;
    }
    equationDialog = std::make_unique<quillotone::EquationDialog>();
    equationDialog->onCancel = [this] { closeEquationDialog(); };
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
