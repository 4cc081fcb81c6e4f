/*
 * Moves whole sketches between disk and the audio processor: open, save, save under a new name,
 * and a timed save in the background. Opening runs from a chooser through openSketchFile, which
 * checks the bytes and puts up the dialog, to applySketchOpenChoice, which loads those same bytes.
 * Foreground saves meet in writeSketchFile, while autosaveIfDue takes a snapshot and leaves
 * encoding and writing to backgroundSave. The paths share lastStoredVersion, the note version that
 * the autosave compares with the live one to decide whether there is anything new to write.
 * Callbacks that may outlive this object test a weak reference before they touch it.
 */
#include "editor/SketchFileActions.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"
#include "sketch/SketchFiles.h"

namespace
{
    constexpr int kWriteAttempts = 5;
    constexpr int kWritePauseMs = 100;
    constexpr juce::int64 kMouseGraceMs = 60000;

    // Only exactly 1 is singular, so an empty roll reads "0 notes".
    juce::String noteCountText (int count)
    {
        return juce::String (count) + (count == 1 ? " note" : " notes");
    }
} // namespace

SketchFileActions::SketchFileActions (QuillotoneAudioProcessor& p, AppSettings& s, Hooks h, juce::Component* parent,
                                      juce::Random tagSource)
    : processor (p), settings (s), hooks (std::move (h)), dialogParent (parent)
{
    // Drawn once and kept for the object's lifetime, so each autosave hands the same tag to
    // chooseAutosaveTarget.
    autosaveTag = quillotone::makeAutosaveTag (tagSource);
    // A sketch the host restored before the editor opened is not a change of the user's.
    lastStoredVersion = noteVersion();
}

SketchFileActions::~SketchFileActions()
{
    // Quitting waits for a running autosave, and its ending still runs.
    backgroundSave.waitUntilDone();
    if (sketchOpenDialog != nullptr && sketchOpenDialog->getParentComponent() != nullptr)
        sketchOpenDialog->getParentComponent()->removeChildComponent (sketchOpenDialog.get());
}

//==================================================================================================
std::uint64_t SketchFileActions::noteVersion() const
{
    // The autosave sees only what moves this counter; a change that leaves it alone does not make
    // an autosave due.
    return processor.getLiveSequence().getVersion();
}

juce::String SketchFileActions::currentSketchFile() const
{
    // The path is copied out while the lock is held, so callers can use the result after the lock
    // is released.
    const juce::ScopedLock sl (processor.getSketchStateLock());
    return processor.getSketchSettings().sketchPath;
}

void SketchFileActions::setCurrentSketchFile (const juce::String& path)
{
    const juce::ScopedLock sl (processor.getSketchStateLock());
    processor.getSketchSettings().sketchPath = path;
}

void SketchFileActions::markSaved (std::uint64_t version)
{
    const juce::ScopedLock sl (processor.getSketchStateLock());
    // This baseline belongs to the document and is kept apart from lastStoredVersion, which
    // belongs to this object and which autosaveIfDue compares.
    processor.getSketchDocument().savedNoteVersion = version;
}

void SketchFileActions::warn (const juce::String& title, const juce::String& text)
{
    if (hooks.showWarning)
        hooks.showWarning (title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
}

void SketchFileActions::status (const juce::String& text, int durationMs)
{
    if (hooks.showStatus)
        hooks.showStatus (text, durationMs);
}

void SketchFileActions::defaultChooseFile (const ChooserRequest& request, ChooserCallback callback)
{
    auto chooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.filter);
    // The chooser has to stay alive until its asynchronous callback has run, hence a member slot.
    // Open and save have separate slots, so starting one kind does not close the other.
    auto& slot = request.saveMode ? saveFileChooser : openFileChooser;
    slot = std::move (chooser); // a new chooser replaces (and closes) the previous one of its kind
    const int flags = request.saveMode
                          ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                             juce::FileBrowserComponent::warnAboutOverwriting)
                          : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    juce::WeakReference<SketchFileActions> safe (this);
    // Cancelling also reaches the callback, with an empty File; the callbacks passed in here take
    // that as "do nothing".
    slot->launchAsync (flags,
                       [safe, callback] (const juce::FileChooser& fc)
                       {
                           if (safe != nullptr)
                               callback (fc.getResult());
                       });
}

