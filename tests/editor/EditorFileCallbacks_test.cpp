// The editor's file completions as functions of the chosen file, on a real processor: save, import
// and merge, the exports, the audio save and scan answers, the overlay, and New Workspace's reset.
#include "editor/EditorRig.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using edtest::EditorRig;
    using edtest::pumpUntil;

    // Wipes what an earlier run left, so file counts and existence checks start from an empty
    // folder. A second call with the same name deletes the first caller's files, hence a name of
    // its own for each test.
    juce::File tempFolder (const juce::String& name)
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }

    // Reads the state the way a host would store it, so the tests see attributes such as dirty and
    // sketchId as they are written out. The result is null if the block is not JUCE's binary XML;
    // the callers use it without checking.
    std::unique_ptr<juce::XmlElement> stateXml (QuillotoneAudioProcessor& p)
    {
        juce::MemoryBlock data;
        p.getStateInformation (data);
        return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    }

    // A MIDI file of `notes` notes whose first track carries one tempo event (none when negative).
    juce::File writeMidiFile (const juce::File& file, int microsecondsPerQuarter, int notes)
    {
        juce::MidiMessageSequence track;
        // Zero still writes an event, which the import test needs for its zero tempo row; a
        // negative value leaves the event out.
        if (microsecondsPerQuarter >= 0)
            track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), 0.0);
        for (int i = 0; i < notes; ++i)
        {
            // At 480 ticks per quarter, note i starts on beat i and lasts half a beat: with two
            // notes, key 60 sounds from tick 0 to 240 and key 61 from 480 to 720.
            track.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8)100), 480.0 * i);
            track.addEvent (juce::MidiMessage::noteOff (1, 60 + i), 480.0 * i + 240.0);
        }
        track.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        // A FileOutputStream on an existing file continues at its end, so the old file has to go
        // first; the tempo test writes the same names several times. The stream closes when the
        // function returns, before a caller reads the file.
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && midi.writeTo (out));
        return file;
    }

    // The rig's choosers answer with the next file in `answers` and keep the callback when asked to.
    struct FileRig : EditorRig
    {
        // Has to be set before the action that opens a chooser, because without hold the callback
        // runs inside that very call.
        juce::File answer;
        std::vector<FileChooserRequest> requests;
        // Callbacks kept in the order of their requests, so held[i] belongs to requests[i] as long
        // as hold was on from the first request.
        std::vector<FileChooserCallback> held;
        bool hold = false;
        juce::StringArray infos;

        explicit FileRig (bool standalone = true) : EditorRig (standalone)
        {
            // The same lambda serves the sketch actions, the note file actions and the editor's
            // own dialogs, so every route lands in one list of requests. It captures this, and the
            // rig's own members are destroyed before the base's editor, so no chooser may be
            // opened during teardown.
            auto chooser = [this] (const FileChooserRequest& r, FileChooserCallback cb)
            {
                requests.push_back (r);
                if (hold)
                    held.push_back (std::move (cb));
                else
                    cb (answer);
            };
            editor->getFileActions().setChooseFile (chooser);
            editor->getNoteFileActions().setChooseFile (chooser);
            editor->chooseFile = chooser;
            // Title and text are joined by a bar, so one string comparison covers both.
            editor->showInfoBox = [this] (const juce::String& t, const juce::String& x) { infos.add (t + "|" + x); };
        }
    };
} // namespace

TEST (EditorFileCallbacks, SaveForcesTheSketchExtensionAndMarksTheSketchSaved)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-save");
    struct Row
    {
        const char *chosen, *written;
    };
    // The three cases of the extension rule: a missing one is added, a foreign one is replaced,
    // and the right one in another case is left as typed.
    for (const auto& r : {Row {"song", "song.qo"}, Row {"song.txt", "song.qo"}, Row {"tune.QO", "tune.QO"}})
    {
        SCOPED_TRACE (r.chosen);
        // Emptied for each row, so the count of one file further down proves that nothing was also
        // written under the name as chosen.
        folder.deleteRecursively();
        folder.createDirectory();
        rig.notes().addNote (60, 0.0, 1.0); // a change since the last save
        // Without this the clean state after the save would prove nothing, since the sketch might
        // never have been dirty.
        ASSERT_TRUE (stateXml (rig.processor)->getBoolAttribute ("dirty"));
        rig.answer = folder.getChildFile (r.chosen);
        rig.e().getFileActions().saveSketchAs();
        const auto target = folder.getChildFile (r.written);
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
        EXPECT_EQ (rig.processor.getSketchSettings().sketchPath, target.getFullPathName());
        // The newest path is expected at the front of the list, also after the earlier rows have
        // added theirs.
        EXPECT_EQ (AppSettings::instance().recentSketches[0], target.getFullPathName());
        EXPECT_EQ (rig.e().getPianoRoll().getStatusBarText ({}), "Saved " + target.getFileName());
        const auto state = stateXml (rig.processor);
        EXPECT_FALSE (state->getBoolAttribute ("dirty"));
        EXPECT_EQ (state->getStringAttribute ("revisionKind"), "saveas");
        EXPECT_TRUE (rig.warnings.isEmpty());
    }
}

