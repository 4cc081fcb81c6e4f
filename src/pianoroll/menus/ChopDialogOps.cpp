// The chop dialog on the roll: opening on the selection or a pitch-point range, live previews of
// the chop record, Save, Bake (with the new notes' curves thinned) and Cancel, over the shared
// preview-and-commit pattern: nothing is pushed until Save or Bake, which push the one step from
// the notes as they were before the dialog.
#include "pianoroll/PianoRollEditor.h"

#include "model/ChopNotes.h"
#include "pianoroll/menus/ChopBake.h"
#include "model/PointOrder.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/dialogs/ChopPresets.h"
#include "settings/AppSettings.h"
#include "transforms/FreeTransform.h"
#include "transforms/Simplify.h"
#include "ui/UiScale.h"
#include "pianoroll/menus/MenuEntries.h"

#include <algorithm>

using namespace quillotone;

namespace quillotone::menus
{
    // Each lane is thinned on its own and written back only if it lost points. No undo step is
    // pushed here, so the caller must have pushed one before baking. Ids that are no longer in the
    // sequence are skipped.
    void thinBakedSlices (NoteSequence& sequence, const std::set<int>& ids)
    {
        // The slices' sampled curves thinned: the pitch lane within 0.02 semitone, the others within 0.01.
        const auto thin = [] (const std::vector<PitchPoint>& lane, double tolerance, size_t least) -> std::optional<std::vector<PitchPoint>>
        {
            // An empty result means the lane is to be left alone. A pitch lane of 12 points is
            // returned here untouched, one of 13 is examined.
            if (lane.size() < least)
                return std::nullopt;
            std::vector<double> times, values;
            for (const auto& p : lane)
                times.push_back (p.time), values.push_back (p.value);
            std::vector<bool> keep;
            // Vertical distance compares values at the same time, so the tolerance is in the
            // lane's own unit and does not depend on how far apart the points lie in time.
            douglasPeuckerKeepMask (times, values, {}, tolerance, keep, ChordDistance::vertical);
            // The surviving points are copied whole, which keeps whatever else they carry besides
            // time and value.
            std::vector<PitchPoint> out;
            for (size_t i = 0; i < lane.size(); ++i)
                if (keep[i])
                    out.push_back (lane[i]);
            // Nothing was dropped, so the caller makes no edit.
            if (out.size() >= lane.size())
                return std::nullopt;
            return out;
        };
        for (const int id : ids)
        {
            const auto note = sequence.findNote (id);
            if (!note)
                continue;
            if (auto pitch = thin (note->pitchPoints, 0.02, 13))
                sequence.editNote (id, [&] (NoteData& x)
                {
                    // Compared before the move, because afterwards the contents of pitch can no
                    // longer be relied on. The LFO calls come last so that they work on the final,
                    // sorted points.
                    const bool changed = x.pitchPoints.size() != pitch->size();
                    x.pitchPoints = std::move (*pitch);
                    sortPointsByTime (x.pitchPoints);
                    if (changed)
                        x.reanchorLfos();
                    x.syncLfosToAnchors();
                });
            if (auto lane = thin (note->pressurePoints, 0.01, 17))
                sequence.setPressurePoints (id, std::move (*lane));
            if (auto lane = thin (note->slidePoints, 0.01, 17))
                sequence.setSlidePoints (id, std::move (*lane));
            if (auto lane = thin (note->panPoints, 0.01, 17))
                sequence.setPanPoints (id, std::move (*lane));
        }
    }
} // namespace quillotone::menus

// Null when the slot is empty, so callers test the result before using it.
ChopDialog* PianoRollEditor::getChopDialog() const noexcept { return dynamic_cast<ChopDialog*> (plumbing.dialogs.chop.get()); }