//==================================================================================================
void SketchFileActions::openSketch()
{
    ChooserRequest request{"Open Sketch", settings.getSketchFolder(), "*.qo", false};
    juce::WeakReference<SketchFileActions> safe (this);
    auto onChosen = [safe] (const juce::File& result)
    {
        if (safe == nullptr || result == juce::File() || !result.existsAsFile())
            return;
        // The folder is remembered before the contents are checked, so it stays even when
        // openSketchFile then refuses the file.
        safe->settings.setSketchFolder (result);
        safe->openSketchFile (result);
    };
    if (hooks.chooseFile)
        hooks.chooseFile (request, onChosen);
    else
        defaultChooseFile (request, onChosen);
}

// Reads the whole file up front and does not go back to disk. What is loaded after the user
// answers is exactly what was checked here, even if the file changes or disappears while the
// dialog is up.
void SketchFileActions::openSketchFile (const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return;

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
    {
        warn ("Open Sketch", "Failed to read file:\n" + file.getFullPathName());
        return;
    }
    // Anything that is not the framework's XML container is not a sketch: asking what to take from
    // it would only end in a refused load, and it must never become the file that Save overwrites.
    // The file may come from anywhere: it is read with the loader's checks, never by the bare parser.
    juce::String whyNot;
    // The size test comes first because the reader takes an int: 2147483647 bytes still pass, one
    // more is refused before the cast could wrap.
    if (bytes.getSize() > (size_t)std::numeric_limits<int>::max() ||
        quillotone::readSketchDocument (bytes.getData(), (int)bytes.getSize(), whyNot) == nullptr)
    {
        warn ("Open Sketch", "Not a sketch file:\n" + file.getFullPathName());
        return;
    }

    // Hidden only once the file has passed its checks, so a refused file leaves the plug-in editor
    // as it was. applySketchOpenChoice shows it again for every answer, cancelling included.
    if (hooks.hidePluginEditor)
        hooks.hidePluginEditor();

    if (sketchOpenDialog != nullptr && sketchOpenDialog->getParentComponent() != nullptr)
        sketchOpenDialog->getParentComponent()->removeChildComponent (sketchOpenDialog.get());

    const float scale = hooks.interfaceScale ? hooks.interfaceScale() : 1.0f;
    sketchOpenDialog =
        std::make_unique<SketchOpenDialog> (quillotone::sketchDisplayName (file.getFullPathName()), scale);

    juce::WeakReference<SketchFileActions> safe (this);
    const auto path = file.getFullPathName();
    // The bytes are captured by value because the local block is gone by the time the user
    // answers.
    sketchOpenDialog->onResult = [safe, bytes, path] (int choice)
    {
        if (safe != nullptr)
            safe->applySketchOpenChoice (choice, bytes, path);
    };

    if (dialogParent != nullptr)
    {
        // Covering the parent completely is what lets the dialog receive clicks beside its panel,
        // which it treats as cancelling.
        sketchOpenDialog->setBounds (0, 0, dialogParent->getWidth(), dialogParent->getHeight());
        dialogParent->addAndMakeVisible (*sketchOpenDialog);
        sketchOpenDialog->toFront (true);
    }
}