TEST (EditorFileCallbacks, ImportTakesTheFileTempoOnlyInTheStandaloneProgram)
{
    const auto folder = tempFolder ("callbacks-tempo");
    struct Row
    {
        const char* file;
        int microseconds;
        bool standalone;
        double tempo;
    };
    // Tempo is 60,000,000 divided by the microseconds per quarter: 1,000,000 gives 60. The
    // extremes are clamped, 2,000 from 30,000 down to 999 and 10,000,000 from 6 up to 20. A
    // missing event or a zero leaves the default 120, as does running as a plug-in.
    const Row rows[] = {
        {"sixty.mid", 1000000, true, 60.0},    {"sixty.mid", 1000000, false, 120.0}, {"fast.midi", 2000, true, 999.0},
        {"slow.MID", 10000000, true, 20.0},    {"none.mid", -1, true, 120.0},
        {"zero.mid", 0, true, 120.0},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.file) + (r.standalone ? " standalone" : " plug-in"));
        FileRig rig (r.standalone);
        // One note beforehand tells replacing from adding: two notes after the import mean
        // replaced, three would mean merged.
        rig.notes().addNote (40, 0.0, 1.0);
        rig.answer = writeMidiFile (folder.getChildFile (r.file), r.microseconds, 2);
        rig.e().fileMenuResult (1);
        EXPECT_EQ (rig.notes().getNoteCount(), 2) << "Import replaces the notes";
        EXPECT_NEAR (rig.processor.getSketchSettings().tempoBpm, r.tempo, 1e-6);
        // The stored setting and the tempo the processor reports have to agree, not just one of
        // them.
        EXPECT_NEAR (rig.processor.getTempoBpm(), r.tempo, 1e-6);
        // Merge never takes the tempo.
        rig.answer = writeMidiFile (folder.getChildFile ("other.mid"), 500000 * 3, 1);
        // 1,500,000 microseconds is 40 BPM, which matches no row's tempo, so a merge that took it
        // would show.
        rig.e().fileMenuResult (13);
        EXPECT_NEAR (rig.processor.getSketchSettings().tempoBpm, r.tempo, 1e-6);
    }

    // An MPE file never sets the tempo, in the standalone program either.
    FileRig rig (true);
    rig.notes().addNote (40, 0.0, 1.0);
    // Exported at 133 and imported at 90: if the import took over the tempo of the exporting
    // sketch, 90 would not survive.
    rig.processor.getSketchSettings().tempoBpm = 133.0;
    const auto mpe = folder.getChildFile ("take.mpe");
    rig.answer = mpe;
    rig.e().getNoteFileActions().exportMpeSketch();
    ASSERT_TRUE (mpe.existsAsFile());
    rig.processor.getSketchSettings().tempoBpm = 90.0;
    rig.e().fileMenuResult (1);
    // One note again, not two: the MPE import replaces the notes as well, so the tempo check is
    // not passing because nothing was read.
    EXPECT_EQ (rig.notes().getNoteCount(), 1);
    EXPECT_DOUBLE_EQ (rig.processor.getSketchSettings().tempoBpm, 90.0);
}