// Opens on the selected notes. A valid pair of point indices limits the chop to that stretch of a
// single note; a negative firstPoint asks for the range to be taken from the selected points
// instead. In other cases the range stays 0..1 with anchors -1.
void PianoRollEditor::openChopDialog (int firstPoint, int lastPoint)
{
    if (state.selection.empty())
        return;
    if (plumbing.dialogs.chop != nullptr)
    {
        // Replaced without Save, Bake or Cancel: as with every tool dialog, the notes go back to
        // what they were before the first opening, so the new one starts from them.
        if (state.dialogOriginals.chopKept)
            restoreChopRecords (*sequence, state.dialogOriginals.chop);
        closeDialogSlot (*this, plumbing.dialogs.chop);
        state.dialogOriginals.chop.clear();
        state.dialogOriginals.chopKept = false;
    }
    // Must follow the restore above and precede the copying below, so that the originals are taken
    // from current notes and not from an earlier preview.
    resyncFromSequence();
    double rs = 0.0, re = 1.0;
    int a0 = -1, a1 = -1;
    bool ranged = false;
    std::vector<int> ids;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            ids.push_back (n.id);
    // Accepts a range only if both indices exist and time advances between them; otherwise the
    // defaults stay. With points at 0, 0.25 and 0.5, indices 1 and 2 give the range 0.25..0.5 with
    // anchors 1 and 2.
    const auto setRange = [&] (const NoteData& n, int first, int last)
    {
        if (first < 0 || last <= first || last >= (int) n.pitchPoints.size())
            return;
        const double t0 = n.pitchPoints[(size_t) first].time, t1 = n.pitchPoints[(size_t) last].time;
        if (t0 >= t1)
            return;
        rs = t0, re = t1, a0 = first, a1 = last, ranged = true;
    };
    // Point indices belong to one note, so with several notes selected the default range is kept.
    if (ids.size() == 1)
    {
        const NoteData* note = nullptr;
        for (const auto& n : model.localNotes)
            if (n.id == ids[0])
                note = &n;
        if (note != nullptr && firstPoint >= 0 && lastPoint > firstPoint)
            setRange (*note, firstPoint, lastPoint);
        else if (note != nullptr && firstPoint < 0)
        {
            // Selected runs come before loose points. With several runs the first one is used and
            // the toast says so.
            const auto runs = getSelectedPointRuns (note->id);
            if (runs.size() > 1)
                showStatusToast ("Chop applies to the first selected segment", "Select a single segment range for full control");
            if (!runs.empty())
                setRange (*note, runs.front().first, runs.front().second);
            else
            {
                std::vector<int> points;
                for (const auto& [id, index] : mouse.selectedPoints)
                    if (id == note->id)
                        points.push_back (index);
                // Loose points span from the lowest to the highest index: 5, 2 and 3 give 2..5,
                // which takes in the unselected point 4.
                std::sort (points.begin(), points.end());
                if (points.size() >= 2)
                    setRange (*note, points.front(), points.back());
            }
        }
    }
    // Full copies of the selected notes. Preview, Save, Bake and Cancel all work from this list,
    // so a later change of selection does not alter which notes the dialog edits.
    auto& kept = state.dialogOriginals;
    kept.chop.clear();
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            kept.chop.push_back (n);
    // The selection can hold ids the local model lacks. Leaving here keeps chopKept false and
    // creates no dialog.
    if (kept.chop.empty())
        return;
    kept.chopKept = true;

    auto dialog = std::make_unique<ChopDialog>();
    auto* d = dialog.get();
    // With several chopped notes the dialog shows the settings of the first one.
    const auto chopped = std::find_if (kept.chop.begin(), kept.chop.end(), [] (const NoteData& n) { return n.chopOn; });
    if (chopped != kept.chop.end())
    {
        d->load (chopped->chop);
        // The note's stored range returns only when one note is open and no points were chosen; an
        // explicit range wins over it.
        if (kept.chop.size() == 1 && !ranged)
            rs = chopped->chop.rangeStart, re = chopped->chop.rangeEnd, a0 = chopped->chop.rangeStartAnchor,
            a1 = chopped->chop.rangeEndAnchor;
    }
    else if (state.hasLastChop)
    {
        // Notes without a chop of their own start from the last one saved or baked.
        ChopSettings last;
        // The range is not part of what was remembered, so it still comes from the present
        // selection.
        last.sliceCount = state.lastChop.slices;
        last.gap = state.lastChop.gap;
        last.speedPoints = state.lastChop.speedEnvelope;
        last.velocityPoints = state.lastChop.velocityEnvelope;
        last.gapPoints = state.lastChop.gapEnvelope;
        d->load (last);
    }
    // The range is kept with the originals because the dialog does not supply it: each makeRecord
    // call is given these four values.
    kept.chopRangeStart = rs, kept.chopRangeEnd = re, kept.chopAnchor0 = a0, kept.chopAnchor1 = a1;
    // Later changes pass false and so reach each kept note, including those the first preview
    // spared. The callbacks are attached after load, so loading cannot trigger a preview through
    // them.
    d->onChange = [this] (const std::vector<double>&) { applyChopPreview (false); };
    d->onApply = [this] { saveChopDialog(); };
    d->onBake = [this] { bakeChopDialog(); };
    d->onCancel = [this] { cancelChopDialog(); };
    // Questions and file choosers answer later, when the roll may already be gone, so these
    // lambdas check a safe pointer instead of trusting this.
    juce::Component::SafePointer<PianoRollEditor> self (this);
    // The save command, from the top right "Save" and from the presets menu.
    const auto savePreset = [self]
    {
        auto* roll = self.getComponent();
        auto* open = roll != nullptr ? roll->getChopDialog() : nullptr;
        if (open == nullptr)
            return;
        const AskReplace ask = [self] (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)
        {
            // An installed question hook answers in place of the JUCE box. In the box OK reports
            // 1, so any other result counts as no.
            if (auto* r = self.getComponent(); r != nullptr && r->getMenus().question)
                return r->getMenus().question (title, text, "OK", std::move (answer));
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, text, "OK", "Cancel", nullptr,
                                                juce::ModalCallbackFunction::create ([answer] (int r) { answer (r == 1); }));
        };
        auto choose = roll->getHooks().chooseFile;
        if (!choose)
            choose = [] (const FileChooserRequest& request, FileChooserCallback answer)
            {
                // One chooser at a time; it lives until the next save asks.
                static std::unique_ptr<juce::FileChooser> chooser;
                // launchAsync returns at once, and the chooser has to outlive it for the callback
                // to arrive, hence the static owner. Assigning a new one destroys the previous
                // chooser.
                chooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.filter, false);
                chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                                      [answer] (const juce::FileChooser& c) { answer (c.getResult()); });
            };
        writeChopPreset (*open, choose, ask);
    };
    d->onSavePreset = savePreset;
    d->onPresets = [this, savePreset]
    {
        auto* open = getChopDialog();
        if (open == nullptr)
            return;
        // The list is captured along with the menu, so the result is matched against the files
        // that were shown even if the folder changes meanwhile.
        const auto files = listChopPresets();
        // The menu may outlive the dialog, so the result handler holds it by safe pointer too.
        juce::Component::SafePointer<ChopDialog> safe (open);
        auto chosen = [safe, files, savePreset] (int result)
        {
            const auto openFolder = []
            {
                const auto folder = getChopPresetsFolder();
                if (folder.isDirectory())
                    folder.startAsProcess(); // quiet when no file browser is installed
            };
            chopPresetMenuChosen (safe.getComponent(), result, files, savePreset, openFolder);
        };
        auto menu = chopPresetMenu (files, open->currentPresetName);
        const auto box = open->localAreaToGlobal (open->getHits().presetsBox);
        const auto options = juce::PopupMenu::Options().withTargetScreenArea (box);
        quillotone::menus::present (menus.presenter, menu, options, std::move (chosen));
    };
    const auto size = d->sizeAt (uiScaleFactor (AppSettings::instance()));
    // Sits at the bottom right, 20 from the side and 70 from the bottom, but not closer than 10 to
    // the left or 30 to the top. In a 1200 by 800 roll a 400 by 300 dialog lands at 780, 430.
    d->setBounds (size.withPosition (std::max (10, getWidth() - size.getWidth() - 20),
                                     std::max (30, getHeight() - size.getHeight() - 70)));
    // The floors keep length and tempo above zero. With several notes the length is that of the
    // first kept one.
    d->noteLengthBeats = std::max (0.01, kept.chop.front().lengthBeats);
    d->tempoBpm = std::max (1.0, getTempoForTransforms());
    // The slot takes ownership while d stays valid, since only the pointer moves. This has to come
    // before the first preview, which finds the dialog through the slot.
    plumbing.dialogs.chop = std::move (dialog);
    addAndMakeVisible (*d);
    d->toFront (true);
    // With several notes, opening leaves existing chops as they are and previews only on the notes
    // without one.
    applyChopPreview (kept.chop.size() > 1);
}

