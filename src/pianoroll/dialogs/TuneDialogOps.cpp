/*
 * Opens the tune dialog for the selected notes or pitch points, carries out its Apply, and repeats
 * the last applied tuning without a dialog. Both openers gather their targets, hand copies to a
 * new dialog, wire its callbacks and let showTuneDialog put it in the roll's dialog slot. Apply
 * reads the choice from the dialog, pushes an undo state, changes the sequence and ends in
 * finishTuneApply, which stores the choice in the roll's state. repeatLastTune works from that
 * stored state.
 */
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/dialogs/TuneDialog.h"
#include "settings/AppSettings.h"
#include "transforms/Retune.h"
#include "transforms/TuneApply.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"
#include "ui/UiScale.h"

using namespace quillotone;

namespace
{
constexpr int gridRefusalMs = 4000;
const char* const gridRefusal = "Tune works on the 12-note grid. On an EDO grid, use Tuning Snap with a scale of the grid's size";

// Each pair is a note id and a point index. Points whose note id is in exceptNotes are dropped:
// with points (3,0) and (5,1) and note 3 excepted, only (5,1) comes back.
std::vector<PitchPointRef> pointsOf (const std::set<std::pair<int, int>>& selected, const std::set<int>& exceptNotes)
{
    std::vector<PitchPointRef> out;
    for (const auto& p : selected)
        if (exceptNotes.count (p.first) == 0)
            out.push_back (p);
    return out;
}
} // namespace

TuneDialog* PianoRollEditor::getTuneDialog() const noexcept
{
    // Null both when the slot is empty and when it holds another type, so callers must test the
    // result.
    return dynamic_cast<TuneDialog*> (plumbing.dialogs.tune.get());
}

namespace
{
// 460 x 480 times the interface scale at the right edge, vertically centred.
void placeTuneDialog (PianoRollEditor& roll, TuneDialog& d)
{
    const float s = uiScaleFactor (AppSettings::instance());
    const int w = (int) (TuneDialog::baseWidth * s), h = (int) (TuneDialog::baseHeight * s);
    // Keeps a 20 pixel gap at the right but never starts left of 10: at scale 1 a roll 1200 wide
    // gives x = 720, while one 480 wide would give 0 and so gets 10.
    const int x = roll.getWidth() - w - 20 >= 10 ? roll.getWidth() - w - 20 : 10;
    const int y = (roll.getHeight() - h) / 2 >= 30 ? (roll.getHeight() - h) / 2 : 30;
    d.setBounds (x, y, w, h);
}

// What a repeat reuses, and the roll brought up to date, once a tune is applied.
void finishTuneApply (PianoRollEditor& roll, const TuneChoice& choice, bool fixedRoot)
{
    auto& s = roll.getState();
    s.lastTuneApplied = true;
    s.lastTuneName = choice.tuning.name;
    s.lastTuneCategory = choice.tuning.category;
    s.lastTuneBuiltIn = choice.tuning.builtIn;
    s.lastTuneRoot = choice.rootPc;
    s.lastTuneReferenceHz = choice.referenceHz;
    s.lastTuneFixedRoot = fixedRoot;
    roll.closeTuneDialog();
    roll.resyncFromSequence();
    roll.updateOldTuningHint();
    roll.repaint();
}

// The dialog placed, owned by the roll's dialog slot and shown, with its Cancel.
void showTuneDialog (PianoRollEditor& roll, std::unique_ptr<TuneDialog> dialog)
{
    // The raw pointer is taken before the move below and stays valid after it, because moving a
    // unique_ptr hands over the object without relocating it. The slot owns the dialog;
    // addAndMakeVisible only parents it.
    auto* d = dialog.get();
    d->onCancel = [&roll]
    {
        roll.closeTuneDialog();
        roll.repaint();
    };
    placeTuneDialog (roll, *d);
    roll.getPlumbing().dialogs.tune = std::move (dialog);
    roll.addAndMakeVisible (*d);
    d->toFront (true);
}
} // namespace