TEST (EditorFileCallbacks, EmptyFilesAreReportedAndMergeIsOneUndoStep)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-merge");
    for (int i = 0; i < 3; ++i)
        rig.notes().addNote (50 + i, i, 1.0);
    const auto empty = folder.getChildFile ("empty.mid");
    // A file of zero bytes, which both Import and Merge have to report without touching the notes.
    ASSERT_TRUE (empty.create());
    for (int id : {1, 13})
    {
        rig.answer = empty;
        rig.e().fileMenuResult (id);
    }
    // One box per command, in the order run, each under its own command's title.
    EXPECT_EQ (rig.infos, juce::StringArray ({"Import|No notes found in: empty.mid", "Merge|No notes found in: empty.mid"}));
    EXPECT_EQ (rig.notes().getNoteCount(), 3) << "an empty file keeps the notes";

    rig.answer = writeMidiFile (folder.getChildFile ("four.mid"), 500000, 4);
    rig.e().fileMenuResult (13);
    EXPECT_EQ (rig.notes().getNoteCount(), 7) << "Merge adds";
    rig.notes().undo();
    // An undo step per note would leave six here instead of three.
    EXPECT_EQ (rig.notes().getNoteCount(), 3) << "one Undo takes every merged note away";

    // A folder chosen does nothing at all.
    rig.answer = folder;
    // Cleared so that the check below sees only boxes raised by the folder.
    rig.infos.clear();
    rig.e().fileMenuResult (1);
    EXPECT_EQ (rig.notes().getNoteCount(), 3);
    EXPECT_TRUE (rig.infos.isEmpty());
}

TEST (EditorFileCallbacks, ACompletionAfterTheEditorClosedDoesNothing)
{
    const auto folder = tempFolder ("callbacks-closed");
    const auto midi = writeMidiFile (folder.getChildFile ("late.mid"), 500000, 2);
    const auto render = folder.getChildFile ("render.wav");
    ASSERT_TRUE (render.replaceWithText ("RIFF"));
    FileRig rig;
    rig.notes().addNote (40, 0.0, 1.0);
    // From here the choosers stay open: each request is recorded and its callback is parked until
    // the loop below runs it.
    rig.hold = true;
    rig.e().fileMenuResult (1);  // Import
    rig.e().fileMenuResult (13); // Merge
    rig.e().fileMenuResult (31); // Save As
    rig.e().showSaveAudioAsDialog (render, "wav");
    int scans = 0;
    rig.e().getPianoRoll().onAudioScan = [&] (const juce::File&) { ++scans; };
    rig.e().showScanAudioDialog();
    // All five have to be waiting before the editor goes; the loop answers them by their position
    // in this list.
    ASSERT_EQ (rig.held.size(), 5u);
    EXPECT_EQ (rig.requests[3].title, "Save Audio As");
    EXPECT_EQ (rig.requests[3].filter, "*.wav");
    EXPECT_EQ (rig.requests[4].title, "SCAN AUDIO (Spectrogram)");
    // The callbacks outlive the editor here, so each has to notice that it is gone before using
    // it.
    rig.editor.reset();
    // Positions 0 and 1 are Import and Merge and get a real MIDI file, 2 is Save As, 3 the audio
    // save and 4 the scan. The import and merge answers would succeed with a living editor, so
    // their silence is not due to a bad file.
    for (size_t i = 0; i < rig.held.size(); ++i)
        rig.held[i] (i == 0 || i == 1 ? midi : i == 2 ? folder.getChildFile ("late.qo") : folder.getChildFile ("late.wav"));
    // The notes can still be read because the processor outlives the editor. An import would have
    // left two notes, and a merge would have added two.
    EXPECT_EQ (rig.notes().getNoteCount(), 1);
    EXPECT_FALSE (folder.getChildFile ("late.qo").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("late.wav").existsAsFile());
    EXPECT_EQ (scans, 0);
}