// When called from the dialog, bytes and path refer to copies held inside that dialog's onResult.
// Destroying the dialog here would pull them away in mid-load, so it is only moved to
// retiredDialog until the call has returned.
void SketchFileActions::applySketchOpenChoice (int choice, const juce::MemoryBlock& bytes, const juce::String& path)
{
    // Without a dialog both flags stay false: the sketch's notes replace the roll and its look is
    // not held back.
    bool addToRoll = false, keepLook = false;
    if (sketchOpenDialog != nullptr)
    {
        addToRoll = sketchOpenDialog->addToRoll;
        keepLook = sketchOpenDialog->keepLook;
        if (auto* parent = sketchOpenDialog->getParentComponent())
            parent->removeChildComponent (sketchOpenDialog.get());
        // We may be inside the dialog's own callback: it goes once that has returned.
        retiredDialog = std::move (sketchOpenDialog);
        juce::WeakReference<SketchFileActions> safe (this);
        juce::MessageManager::callAsync (
            [safe]
            {
                if (safe != nullptr)
                    safe->retiredDialog.reset();
            });
    }

    if (hooks.showPluginEditor)
        hooks.showPluginEditor();

    // A choice outside this range ends here with nothing loaded, after the dialog has gone and the
    // plug-in editor is back.
    if (choice < SketchOpenDialog::everything || choice > SketchOpenDialog::synthOnly)
        return;

    // Each part is excluded by the one choice that leaves it out, so "everything" turns both on.
    const bool loadNotes = choice != SketchOpenDialog::synthOnly;
    const bool loadSynth = choice != SketchOpenDialog::midiOnly;

    // Every load is one undoable step.
    auto& seq = processor.getLiveSequence();
    const bool replacesNotes = loadNotes && !addToRoll;
    // Taken before the load, since afterwards the old notes may be out of reach. The other arm is
    // an empty value of the same type, used when the notes on the roll stay.
    const auto notesBefore = replacesNotes ? seq.getSharedNotes() : decltype (seq.getSharedNotes()) {};
    const auto lanesBefore = replacesNotes ? seq.getCCLanes() : NoteSequence::CCLaneList {};
    // Serves the loads that keep the undo history; a load that clears it is handled further down.
    seq.pushUndoState();
    processor.loadSketchSelective (bytes.getData(), bytes.getSize(), loadNotes, loadSynth, addToRoll, keepLook);

    // The load error is ignored when notes were added to the roll. For synth only it still counts,
    // even with addToRoll ticked.
    const bool refused = !(loadNotes && addToRoll) && processor.getLastSketchLoadError().isNotEmpty();
    // Returning here keeps the current file and both baselines, so a later Save cannot go to the
    // refused file.
    if (refused)
    {
        warn ("Open Sketch", "Could not open sketch:\n" + path + "\n" + processor.getLastSketchLoadError());
        return;
    }
    if (replacesNotes && !seq.canUndo())
    {
        // A sketch's notes start the history afresh; the notes they replaced become the step back.
        const auto notesAfter = seq.getSharedNotes();
        const auto lanesAfter = seq.getCCLanes();
        // The old contents return just long enough to be recorded. If the roll held A and the
        // sketch holds B, this sets A, pushes it, then sets B: B is live and A is one undo away.
        // Notes and controller lanes must be swapped together, or the undo step would mix the two
        // sketches.
        seq.beginBatch();
        seq.setSharedNotes (notesBefore);
        seq.setCCLanes (lanesBefore);
        seq.pushUndoState();
        seq.setSharedNotes (notesAfter);
        seq.setCCLanes (lanesAfter);
        seq.endBatch();
    }

    // Read only now, because the swaps above may have moved the version.
    const auto version = noteVersion();
    // Only a sketch that replaced the notes becomes the current file. After adding notes or taking
    // just the synth, Save still writes to the earlier file.
    if (loadNotes && !addToRoll)
    {
        setCurrentSketchFile (path);
        settings.addRecentSketch (path);
        markSaved (version);
    }
    lastStoredVersion = version;

    if (hooks.repaintRoll)
        hooks.repaintRoll();
}

juce::StringArray SketchFileActions::getOpenRecentEntries() const
{
    juce::StringArray entries;
    // Missing files are skipped in the result but stay in the settings, so they reappear if the
    // file comes back. The absolute-path test must precede juce::File, which does not accept
    // relative paths.
    for (const auto& path : settings.recentSketches)
        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            entries.add (path);
    return entries;
}

// Loads nothing itself: the processor must already hold the sketch, because the version read here
// becomes the saved one.
void SketchFileActions::noteSketchOpened (const juce::File& file)
{
    setCurrentSketchFile (file.getFullPathName());
    settings.addRecentSketch (file.getFullPathName());
    markSaved (noteVersion());
    lastStoredVersion = noteVersion();
}