// Writes the dialog's present settings into the kept notes as one shared record, replacing the
// previous preview. No undo step is pushed.
void PianoRollEditor::applyChopPreview (bool skipNotesWithChop)
{
    auto* d = getChopDialog();
    auto& kept = state.dialogOriginals;
    if (d == nullptr || !kept.chopKept)
        return;
    const auto record = d->makeRecord (kept.chopRangeStart, kept.chopRangeEnd, kept.chopAnchor0, kept.chopAnchor1);
    {
        ModelBatch batch (*sequence);
        for (const auto& n : kept.chop)
        {
            // n is the copy from before the dialog, so chopOn tells whether the note had its own
            // chop then, unaffected by earlier previews.
            if (skipNotesWithChop && n.chopOn)
                continue;
            sequence->editNote (n.id, [&record] (NoteData& x)
            {
                x.chopOn = true;
                x.chop = record;
            });
            sequence->syncStackGroup (n.id);
        }
    }
    // Runs after the batch has closed, so the local notes include every edit of this preview.
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::rememberLastChop()
{
    if (auto* d = getChopDialog())
    {
        // The dialog holds the gap in percent and the record as a fraction, so 25 is stored as
        // 0.25. openChopDialog hands these values to the next dialog opened on notes without a
        // chop.
        state.lastChop = { (int) d->slices, d->gapPercent / 100.0, d->speed, d->velocity, d->gapCurve };
        state.hasLastChop = true;
    }
}

void PianoRollEditor::closeChopDialogLater()
{
    // The buttons' handlers are still running: the dialog goes on the next turn of the loop.
    juce::Component::SafePointer<PianoRollEditor> roll (this);
    // Save, Bake and Cancel clear chopKept before coming here, so a change or second click
    // arriving before the close finds nothing to work on. The safe pointer covers a roll destroyed
    // in the meantime.
    juce::MessageManager::callAsync ([roll]
    {
        if (auto* r = roll.getComponent())
        {
            closeDialogSlot (*r, r->getPlumbing().dialogs.chop);
            r->resyncFromSequence();
            r->repaint();
        }
    });
}

namespace
{
// The one undo step measured from the notes before the dialog: the old records back, the step,
// the dialog's records again.
void commitChopRecords (NoteSequence& sequence, const std::vector<NoteData>& kept, const ChopSettings& record)
{
    ModelBatch batch (sequence);
    // The order matters: pushing first would make the undo step hold the last preview instead of
    // the notes as they were.
    restoreChopRecords (sequence, kept);
    sequence.pushUndoState();
    // Covers each kept note, also those with their own chop that the first preview skipped.
    for (const auto& n : kept)
        sequence.editNote (n.id, [&record] (NoteData& x)
        {
            x.chopOn = true;
            x.chop = record;
        });
}
} // namespace

void PianoRollEditor::saveChopDialog()
{
    auto* d = getChopDialog();
    auto& kept = state.dialogOriginals;
    if (d == nullptr || !kept.chopKept)
        return;
    // Read while the dialog is still open, since its values are gone once it closes.
    rememberLastChop();
    commitChopRecords (*sequence, kept.chop, d->makeRecord (kept.chopRangeStart, kept.chopRangeEnd, kept.chopAnchor0, kept.chopAnchor1));
    // Emptying the originals makes the commit final: neither a later Cancel nor a reopening can
    // restore the old records.
    kept.chop.clear();
    kept.chopKept = false;
    closeChopDialogLater();
}

void PianoRollEditor::bakeChopDialog()
{
    auto* d = getChopDialog();
    auto& kept = state.dialogOriginals;
    if (d == nullptr || !kept.chopKept)
        return;
    rememberLastChop();
    // The records must be in the notes before baking, because bakeChop is given only the note's
    // id. The undo step pushed here precedes the bake, so it holds the unchopped state.
    commitChopRecords (*sequence, kept.chop, d->makeRecord (kept.chopRangeStart, kept.chopRangeEnd, kept.chopAnchor0, kept.chopAnchor1));
    std::set<int> added;
    for (const auto& n : kept.chop)
    {
        const auto ids = bakeChop (*sequence, n.id);
        added.insert (ids.begin(), ids.end());
    }
    resyncFromSequence();
    // Thins only the notes the bake added. The local copies made just above still hold the full
    // curves until the delayed close resyncs again.
    menus::thinBakedSlices (*sequence, added);
    state.selection.clear();
    state.selection.noteIds = added;
    // The set is ordered, so the primary note is the slice with the lowest id. If nothing was
    // added the selection stays empty.
    if (!added.empty())
        state.selection.primaryNoteId = *added.begin();
    kept.chop.clear();
    kept.chopKept = false;
    closeChopDialogLater();
}

// Needs no open dialog, only the kept originals, and pushes no undo step because the previews
// pushed none.
void PianoRollEditor::cancelChopDialog()
{
    auto& kept = state.dialogOriginals;
    if (kept.chopKept)
        restoreChopRecords (*sequence, kept.chop);
    kept.chop.clear();
    kept.chopKept = false;
    closeChopDialogLater();
}