TEST (EditorFileCallbacks, MidiExportNamesAndTheAudioRenderSave)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-export");
    rig.notes().addNote (60, 0.0, 1.0);
    struct Row
    {
        const char *chosen, *written;
    };
    for (const auto& r : {Row {"take", "take.mid"}, Row {"take.MID", "take.MID"}, Row {"take.txt", "take.mid"}})
    {
        SCOPED_TRACE (r.chosen);
        // Clears the files of the row before, since "take.mid" is expected twice and a leftover
        // would hide an export that wrote nothing.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        rig.answer = folder.getChildFile (r.chosen);
        rig.e().getNoteFileActions().exportMidiFile();
        const auto target = folder.getChildFile (r.written);
        ASSERT_TRUE (target.existsAsFile());
        juce::FileInputStream in (target);
        juce::MidiFile midi;
        EXPECT_TRUE (midi.readFrom (in)) << "a readable MIDI file";
        // When the written name differs from the chosen one, nothing may exist under the chosen
        // name. The juce::String makes this compare text and not two pointers.
        EXPECT_FALSE (folder.getChildFile (r.chosen).existsAsFile() && juce::String (r.chosen) != r.written);
    }

    // A FLAC render saved under a .wav name keeps its own extension.
    const auto render = folder.getChildFile ("render.flac");
    // The content is plain text, not real audio: saving has to copy the bytes as they are, and the
    // comparison below would fail if anything were encoded again.
    ASSERT_TRUE (render.replaceWithText ("fLaC render"));
    rig.answer = folder.getChildFile ("mix.wav");
    rig.e().showSaveAudioAsDialog (render, "flac");
    EXPECT_EQ (rig.requests.back().filter, "*.flac");
    EXPECT_TRUE (rig.requests.back().saveMode);
    EXPECT_EQ (folder.getChildFile ("mix.flac").loadFileAsString(), "fLaC render");
    EXPECT_FALSE (folder.getChildFile ("mix.wav").existsAsFile());
    EXPECT_EQ (rig.toast(), "Saved mix.flac|" + folder.getFullPathName());

    // A write that fails: the failure toast, the old file as it was, and the render still there.
    const auto again = folder.getChildFile ("render2.flac");
    ASSERT_TRUE (again.replaceWithText ("second"));
    // Makes the write fail at the stage where the bytes go out. The hook stays installed until it
    // is replaced, so it is taken off right after the one call; otherwise later saves would fail
    // too.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage s) { return s == safefiles::WriteStage::writeBytes; });
    // Called directly, without the chooser, so that its return value can be checked. The target
    // already exists, which shows whether a failed write harms the old file.
    EXPECT_FALSE (rig.e().saveRenderedAudioAs (again, "flac", folder.getChildFile ("mix.flac")));
    safefiles::setWriteFaultHook (nullptr);
    EXPECT_EQ (rig.toast(), "Could not save the audio|Check the folder's permissions and free space");
    EXPECT_EQ (again.loadFileAsString(), "second");
    EXPECT_EQ (folder.getChildFile ("mix.flac").loadFileAsString(), "fLaC render");
}

// The export modal's MIDI export names and writes the layout it shows, whatever the format setting
// would resolve to: two notes sounding together share channel 1 in "Notes only" and take member
// channels of their own in "MPE".
TEST (EditorFileCallbacks, TheRollsMidiExportWritesTheLayoutItWasAskedFor)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-export-layout");
    auto& settings = AppSettings::instance();
    const int formatBefore = settings.exportMidiFormat;
    rig.notes().addNote (60, 0.0, 2.0);
    // Starts at 0.5 while the first note lasts until beat 2. The overlap matters: notes that never
    // sound together would not have to take separate channels.
    rig.notes().addNote (64, 0.5, 2.0);
    struct Row
    {
        int setting, layout;
        const char* title;
        // Setting and layout contradict each other in both rows, so an export that followed the
        // setting would get the title and the channels of the other row.
        bool ownChannels;
    } rows[] = {{3, 0, "Export MIDI File (Notes only)", false}, {0, 3, "Export MIDI File (MPE)", true}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.title);
        settings.exportMidiFormat = r.setting;
        rig.answer = folder.getChildFile ("layout" + juce::String (r.layout) + ".mid");
        rig.e().getPianoRoll().editorRequests.exportMidi (r.layout);
        ASSERT_FALSE (rig.requests.empty());
        EXPECT_EQ (rig.requests.back().title, r.title);
        juce::FileInputStream in (rig.answer);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in));
        // Gathers the channels of every note-on across all tracks, so the check does not depend on
        // how the notes are spread over tracks.
        std::set<int> channels;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* ev : *midi.getTrack (t))
                if (ev->message.isNoteOn())
                    channels.insert (ev->message.getChannel());
        if (r.ownChannels)
        {
            EXPECT_EQ (channels.size(), 2u);
            // Two channels alone would not do, since one of them could be channel 1.
            EXPECT_EQ (channels.count (1), 0u) << "channel 1 is the MPE zone's manager";
        }
        else
            EXPECT_EQ (channels, (std::set<int> {1}));
    }
    // The settings object is shared by the whole test program, so the value found at the start is
    // put back.
    settings.exportMidiFormat = formatBefore;
}

