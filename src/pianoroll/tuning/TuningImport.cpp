// Importing a Scala scale or keyboard map into Tuning Snap: the chooser, then the file read and
// checked, written into the user's library, found there again and selected with snap on.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/dialogs/NoteRowSettings.h"
#include "transforms/Scala.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"

using namespace quillotone;

namespace
{
constexpr int unreadableMs = 3000, mapMessageMs = 5000, savedMessageMs = 2500, saveFailedMs = 4000;

// Both ways of choosing a file, the hook and the native chooser, are fed from this one request, so
// title, filter and start folder stay the same for both.
FileChooserRequest tuningImportRequest()
{
    FileChooserRequest r;
    r.title = "Import a Scala scale (.scl) or keyboard map (.kbm)";
    r.filter = "*.scl;*.kbm";
    r.startFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return r;
}
} // namespace

void PianoRollEditor::openTuningImportChooser()
{
    const auto request = tuningImportRequest();
    // The answer can arrive long after this method has returned, so it holds a SafePointer: when
    // the editor has been deleted meanwhile, getComponent gives null and the file is dropped.
    juce::Component::SafePointer<PianoRollEditor> self (this);
    auto answer = [self] (const juce::File& file)
    {
        if (auto* roll = self.getComponent())
            roll->onTuningImportChosen (file);
    };
    if (hooks.chooseFile)
    {
        hooks.chooseFile (request, answer);
        return;
    }
    // A second import replaces (and so closes) the first chooser.
    tuningImportChooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.filter, false);
    // launchAsync returns at once and the chooser has to outlive the dialog, hence the member that
    // owns it. Cancelling yields an empty File, which onTuningImportChosen turns away at its first
    // test.
    tuningImportChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                      [answer] (const juce::FileChooser& chooser) { answer (chooser.getResult()); });
}

void PianoRollEditor::onTuningImportChosen (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    const auto name = file.getFileName();
    TuningPreset record;
    // The extension alone picks the parser: .kbm in either case goes to the keyboard map branch,
    // and whatever else was chosen is read as a Scala scale.
    if (file.getFileExtension().equalsIgnoreCase (".kbm"))
    {
        juce::String text, reason;
        const auto header = readScalaText (file, text, reason) ? parseKeyboardMapHeader (text) : KeyboardMapHeader {};
        if (!header.valid)
        {
            showStatusMessage ("Not a readable keyboard map: " + name, unreadableMs);
            return;
        }
        // The map is laid over a scale: the active tuning, else the selected one loaded now, else
        // twelve equal steps when loading leaves none active.
        if (!state.hasActiveTuning)
            loadSelectedTuning();
        const auto base = state.hasActiveTuning ? state.activeTuning : makeEdoTuning (12);
        record = applyKeyboardMap (base, header, file.getFileNameWithoutExtension());
        showStatusMessage ("Keyboard map: 1/1 on " + noteNameWithOctave (header.middleNote) + ", " + noteNameWithOctave (header.referenceNote) + " = "
                               + juce::String (header.referenceFrequency, 2) + " Hz (rows snap to the nearest degree; the key-by-key map is not used)",
                           mapMessageMs);
    }
    else
    {
        juce::String text, reason;
        if (!readScalaText (file, text, reason))
        {
            showStatusMessage ("Not a readable Scala file: " + name, unreadableMs);
            return;
        }
        const auto stem = file.getFileNameWithoutExtension();
        const auto scale = parseScalaScale (text, stem.isNotEmpty() ? stem : name, file.getFullPathName());
        if (const auto problem = scalaScaleProblem (scale, name); problem.isNotEmpty())
        {
            showStatusMessage (problem, unreadableMs);
            return;
        }
        record = scale.tuning;
    }

    const auto outcome = writeTuningFile (record);
    // The library is read back after the write, so the new record is in the list that is searched.
    // The first entry with the record's name is taken, and no match counts as a failure even when
    // the write reported success.
    const auto catalogueSize = (int) buildTuningCatalogue().size();
    const auto library = readTuningLibrary();
    int found = -1;
    for (size_t i = 0; i < library.size() && found < 0; ++i)
        if (library[i].name == record.name)
            found = (int) i;
    if (outcome.result != TuningWriteResult::written || found < 0)
    {
        // The selection stays as it was; the user learns why nothing changed.
        const auto message = tuningWriteFailureMessage (record.name, outcome);
        showStatusMessage (message.isNotEmpty() ? message : "Could not save the tuning " + record.name + ": it could not be read back", saveFailedMs);
        return;
    }
    // Library ids follow on from the catalogue's: with 40 catalogue entries and the record at
    // library index 2 the id is 42. It must be set before loadSelectedTuning, which works from the
    // selection.
    state.tuningId = catalogueSize + found;
    state.tuningSnapOn = true;
    loadSelectedTuning();
    updateOldTuningHint();
    rowsettings::updateKeyColumnWidth (*this);
    if (record.kbmMiddleNote < 0)
        showStatusMessage ("Tuning Snap: " + record.name + "  (" + juce::String (record.numIntervals) + " notes)", savedMessageMs);
    repaint();
}