void PianoRollEditor::openTuneDialog()
{
    // A note is a target when it is selected itself or when one of its points is; the set merges
    // the duplicates.
    std::set<int> targets = state.selection.noteIds;
    for (const auto& p : mouse.selectedPoints)
        targets.insert (p.first);
    if (targets.empty())
        return;
    if (view.isEdoMode())
    {
        showStatusMessage (gridRefusal, gridRefusalMs);
        openTuneDialogForPoints();
        return;
    }
    closeTuneDialog();
    std::vector<NoteData> copies;
    for (auto& n : sequence->getNotes())
        if (targets.count (n.id) > 0)
            copies.push_back (n);
    // The selection can hold ids that match no note in the sequence.
    if (copies.empty())
        return;

    auto dialog = std::make_unique<TuneDialog>();
    auto* d = dialog.get();
    d->setNotes (copies);
    d->chooseFile = hooks.chooseFile;
    d->onMessage = [this] (const juce::String& m) { showStatusMessage (m, 4000); };
    // Selection and copies are captured by value, so Apply acts on what was selected when the
    // dialog opened, even if the selection changes meanwhile. Points of selected notes are left
    // out because those notes are already passed whole.
    const auto noteIds = state.selection.noteIds;
    const auto points = pointsOf (mouse.selectedPoints, noteIds);
    d->onApply = [this, noteIds, points, copies]
    {
        auto* dlg = getTuneDialog();
        // The grid mode is tested again because it may have changed since the dialog opened.
        // Leaving before pushUndoState avoids an undo step that changes nothing.
        if (dlg == nullptr || view.isEdoMode())
            return; // the dialog stays open
        TuneChoice choice { dlg->selectedTuning(), dlg->autoRoot, dlg->rootPc, dlg->referenceHz };
        sequence->pushUndoState();
        applyTuneChoice (*sequence, noteIds, points, copies, choice, true);
        finishTuneApply (*this, choice, !choice.autoRoot);
    };
    showTuneDialog (*this, std::move (dialog));
}

void PianoRollEditor::openTuneDialogForPoints()
{
    if (mouse.selectedPoints.empty())
        return;
    closeTuneDialog();
    const auto all = sequence->getNotes();
    std::vector<NoteData> pointNotes;
    std::vector<PitchPointRef> points;
    // Points are matched to notes by id, and an index outside the note's current point list is
    // skipped, so pointNotes and points stay in step.
    for (const auto& [id, index] : mouse.selectedPoints)
        for (const auto& n : all)
            if (n.id == id && index >= 0 && index < (int) n.pitchPoints.size())
            {
                // A stand-alone note represents the point in the preview: a point of value 1.6 on
                // note 60 reads as note 62, and time 0.25 in a two-beat note starting at beat 4
                // lands on beat 4.5.
                NoteData p;
                p.noteNumber = (int) std::lround (n.noteNumber + n.pitchPoints[(size_t) index].value);
                p.id = n.id;
                p.startBeat = n.startBeat + n.pitchPoints[(size_t) index].time * n.lengthBeats;
                p.lengthBeats = 0.0;
                pointNotes.push_back (p);
                points.push_back ({ id, index });
            }
    if (pointNotes.empty())
        return;

    auto dialog = std::make_unique<TuneDialog>();
    auto* d = dialog.get();
    d->setNotes (pointNotes);
    d->chooseFile = hooks.chooseFile;
    d->onMessage = [this] (const juce::String& m) { showStatusMessage (m, 4000); };
    d->onApply = [this, points]
    {
        auto* dlg = getTuneDialog();
        if (dlg == nullptr)
            return;
        // The root is always the selector's here.
        TuneChoice choice { dlg->selectedTuning(), false, dlg->rootPc, dlg->referenceHz };
        // The choice above carries false for Auto, so the dialog's own setting is read separately;
        // a later repeat needs it to know whether the root was fixed.
        const bool autoRoot = dlg->autoRoot;
        sequence->pushUndoState();
        // The empty note set and empty copies leave the captured points as the only targets.
        applyTuneChoice (*sequence, {}, points, {}, choice, false);
        finishTuneApply (*this, choice, !autoRoot);
    };
    showTuneDialog (*this, std::move (dialog));
}

void PianoRollEditor::repeatLastTune()
{
    if (!state.lastTuneApplied)
        return;
    // Selected points count through their notes here: only note ids are passed on, so a repeat
    // retunes by note, also after a tune that was applied to points.
    std::set<int> targets = state.selection.noteIds;
    for (const auto& p : mouse.selectedPoints)
        targets.insert (p.first);
    if (targets.empty())
        return;
    // The list is built anew for each repeat, so the tuning is looked up by name, category and
    // built-in flag rather than by position. The list must outlive the retune, since the lookup
    // answers with a pointer.
    auto list = buildTuningCatalogue();
    for (auto& t : readTuningLibrary())
        list.push_back (std::move (t));
    const auto* tuning = findRememberedTuning (list, { state.lastTuneName, state.lastTuneCategory, state.lastTuneBuiltIn });
    if (tuning == nullptr)
        return; // the remembered tuning was deleted since
    sequence->pushUndoState();
    retuneSequenceNotes (*sequence, targets, *tuning, state.lastTuneFixedRoot, state.lastTuneRoot, state.lastTuneReferenceHz);
    resyncFromSequence();
    repaint();
}