// "Export MIDI File" saves what the roll's export writes: with the selection range in the settings
// only the selected notes arrive, as in a drag out of the roll.
TEST (EditorFileCallbacks, MidiExportSavesTheRollsExportOfTheSelection)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-export-selection");
    auto& settings = AppSettings::instance();
    const int rangeBefore = settings.exportMidiRange;
    settings.exportMidiRange = 2;
    rig.notes().addNote (60, 0.0, 1.0);
    // The selection holds note ids, so the id that addNote returns is kept, not the pitch. The
    // notes before and after it show that neither side leaks into the export.
    const int chosen = rig.notes().addNote (67, 4.0, 2.0);
    rig.notes().addNote (72, 8.0, 1.0);
    rig.e().getPianoRoll().getState().selection.noteIds = {chosen};

    rig.answer = folder.getChildFile ("part");
    rig.e().getNoteFileActions().exportMidiFile();
    // Put back before the first assertion, because a failing ASSERT leaves the test at once and
    // would pass the changed range on to later tests.
    settings.exportMidiRange = rangeBefore;

    const auto target = folder.getChildFile ("part.mid");
    ASSERT_TRUE (target.existsAsFile());
    juce::FileInputStream in (target);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    juce::Array<int> keys;
    double firstOn = -1.0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* ev : *midi.getTrack (t))
            if (ev->message.isNoteOn())
            {
                keys.add (ev->message.getNoteNumber());
                if (firstOn < 0.0)
                    firstOn = ev->message.getTimeStamp();
            }
    EXPECT_EQ (keys, juce::Array<int> ({67}));
    // The note sits at beat 4 in the sketch but at time 0 in the file: times are counted from the
    // start of the selection.
    EXPECT_EQ (firstOn, 0.0) << "the selection's span starts the file";
}

TEST (EditorFileCallbacks, ScanAudioStartsOnlyForAFile)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-scan");
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (take.replaceWithText ("RIFF"));
    juce::StringArray scans;
    rig.e().getPianoRoll().onAudioScan = [&] (const juce::File& f) { scans.add (f.getFullPathName()); };
    // An empty File stands for a chooser closed without a choice; the other two are a path that is
    // not a file and a path where nothing exists.
    for (const auto& f : {juce::File(), folder, folder.getChildFile ("gone.wav")})
    {
        rig.answer = f;
        rig.e().showScanAudioDialog();
    }
    EXPECT_TRUE (scans.isEmpty()) << "nothing, a folder or a vanished file starts nothing";
    rig.answer = take;
    rig.e().showScanAudioDialog();
    EXPECT_EQ (scans, juce::StringArray (take.getFullPathName()));
    EXPECT_EQ (rig.requests.back().filter, "*.wav;*.mp3;*.ogg;*.flac;*.aiff;*.aif");
    EXPECT_FALSE (rig.requests.back().saveMode);
}

TEST (EditorFileCallbacks, OverlayPlacedAtTheScrollAndUndecodableImagesToasted)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-overlay");
    auto& view = rig.e().getPianoRoll().getView();
    // The scroll is in beats: 32 here has to come back as the overlay's anchor beat of 32.
    view.scrollX = 32.0f;
    juce::Image picture (juce::Image::RGB, 8, 6, true);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    const auto named = folder.getChildFile ("scan.gif");
    {
        // The inner block closes the stream, so the picture is completely on disk before the
        // import reads it.
        juce::FileOutputStream out (named);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    ASSERT_TRUE (rig.e().importOverlayImage (named)) << "a PNG under another name loads by its content";
    const auto& ref = rig.e().getPianoRoll().getReferenceImage();
    EXPECT_TRUE (ref.isShown());
    EXPECT_DOUBLE_EQ (ref.anchorBeat, 32.0);
    EXPECT_DOUBLE_EQ (ref.anchorPitch, 60.0);
    EXPECT_FLOAT_EQ (ref.scaleX, 1.0f);
    EXPECT_FLOAT_EQ (ref.scaleY, 1.0f);
    EXPECT_FLOAT_EQ (ref.opacity, 0.5f);
    EXPECT_EQ (ref.image.getWidth(), 8);

    // A real BMP (which the decoder does not read): the toast, and the picture shown stays.
    juce::MemoryOutputStream bmp;
    // Two pixels of three bytes make six, padded to the row length of eight that BMP requires.
    // With 14 bytes of file header and 40 of picture header the pixels start at 54, and the file
    // is 54 + 16 = 70 bytes.
    const int w = 2, h = 2, row = 8, size = 54 + row * h;
    bmp.write ("BM", 2);
    bmp.writeInt (size);
    bmp.writeInt (0);
    bmp.writeInt (54);
    bmp.writeInt (40);
    bmp.writeInt (w);
    bmp.writeInt (h);
    bmp.writeShort (1);
    bmp.writeShort (24);
    // Six zero fields fill the picture header: 30 bytes are written so far, and 24 more reach the
    // 54 announced above.
    for (int i = 0; i < 6; ++i)
        bmp.writeInt (0);
    for (int i = 0; i < row * h; ++i)
        bmp.writeByte ((char)0x7f);
    const auto bitmap = folder.getChildFile ("old.bmp");
    ASSERT_TRUE (bitmap.replaceWithData (bmp.getData(), bmp.getDataSize()));
    EXPECT_FALSE (rig.e().importOverlayImage (bitmap));
    EXPECT_EQ (rig.toast(), "Could not read image|old.bmp");
    // Still 8 wide, not the bitmap's 2: the failed import left the earlier picture in place.
    EXPECT_EQ (ref.image.getWidth(), 8);
}

