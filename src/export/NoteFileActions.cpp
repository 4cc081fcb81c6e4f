/*
 * Runs the note-file side of export, import and merge: ask for a file, check the answer, then
 * write it or load its notes into the live sequence. Choosers and message boxes go through a hook
 * when one is set and fall back to the JUCE dialog otherwise. Choosers answer asynchronously, so
 * each callback holds a weak reference and does nothing once the object is gone. Sketch values
 * that belong together are copied under the sketch state lock, which is released before a file is
 * written or settings are applied.
 */
#include "export/NoteFileActions.h"

#include "export/MidiFileImport.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

namespace
{
    // Used both in the chooser request and in the native chooser built below, so a hook and the
    // native dialog show the same title and filter.
    constexpr const char* importNotesTitle = "Import MIDI / MPE File";
    constexpr const char* mergeNotesTitle = "Merge MIDI / MPE File";
    constexpr const char* notesFileFilter = "*.mid;*.midi;*.mpe";
} // namespace

std::unique_ptr<juce::FileChooser> makeImportNotesChooser (const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> (importNotesTitle, startFolder, notesFileFilter, true);
}

std::unique_ptr<juce::FileChooser> makeMergeNotesChooser (const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> (mergeNotesTitle, startFolder, notesFileFilter, true);
}

NoteFileActions::NoteFileActions (QuillotoneAudioProcessor& p, AppSettings& s, Hooks h)
    : processor (p), settings (s), hooks (std::move (h))
{
}

NoteFileActions::~NoteFileActions() = default;

//==================================================================================================
void NoteFileActions::choose (const ChooserRequest& request, ChooserCallback callback, ChooserFactory makeChooser)
{
    // A hook takes over completely: it gets the request and the callback, and neither makeChooser
    // nor the two chooser members are touched.
    if (hooks.chooseFile)
    {
        hooks.chooseFile (request, std::move (callback));
        return;
    }
    // One slot for saving and one for opening, so a new save dialog leaves an open dialog alone.
    // The slot must own the chooser, because launchAsync returns at once and destroying the
    // chooser would end its dialog.
    auto& slot = request.saveMode ? saveFileChooser : openFileChooser;
    // A new chooser replaces (and closes) the previous one of its kind.
    slot = makeChooser != nullptr
               ? makeChooser (request.startFolder)
               : std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.filter, true);
    const int flags = request.saveMode
                          ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles)
                          : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    juce::WeakReference<NoteFileActions> safe (this);
    // A cancelled dialog still calls back, with an empty File, so every callback passed in here
    // has to cope with that value.
    slot->launchAsync (flags,
                       [safe, callback] (const juce::FileChooser& fc)
                       {
                           if (safe != nullptr)
                               callback (fc.getResult());
                       });
}