//==================================================================================================
bool SketchFileActions::writeSketchFile (const juce::File& file, bool quiet, const juce::String& revisionKind)
{
    // One save at a time: a running autosave finishes (revision and all) before this one begins.
    backgroundSave.waitUntilDone();
    // The order is begin, capture the state, write, finish. The finish also runs after a failed
    // write, with false, so no revision is left open.
    processor.beginSketchRevision (revisionKind);
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    // An empty state is refused by the writer: the file on disk stays as it was.
    const bool written = safefiles::writeDataAtomically (file, bytes, kWriteAttempts, kWritePauseMs);
    processor.finishSketchRevision (written);

    if (!written && !quiet)
        warn ("Save Sketch", "Failed to save sketch to:\n" + file.getFullPathName());
    return written;
}

void SketchFileActions::saveSketch()
{
    const auto path = currentSketchFile();
    // Save As takes over when there is no usable path or its folder is gone. The file itself need
    // not exist: if only the file was deleted, it is written again in place.
    if (path.isEmpty() || !juce::File::isAbsolutePath (path) || !juce::File (path).getParentDirectory().isDirectory())
    {
        saveSketchAs();
        return;
    }

    const juce::File file (path);
    if (!writeSketchFile (file, false, "save"))
        return;

    lastStoredVersion = noteVersion();
    settings.addRecentSketch (path);
    status ("Saved " + file.getFileName(), 2500);

    if (hooks.showToast)
    {
        // For one note and no plug-in the toast reads "Saved Tune.qo  (1 note)"; a plug-in name
        // follows the count after a middle dot.
        auto count = noteCountText (processor.getLiveSequence().getNoteCount());
        const auto plugin = hooks.hostedPluginName ? hooks.hostedPluginName() : juce::String();
        if (plugin.isNotEmpty())
            count << "  " << juce::String::charToString ((juce::juce_wchar)0x00B7) << "  " << plugin;
        hooks.showToast ("Saved " + file.getFileName() + "  (" + count + ")",
                         file.getParentDirectory().getFullPathName());
    }
}

void SketchFileActions::saveSketchAs()
{
    ChooserRequest request{"Save Sketch", settings.getSketchFolder(), "*.qo", true};
    juce::WeakReference<SketchFileActions> safe (this);
    auto onChosen = [safe] (const juce::File& chosen)
    {
        if (safe == nullptr || chosen == juce::File() || chosen.isDirectory())
            return;
        auto& self = *safe;
        self.settings.setSketchFolder (chosen);
        const auto file = quillotone::withSketchExtension (chosen);
        // The file is the sketch's from this write on: its name and path go into the very bytes
        // written, and the previous file stays current when the write fails.
        const auto previous = self.currentSketchFile();
        self.setCurrentSketchFile (file.getFullPathName());
        // Quiet, so that the previous path is back in place before the warning is raised below.
        if (!self.writeSketchFile (file, true, "saveas"))
        {
            self.setCurrentSketchFile (previous);
            self.warn ("Save Sketch", "Failed to save sketch to:\n" + file.getFullPathName());
            return;
        }
        self.settings.addRecentSketch (file.getFullPathName());
        self.lastStoredVersion = self.noteVersion();
        self.status ("Saved " + file.getFileName(), 2500);
    };
    if (hooks.chooseFile)
        hooks.chooseFile (request, onChosen);
    else
        defaultChooseFile (request, onChosen);
}