TEST (EditorFileCallbacks, NewWorkspaceIsCleanAndClearScansKeepsTheMusic)
{
    FileRig rig;
    rig.notes().addNote (60, 0.0, 1.0);
    rig.notes().addNote (64, 300.0, 1.0);
    rig.processor.getSketchSettings().sketchPath = "/tmp/kept.qo";
    // Bare layers with nothing but an id are enough here, since the test counts them and never
    // reads their scans.
    for (uint32_t id = 1; id <= 2; ++id)
    {
        rig.processor.scanLayers.layers.push_back (std::make_unique<ScanLayer>());
        rig.processor.scanLayers.layers.back()->id = id;
    }
    const int kind = rig.processor.getRequestedInstrumentKind();

    // Clear all scan layers: Cancel keeps them, Clear All keeps notes and synth.
    rig.e().fileMenuResult (8);
    ASSERT_NE (rig.e().getConfirmDialog(), nullptr);
    // Answers the dialog as its button would. The dialog goes away through the message loop, so
    // the test pumps until it is gone before opening the next.
    rig.e().getConfirmDialog()->onResult (false);
    ASSERT_TRUE (pumpUntil ([&] { return rig.e().getConfirmDialog() == nullptr; }));
    EXPECT_EQ (rig.processor.scanLayers.layers.size(), 2u);
    rig.e().fileMenuResult (8);
    rig.e().getConfirmDialog()->onResult (true);
    ASSERT_TRUE (pumpUntil ([&] { return rig.e().getConfirmDialog() == nullptr; }));
    EXPECT_TRUE (rig.processor.scanLayers.layers.empty());
    EXPECT_EQ (rig.notes().getNoteCount(), 2);
    EXPECT_EQ (rig.processor.getRequestedInstrumentKind(), kind);

    // New Workspace from the instrument view: the built-in synth's page in the hosted panel's place.
    rig.e().setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    // Taken before the reset, because the built-in synth's page has to appear at exactly these
    // bounds.
    const auto area = rig.e().getHostedPanel().getBounds();
    const auto firstId = stateXml (rig.processor)->getStringAttribute ("sketchId");
    rig.e().resetWorkspace();
    auto state = stateXml (rig.processor);
    // The default of true makes a missing attribute fail the check instead of passing as clean.
    EXPECT_FALSE (state->getBoolAttribute ("dirty", true)) << "a state written at once is clean";
    EXPECT_TRUE (state->getStringAttribute ("sketchPath").isEmpty());
    EXPECT_EQ (rig.notes().getNoteCount(), 0);
    EXPECT_TRUE (rig.e().getBuiltInShell().isVisible());
    EXPECT_EQ (rig.e().getBuiltInShell().getPage(), BuiltInSynthShell::synthPage);
    EXPECT_EQ (rig.e().getBuiltInShell().getBounds(), area);
    EXPECT_FALSE (rig.e().getHostedPanel().isVisible());
    EXPECT_FALSE (rig.e().getHostedSynthStrip().isVisible());
    EXPECT_EQ (rig.e().getParamStrip().getPluginName(), "Quillotone Synth");
    EXPECT_EQ (rig.e().getParamStrip().getGuideText(), "Fully MPE compatible out of the box");
    EXPECT_FALSE (rig.e().getParamStrip().isVisible());
    // A start bar chosen in the roll goes with the workspace too, also after the editor's next tick.
    // The editor's first tick only takes the synth's state and ends early; on a loaded machine its
    // timer may not have run yet, so that tick is spent here.
    rig.e().runLoopTickForTests();
    // The roll's start bar reaches the sketch settings through the editor's tick. The assertion
    // after the tick makes sure that 3 really arrived, so the return to 1 below is a change.
    rig.e().getPianoRoll().getState().playbackStartBar = 3.0;
    rig.e().runLoopTickForTests();
    ASSERT_DOUBLE_EQ (rig.processor.getSketchSettings().loopStartBar, 3.0);
    rig.e().resetWorkspace();
    // If the reset cleared the settings but not the roll, this tick would copy the old bar 3 back.
    rig.e().runLoopTickForTests();
    EXPECT_DOUBLE_EQ (rig.processor.getSketchSettings().loopStartBar, 1.0);
    EXPECT_DOUBLE_EQ (rig.e().getPianoRoll().getState().startBar, 1.0);
    // The variable state still holds the document written after the first reset, so three ids are
    // compared: before, after the first and after the second reset.
    const auto thirdId = stateXml (rig.processor)->getStringAttribute ("sketchId");
    EXPECT_NE (state->getStringAttribute ("sketchId"), firstId);
    EXPECT_NE (thirdId, state->getStringAttribute ("sketchId")) << "each run its own sketch id";
}