void NoteFileActions::warn (const juce::String& title, const juce::String& text)
{
    if (hooks.showWarning)
        hooks.showWarning (title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
}

void NoteFileActions::inform (const juce::String& title, const juce::String& text)
{
    if (hooks.showInfo)
        hooks.showInfo (title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}

std::vector<NoteData> NoteFileActions::renderNotes()
{
    // The hook is asked on each call, so an export gets the notes as they are once the file has
    // been chosen, not as they were when the dialog opened.
    return hooks.renderNotes ? hooks.renderNotes() : processor.getSketchNotes();
}

//==================================================================================================
int NoteFileActions::resolveExportLayout() const
{
    const auto& sk = processor.getSketchSettings();
    return resolveMidiExportLayout (settings.exportMidiFormat, true, sk.midiOutputMode, sk.multiChannelOut);
}

juce::String NoteFileActions::exportMidiTitle (int layout) const
{
    // A negative layout is replaced by the one in force now, so the title names a real layout even
    // when the caller passes -1.
    return "Export MIDI File (" + midiExportLayoutLabel (layout >= 0 ? layout : resolveExportLayout()) + ")";
}

MidiExportOptions NoteFileActions::makeExportOptions() const
{
    return makeMidiExportOptions (processor, settings);
}

MidiExportOptions makeMidiExportOptions (QuillotoneAudioProcessor& processor, const AppSettings& settings)
{
    MidiExportOptions o;
    {
        const auto& sk = processor.getSketchSettings();
        o.layout = resolveMidiExportLayout (settings.exportMidiFormat, true, sk.midiOutputMode, sk.multiChannelOut);
    }
    // The setting is clamped before use: 0 becomes 1 and 200 becomes 96.
    o.bendRange = juce::jlimit (1, 96, settings.exportBendRange);
    o.includePressure = settings.exportIncludePressure;
    o.includeSlide = settings.exportIncludeSlide;
    o.includePan = settings.exportIncludePan;
    o.oneTrackPerChannel = settings.exportOneTrackPerChannel;
    // Held until the return, so tempo, time signature, channel range and loop bounds are all read
    // under one hold of the lock.
    const juce::ScopedLock sl (processor.getSketchStateLock());
    const auto& sk = processor.getSketchSettings();
    o.tempoBpm = sk.tempoBpm;
    o.timeSigNumerator = sk.timeSigNum;
    o.timeSigDenominator = sk.timeSigDen;
    // The two channels may be stored in either order. With multiChLo 12 and multiChHi 3 the range
    // is 3 to 12; with 0 and 20 it is clamped to 1 to 16.
    o.multiChannelLow = juce::jlimit (1, 16, std::min (sk.multiChLo, sk.multiChHi));
    o.multiChannelHigh = juce::jlimit (1, 16, std::max (sk.multiChLo, sk.multiChHi));
    // The sketch's file name names the track; a sketch never saved is "Quillotone".
    o.trackName = sk.sketchPath.isNotEmpty() ? safefiles::storedFileStem (sk.sketchPath) : juce::String ("Quillotone");
    // Range 1 is the loop; the selection (2) needs the roll and is the whole sketch without it. A
    // loop switched off ends nowhere (999999): the whole sketch then.
    if (settings.exportMidiRange == 1 && sk.loopEndEffective > sk.loopWrapStart && sk.loopEndEffective < 100000.0)
    {
        o.rangeStart = sk.loopWrapStart;
        o.rangeEnd = sk.loopEndEffective;
    }
    return o;
}

juce::File NoteFileActions::writeExportFile (int layout)
{
    // The hook receives the layout unresolved, so it must handle -1 itself.
    if (hooks.writeExportFile)
        return hooks.writeExportFile (layout);
    auto options = makeExportOptions();
    // Only the layout is overridden; the remaining options still come from the settings and the
    // sketch.
    if (layout >= 0)
        options.layout = layout;
    return writeExportMidiTempFile (renderNotes(), options, processor.getLiveSequence().getCCLanes());
}

void NoteFileActions::exportMidiFile (int layout)
{
    // Anything outside 0 to 4 becomes -1, so 7 behaves like no layout given. The -1 is passed on,
    // and the layout is resolved for the title here and for the file after the choice.
    layout = layout >= 0 && layout <= 4 ? layout : -1;
    ChooserRequest request{exportMidiTitle (layout), settings.getBrowseFolder(), "*.mid", true};
    juce::WeakReference<NoteFileActions> safe (this);
    choose (request,
            [safe, layout] (const juce::File& result)
            {
                if (safe != nullptr && result != juce::File())
                    safe->exportMidiFileTo (result, layout);
            });
}

void NoteFileActions::exportMidiFileTo (const juce::File& chosen, int layout)
{
    // Checked here as well as in the chooser callback, since this method can be called directly.
    if (chosen == juce::File() || chosen.isDirectory())
        return;
    // Set before writing, so the next dialog starts from this choice even when the export fails.
    settings.setBrowseFolder (chosen);
    const juce::File target (withForcedExtension (chosen.getFullPathName(), ".mid"));
    const auto made = writeExportFile (layout);
    // The temporary file stays: the export clears its own old ones.
    if (made != juce::File() && made.existsAsFile() && safefiles::replaceFileAtomically (made, target))
        return;
    warn ("Export MIDI", exportMidiFailure);
}

void NoteFileActions::exportMpeSketch()
{
    ChooserRequest request{"Export MPE File", settings.getBrowseFolder(), "*.mpe", true};
    juce::WeakReference<NoteFileActions> safe (this);
    choose (request,
            [safe] (const juce::File& result)
            {
                if (safe != nullptr && result != juce::File())
                    safe->exportMpeSketchTo (result);
            });
}

void NoteFileActions::exportMpeSketchTo (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.isDirectory())
        return;
    settings.setBrowseFolder (chosen);
    const juce::File target (withForcedExtension (chosen.getFullPathName(), ".mpe"));
    const auto notes = renderNotes();
    // Only the loop values are copied under the lock. The block ends before writeFile, so the lock
    // is not held during disk access.
    mpesketch::LoopValues loop;
    {
        const juce::ScopedLock sl (processor.getSketchStateLock());
        const auto& sk = processor.getSketchSettings();
        loop.loopEndBeat = sk.loopEndBeat;
        loop.loopEndManual = sk.loopEndManual;
        loop.loopCount = sk.loopCount;
    }
    if (!mpesketch::writeFile (target, notes, loop))
        warn ("Export MPE Sketch", exportMpeFailure);
}

void NoteFileActions::importNotesFile()
{
    ChooserRequest request{importNotesTitle, settings.getBrowseFolder(), notesFileFilter, false};
    juce::WeakReference<NoteFileActions> safe (this);
    choose (
        request,
        [safe] (const juce::File& result)
        {
            // An empty result is passed on as it is: applyNotesFile rejects it before changing
            // anything.
            if (safe != nullptr)
                safe->applyNotesFile (result, true);
        },
        &makeImportNotesChooser);
}

void NoteFileActions::mergeNotesFile()
{
    ChooserRequest request{mergeNotesTitle, settings.getBrowseFolder(), notesFileFilter, false};
    juce::WeakReference<NoteFileActions> safe (this);
    choose (
        request,
        [safe] (const juce::File& result)
        {
            if (safe != nullptr)
                safe->applyNotesFile (result, false);
        },
        &makeMergeNotesChooser);
}

bool NoteFileActions::applyNotesFile (const juce::File& file, bool replace)
{
    if (file == juce::File() || !file.existsAsFile())
        return false;
    settings.setBrowseFolder (file);

    juce::String problem;
    const auto notes = readNotesFile (file, &problem);
    // Reached before the undo state is pushed, so a file without notes leaves both the sketch and
    // the undo history as they were. An unreadable file and one with no notes show the same
    // message.
    if (notes.empty())
    {
        // The reason stays out of the box, whose text is fixed; it goes to the debugger output.
        DBG ("Notes file " << file.getFullPathName() << ": " << problem);
        inform (replace ? "Import" : "Merge", "No notes found in: " + file.getFileName());
        return false;
    }

    // One undo step and one published snapshot for the whole file.
    auto& seq = processor.getLiveSequence();
    // The order matters: the undo state is taken while the old notes are still there, and clearing
    // happens inside the batch, so the emptied sequence is not published on its own. Each
    // beginBatch needs its endBatch.
    seq.pushUndoState();
    seq.beginBatch();
    if (replace)
        seq.clearNotes();
    for (const auto& n : notes)
        seq.insertNote (n);
    seq.endBatch();

    const bool standalone = hooks.isStandalone ? hooks.isStandalone() : juce::JUCEApplicationBase::isStandaloneApp();
    // The file's tempo is taken over only by an import in the standalone program. A merge, a run
    // inside a host or a file without a tempo keeps the current one.
    if (replace && standalone)
        if (const auto bpm = readMidiFileTempo (file))
        {
            {
                // The inner block releases the lock before applySketchSettings runs.
                const juce::ScopedLock sl (processor.getSketchStateLock());
                processor.getSketchSettings().tempoBpm = *bpm;
            }
            processor.applySketchSettings();
        }

    if (hooks.repaintRoll)
        hooks.repaintRoll();
    return true;
}
