// The quick-action bar's two commands: a button repeats its action with the remembered settings
// (or opens the action's dialog when there are none), a gear opens the action's dialog. Both act
// on the selection, or on the current note alone, which then becomes selected.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/QuickBarState.h"
#include "pianoroll/dialogs/QuantizeDialog.h"

using namespace quillotone;

namespace
{
constexpr int pointTool = 1;

// The action's open dialog (nullptr while closed, and for the actions that have none to bring up).
juce::Component* openDialogOf (PianoRollEditor& roll, int action)
{
    auto& d = roll.getPlumbing().dialogs;
    switch (action)
    {
        case QuickBarState::ramp: return d.ramp.get();
        case QuickBarState::lfo: return d.lfoGenerator.get();
        case QuickBarState::strum: return d.strum.get();
        case QuickBarState::chop: return d.chop.get();
        case QuickBarState::detune: return d.unison.get();
        default: return nullptr;
    }
}

// The current note stands in for an empty selection.
void borrowCurrentNote (RollSelection& selection)
{
    if (selection.noteIds.empty() && selection.primaryNoteId >= 0)
        selection.noteIds.insert (selection.primaryNoteId);
}

void addNotesOfPoints (RollSelection& selection, const std::set<std::pair<int, int>>& points)
{
    if (selection.noteIds.empty())
        for (const auto& p : points)
            selection.noteIds.insert (p.first);
}
} // namespace

void PianoRollEditor::repeatLastEdit (int action)
{
    if (auto* open = openDialogOf (*this, action); open != nullptr && open->isVisible())
        return open->toFront (true);
    auto& selection = state.selection;
    borrowCurrentNote (selection);
    switch (action)
    {
        case QuickBarState::ramp:
            if (!selection.noteIds.empty())
                repeatLastRamp();
            break;
        case QuickBarState::lfo:
            addNotesOfPoints (selection, mouse.selectedPoints);
            if (state.lastLfo.present && !selection.noteIds.empty())
                repeatLastLfo();
            else
                openEditSettings (action);
            break;
        case QuickBarState::strum:
            state.hasLastStrum ? repeatLastStrum() : openStrumDialog();
            break;
        case QuickBarState::join:
            if (state.currentTool == pointTool && mouse.selectedPoints.size() >= 2)
                joinSelectedPoints();
            else if (selection.noteIds.size() >= 2)
                joinSelectedNotes();
            else
                showStatusToast ("Join", "Select two or more notes to join them.");
            break;
        case QuickBarState::chop:
            state.hasLastChop ? repeatLastChop() : openChopDialog (-1, -1);
            break;
        case QuickBarState::detune:
            state.hasLastUnison ? repeatLastUnison() : openUnisonDialog();
            break;
        case QuickBarState::arpeggiate:
            openArpDialog();
            break;
        case QuickBarState::quantize:
            // An open dialog applies what it shows now, not the remembered settings.
            if (auto* d = getQuantizeDialog())
            {
                if (d->onApply)
                    d->onApply();
            }
            else
                repeatLastQuantize();
            break;
        default:
            break;
    }
}

void PianoRollEditor::openEditSettings (int action)
{
    if (action == QuickBarState::join)
        return openJoinSettingsDialog();
    auto& selection = state.selection;
    if (selection.noteIds.empty() && selection.primaryNoteId < 0 && mouse.selectedPoints.empty())
        return showStatusToast ("Select notes first", "Its settings open on the notes they will change.");
    switch (action)
    {
        case QuickBarState::ramp: openRampDialog(); break;
        case QuickBarState::strum: openStrumDialog(); break;
        case QuickBarState::chop: openChopDialog (-1, -1); break;
        case QuickBarState::detune: openUnisonDialog(); break;
        case QuickBarState::arpeggiate: openArpDialog(); break;
        case QuickBarState::quantize: openQuantizeDialog(); break;
        case QuickBarState::lfo:
            borrowCurrentNote (selection);
            addNotesOfPoints (selection, mouse.selectedPoints);
            if (!selection.noteIds.empty())
                openLfoOnSelectedPoints();
            break;
        default: break;
    }
}