TEST (EditorFileCallbacks, GuideAndReleaseNotesClose)
{
    FileRig rig;
    auto& panel = rig.e().getHostedPanel();

    // A guide hides the plug-in's editor while it is up, one at a time; closing brings it back.
    rig.e().showGuideDialog (std::make_unique<juce::Component>());
    // Opened while the first guide is still up; a single close below has to leave no guide and a
    // visible panel.
    rig.e().showGuideDialog (std::make_unique<juce::Component>());
    ASSERT_NE (rig.e().getGuideDialog(), nullptr);
    EXPECT_EQ (rig.e().getGuideDialog()->getBounds(), rig.e().getLocalBounds());
    EXPECT_TRUE (panel.isHiddenForModal());
    // The editor lets go of the guide at once, but the component itself lives on until a posted
    // call deletes it. The SafePointer turns null at that moment, which is what the pumping waits
    // for.
    juce::Component::SafePointer<juce::Component> guide (rig.e().getGuideDialog());
    rig.e().closeGuideDialog();
    EXPECT_EQ (rig.e().getGuideDialog(), nullptr);
    EXPECT_FALSE (panel.isHiddenForModal());
    EXPECT_TRUE (pumpUntil ([&] { return guide == nullptr; })) << "deleted by a posted call";
    // Closing with no guide held still shows the plug-in's editor again.
    panel.hideForModal();
    rig.e().closeGuideDialog();
    EXPECT_FALSE (panel.isHiddenForModal());

    rig.e().showWhatsNewDialog (std::make_unique<juce::Component>());
    ASSERT_NE (rig.e().getWhatsNewDialog(), nullptr);
    rig.e().closeWhatsNewDialog();
    EXPECT_EQ (rig.e().getWhatsNewDialog(), nullptr);
}

TEST (EditorFileCallbacks, TemplateDialogsSaveUnderTheChosenNameAndRefuseOtherFiles)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-templates");
    rig.notes().addNote (60, 0.0, 1.0);
    // Chosen without an extension: the file gets ".qot", while the toast names the template
    // without it.
    rig.answer = folder.getChildFile ("my setup");
    rig.e().fileMenuResult (27);
    ASSERT_EQ (rig.requests.back().title, "Save Template");
    EXPECT_TRUE (rig.requests.back().saveMode);
    EXPECT_EQ (rig.requests.back().filter, "*.qot");
    const auto saved = folder.getChildFile ("my setup.qot");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (rig.e().getToast().getTitle(), "Template saved: my setup");

    // A sketch file (the binary container) and a document of another kind: the one box each.
    juce::MemoryBlock sketch;
    // The processor's state in its binary form, which is no template even though it describes a
    // sketch.
    rig.processor.getStateInformation (sketch);
    const auto binary = folder.getChildFile ("song.qo");
    ASSERT_TRUE (binary.replaceWithData (sketch.getData(), sketch.getSize()));
    const auto foreign = folder.getChildFile ("other.qot");
    ASSERT_TRUE (foreign.replaceWithText ("<Other/>"));
    // The first file fails for its container and the second for its root element, yet both have to
    // give the same box, one each.
    for (const auto& f : {binary, foreign})
    {
        rig.answer = f;
        rig.e().fileMenuResult (26);
    }
    EXPECT_EQ (rig.requests.back().title, "Open Template");
    EXPECT_EQ (rig.warnings, juce::StringArray ({"Open Template|That file is not a Quillotone template.",
                                                 "Open Template|That file is not a Quillotone template."}));
    rig.answer = saved;
    rig.e().fileMenuResult (26);
    // Still the two from before, so the good template raised no box of its own.
    EXPECT_EQ (rig.warnings.size(), 2);
    EXPECT_EQ (rig.toast(), "Template applied: my setup|1 existing note(s) kept - only settings changed");
}