//==================================================================================================
void SketchFileActions::autosaveIfDue()
{
    // Made to be called repeatedly: each call measures the time itself and leaves at the first
    // condition that is not met.
    if (!settings.autosaveEnabled)
        return;

    const auto now = hooks.nowMs ? hooks.nowMs() : juce::Time::currentTimeMillis();
    // Zero means the clock has not started. The first call only starts it, so no autosave comes
    // sooner than one interval later.
    if (lastAutosaveCheckTime == 0)
    {
        lastAutosaveCheckTime = now;
        return;
    }

    // Out-of-range settings are clamped: 0 gives 60000 ms and 90 gives 3600000 ms.
    const juce::int64 interval = (juce::int64)juce::jlimit (1, 60, settings.autosaveIntervalMin) * 60000;
    const auto elapsed = now - lastAutosaveCheckTime;
    if (elapsed < interval)
        return;

    const bool mouseDown = hooks.mouseButtonDown
                               ? hooks.mouseButtonDown()
                               : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); // not the realtime query (see RollMouse)
    // A held button postpones the save without restarting the clock. At a 5-minute interval it
    // runs on the first call after release, or once 360000 ms have passed even if the button is
    // still down.
    if (mouseDown && elapsed < interval + kMouseGraceMs)
        return;

    // The clock restarts before the remaining checks, so a busy saver, unchanged notes or a failed
    // write all wait a full interval for the next try.
    lastAutosaveCheckTime = now;

    // The previous autosave is still writing: this one waits for the next interval.
    if (backgroundSave.isBusy())
        return;

    const auto version = noteVersion();
    if (version == lastStoredVersion)
        return;
    if (processor.getLiveSequence().getNoteCount() == 0)
        return;

    juce::String instanceName;
    {
        const juce::ScopedLock sl (processor.getSketchStateLock());
        instanceName = processor.getSketchDocument().instanceName;
    }
    const auto appData = hooks.appDataFolder ? hooks.appDataFolder() : getAppDataFolder();
    const auto target = quillotone::chooseAutosaveTarget (currentSketchFile(), appData, settings.autosaveNextToSketch,
                                                          instanceName, autosaveTag);
    if (!target.folder.isDirectory())
        target.folder.createDirectory();
    // Tests the folder itself after the attempt to create it; if it still is not there, this round
    // ends silently.
    if (!target.folder.isDirectory())
        return;

    const juce::Time stamp (now);
    const auto file = target.folder.getChildFile (target.base + quillotone::kAutosaveMarker +
                                                  quillotone::autosaveStamp (stamp) + quillotone::kSketchExtension);

    // The message thread takes the snapshot (a small tree and shared note lists); encoding and
    // writing run on the saver's thread, through the same atomic replacement as every save.
    processor.beginSketchRevision ("autosave");
    auto snapshot = std::make_shared<quillotone::SketchSnapshot> (processor.takeSketchSnapshot());
    // The completion must finish the revision even when this object is gone, so it holds the
    // processor directly. The processor therefore has to outlive the save, and the destructor's
    // wait covers that as long as the processor outlives this object.
    auto* owner = &processor;
    juce::WeakReference<SketchFileActions> safe (this);
    backgroundSave.start (
        [owner, snapshot, file]
        {
            juce::MemoryBlock bytes;
            owner->encodeSketchSnapshot (*snapshot, bytes);
            return safefiles::writeDataAtomically (file, bytes, kWriteAttempts, kWritePauseMs);
        },
        [safe, owner, version, file, target, stamp] (bool written)
        {
            // Edits made while it was written are not in it: only the snapshot's version is saved.
            owner->finishSketchRevision (written, version);
            if (safe == nullptr || !written)
                return;
            auto& self = *safe;
            // If version 40 was captured and edits have since reached 43, the baseline becomes 40
            // and the next check still finds something to save. A failed write never gets here, so
            // its notes stay due.
            self.lastStoredVersion = version;
            self.lastAutosaveFile = file;
            const auto current = self.currentSketchFile();
            // Old autosaves are pruned only after the new one is on disk, so a failed write costs
            // none of them. A keep setting of 0 counts as 1.
            quillotone::pruneAutosaves (target.folder, target.base,
                                        juce::jlimit (1, 100, self.settings.autosaveKeep),
                                        juce::File::isAbsolutePath (current) ? juce::File (current) : juce::File());
            self.status ("Autosaved " + stamp.formatted ("%H:%M"), 2000);
        });
}

void SketchFileActions::forgetCurrentSketch()
{
    // With the path empty, the next saveSketch turns into Save As.
    setCurrentSketchFile ({});
    lastStoredVersion = noteVersion();
    markSaved (lastStoredVersion);
}