TEST (EditorFileCallbacks, SwitchSynthAcceptedLeavesNoInstrumentAndThePicker)
{
    FileRig rig;
    rig.e().setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    // Fills the strip with a name and a guide level first, so that finding both cleared afterwards
    // is a real change.
    rig.e().getParamStrip().setTarget ("Quillotone Synth", "guide", 1);
    rig.e().confirmSwitchSynth();
    ASSERT_NE (rig.e().getConfirmDialog(), nullptr);
    // The hosted panel is hidden while the question is up and has to be shown again after the
    // answer, as the check after the pumping confirms.
    EXPECT_TRUE (rig.e().getHostedPanel().isHiddenForModal());
    rig.e().getConfirmDialog()->onResult (true);
    ASSERT_TRUE (pumpUntil ([&] { return rig.e().getConfirmDialog() == nullptr; }));
    EXPECT_FALSE (rig.e().getHostedPanel().isHiddenForModal());
    EXPECT_EQ (rig.processor.getRequestedInstrumentKind(), quillotone::instrumentKindNone);
    EXPECT_TRUE (rig.e().getParamStrip().getPluginName().isEmpty());
    EXPECT_EQ (rig.e().getParamStrip().getGuideLevel(), 0);
    EXPECT_FALSE (rig.e().getBuiltInShell().isVisible());
    EXPECT_TRUE (rig.e().getHostedPanel().isVisible()) << "the hosted panel with its synth picker";
}

// The export prompt's two answers: the first asks for an MPE file and writes it, the second shows
// the roll with its Export panel on the MIDI page; a gone editor and other answers do nothing.
TEST (EditorFileCallbacks, TheExportPromptExportsAnMpeFileOrOpensTheRollsExportPanel)
{
    FileRig rig;
    const auto folder = tempFolder ("callbacks-prompt");
    rig.notes().addNote (52, 0.0, 2.0);
    const auto target = folder.getChildFile ("prompted");
    rig.answer = target;
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (&rig.e());
    QuillotoneAudioProcessorEditor::handleExportPrompt (safe, 1);
    ASSERT_EQ (rig.requests.size(), 1u);
    EXPECT_EQ (rig.requests[0].title, "Export MPE File");
    EXPECT_EQ (rig.requests[0].filter, "*.mpe");
    EXPECT_TRUE (rig.requests[0].saveMode);
    EXPECT_TRUE (folder.getChildFile ("prompted.mpe").existsAsFile());

    auto& panels = rig.e().getPianoRoll().getPanels();
    // Tab 1 and export page 2 both differ from what answer 2 should lead to, so each has to be
    // changed by the answer itself.
    rig.e().setActiveTab (1);
    panels.exportModalTab = 2;
    // An unknown answer comes first, while everything is still in its starting state: the modal
    // stays closed and the tab stays at 1.
    QuillotoneAudioProcessorEditor::handleExportPrompt (safe, 3);
    EXPECT_FALSE (panels.exportModalOpen);
    EXPECT_EQ (rig.e().getActiveTab(), 1);
    QuillotoneAudioProcessorEditor::handleExportPrompt (safe, 2);
    EXPECT_EQ (rig.e().getActiveTab(), 0);
    EXPECT_TRUE (panels.exportModalOpen);
    EXPECT_EQ (panels.exportModalTab, 0);
    // Still the one request from the MPE export: answer 2 opens the panel and asks for no file.
    EXPECT_EQ (rig.requests.size(), 1u);

    // The null pointer becomes an empty SafePointer, as after the editor has closed. Answer 1
    // would otherwise open a chooser, so an unchanged count shows that it stopped before that.
    QuillotoneAudioProcessorEditor::handleExportPrompt (nullptr, 1);
    EXPECT_EQ (rig.requests.size(), 1u);
}
