/*
 * Drives the file commands of NoteFileActions from the request for a file to the finished result,
 * with no real window opening. A Fixture supplies the hooks: the chooser hands back a path the
 * test has set, and message boxes, chooser requests and repaints are recorded for checking. The
 * commands then work on real files in a temporary folder and on the live note sequence of a real
 * processor. Tests set the answer before they call a command, since the chooser replies at once.
 * Titles, forced extensions, undo, tempo handling and failure messages are all checked this way.
 */
#include "export/NoteFileActions.h"
#include "export/MidiFileImport.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    struct Shown
    {
        juce::String title, text;
    };

    // The actions with every window replaced: the chooser answers with `answer`, boxes are recorded.
    struct Fixture
    {
        // The processor and settings are declared before actions, which is constructed with them.
        // Members are destroyed in reverse order, so they outlive it.
        QuillotoneAudioProcessor processor;
        AppSettings settings;
        // A default-constructed File is what a cancelled chooser would return.
        juce::File answer;
        std::vector<NoteFileActions::ChooserRequest> requests;
        std::vector<Shown> warnings, infos;
        int repaints = 0;
        bool standalone = false;
        std::unique_ptr<NoteFileActions> actions;
        juce::File folder{testenv::makeTempSubfolder ("actions").string()};

        Fixture()
        {
            // The hooks capture this, so a Fixture must stay at the address where it was built.
            // They read answer and standalone when called, which lets a test set both after
            // construction.
            NoteFileActions::Hooks h;
            h.chooseFile = [this] (const NoteFileActions::ChooserRequest& r, NoteFileActions::ChooserCallback cb)
            {
                requests.push_back (r);
                // The callback runs inside the call, so a command has finished by the time it
                // returns and the test can check its effects right away.
                cb (answer);
            };
            h.showWarning = [this] (const juce::String& t, const juce::String& x) { warnings.push_back ({t, x}); };
            h.showInfo = [this] (const juce::String& t, const juce::String& x) { infos.push_back ({t, x}); };
            h.repaintRoll = [this] { ++repaints; };
            h.isStandalone = [this] { return standalone; };
            actions = std::make_unique<NoteFileActions> (processor, settings, h);
        }

        NoteSequence& live() { return processor.getLiveSequence(); }

        void addNote (int number, double start, double length)
        {
            NoteData n;
            n.noteNumber = number;
            n.startBeat = start;
            n.lengthBeats = length;
            // A level curve one semitone above the key, so the note has pitch points that a round
            // trip can lose or change.
            n.pitchPoints = {{0.0, 1.0}, {1.0, 1.0}};
            live().insertNote (n);
        }
    };

    // Writes plain notes with the given tempo, for tests that need a MIDI file to import.
    juce::File writeMidi (const juce::File& f, const std::vector<NoteData>& notes, double bpm)
    {
        MidiExportOptions o;
        o.layout = 0;
        o.tempoBpm = bpm;
        const auto bytes = midiFileToBytes (buildExportMidiFile (notes, o));
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }
} // namespace

TEST (NoteFileActions, ExportMidiTitleNamesTheLayoutInForce)
{
    struct Case
    {
        int format, outputMode;
        bool multi;
        const char* title;
    };
    // With the format at -1 the layout comes from the sketch settings: output mode 1 gives the
    // bend lane, and in mode 0 the multi-channel switch decides between Multi-channel and MPE. A
    // format of 1 overrides both, as the last row shows with mode 1 and the switch on.
    const Case cases[] = {
        {-1, 1, false, "Export MIDI File (Bend lane)"},
        {-1, 0, true, "Export MIDI File (Multi-channel)"},
        {-1, 0, false, "Export MIDI File (MPE)"},
        {1, 1, true, "Export MIDI File (Note steps)"},
    };
    for (const auto& c : cases)
    {
        Fixture f;
        f.settings.exportMidiFormat = c.format;
        f.processor.getSketchSettings().midiOutputMode = c.outputMode;
        f.processor.getSketchSettings().multiChannelOut = c.multi;
        // Cancelling is enough here, since the title is already in the recorded request when the
        // empty answer goes back.
        f.answer = juce::File();
        f.actions->exportMidiFile();
        ASSERT_EQ (f.requests.size(), 1u);
        EXPECT_EQ (f.requests[0].title, c.title);
        EXPECT_EQ (f.requests[0].filter, "*.mid");
        EXPECT_TRUE (f.requests[0].saveMode);
        EXPECT_TRUE (f.warnings.empty()); // a cancelled chooser does nothing
    }
}

TEST (NoteFileActions, ExportMidiForcesExtensionAndReplacesTheTarget)
{
    // A .midi ending is replaced and a missing one is added, but .MID already counts as right and
    // keeps its capitals.
    const std::pair<const char*, const char*> cases[] = {
        {"song.midi", "song.mid"}, {"song", "song.mid"}, {"SONG.MID", "SONG.MID"}};
    for (const auto& [chosen, written] : cases)
    {
        Fixture f;
        f.addNote (60, 0.0, 1.0);
        f.addNote (67, 1.0, 2.0);
        const auto target = f.folder.getChildFile (written);
        // The old text makes sure the target is replaced. If the new data were appended instead,
        // the file would not begin with a MIDI header and readFrom would fail.
        target.replaceWithText ("old contents");
        f.answer = f.folder.getChildFile (chosen);
        f.actions->exportMidiFile();
        EXPECT_TRUE (f.warnings.empty()) << chosen;
        juce::FileInputStream in (target);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in)) << chosen;
        EXPECT_EQ (convertMidiFileToNotes (midi).notes.size(), 2u);
        // The folder of the chosen file is remembered for the next chooser.
        EXPECT_EQ (f.settings.getBrowseFolder(), f.folder);
    }
}

// A layout given to the export (the one the export modal shows) is the one named and written, over
// what the format setting would resolve to; -1 leaves the setting's.
TEST (NoteFileActions, ExportMidiInAGivenLayoutNamesAndWritesThatLayout)
{
    struct Case
    {
        // The first column is the argument given to exportMidiFile. The setting stays at note
        // steps for all three rows, so 3 and 0 must win over it while -1 falls back to it. MPE's
        // first note is on channel 2 because channel 1 is the zone's master channel.
        int layout;
        const char* title;
        int firstChannel; // of the first note-on
    } cases[] = {{3, "Export MIDI File (MPE)", 2}, {0, "Export MIDI File (Notes only)", 1}, {-1, "Export MIDI File (Note steps)", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        Fixture f;
        f.settings.exportMidiFormat = 1; // note steps
        f.addNote (60, 0.0, 1.0);
        f.answer = f.folder.getChildFile ("layout.mid");
        f.actions->exportMidiFile (c.layout);
        ASSERT_EQ (f.requests.size(), 1u);
        EXPECT_EQ (f.requests[0].title, c.title);
        juce::FileInputStream in (f.answer);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in));
        // MIDI channels start at 1, so 0 can mean that no note-on was found yet. The break leaves
        // just the inner loop; the outer one stops because channel is no longer 0.
        int channel = 0;
        for (int t = 0; t < midi.getNumTracks() && channel == 0; ++t)
            for (const auto* ev : *midi.getTrack (t))
                if (ev->message.isNoteOn())
                {
                    channel = ev->message.getChannel();
                    break;
                }
        EXPECT_EQ (channel, c.firstChannel);
    }
}

TEST (NoteFileActions, ExportMidiFailuresShowTheOneMessage)
{
    Fixture f;
    // Nothing to write: no file appears.
    f.answer = f.folder.getChildFile ("empty.mid");
    // The sketch has no notes yet, so the export fails before anything is created at the chosen
    // path.
    f.actions->exportMidiFile();
    ASSERT_EQ (f.warnings.size(), 1u);
    EXPECT_EQ (f.warnings[0].title, "Export MIDI");
    EXPECT_EQ (f.warnings[0].text, NoteFileActions::exportMidiFailure);
    EXPECT_FALSE (f.answer.exists());

    // A destination below a plain file can never be made.
    f.addNote (60, 0.0, 1.0);
    // A plain file stands where a folder would have to be. This makes the write fail without
    // relying on permissions, which may not hold for every user running the tests.
    const auto blocker = f.folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    f.answer = blocker.getChildFile ("song.mid");
    f.actions->exportMidiFile();
    ASSERT_EQ (f.warnings.size(), 2u);
    // Spelled out in full, unlike the comparison with the constant above, so a change to the
    // wording shown to the user fails a test.
    EXPECT_EQ (f.warnings[1].text,
               "Quillotone could not save the MIDI file. Check the folder permissions and free space.");
    // The failed export must leave the file in its way as it was.
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST (NoteFileActions, MpeExportThenImportRestoresTheNotes)
{
    Fixture f;
    f.addNote (60, 0.0, 1.0);
    f.addNote (72, 2.0, 0.5);
    f.processor.getSketchSettings().loopEndBeat = 8.0;
    const auto before = f.live().getNotes();

    // The wrong extension is deliberate: .json is replaced by .mpe, so the file chosen and the
    // file written differ.
    f.answer = f.folder.getChildFile ("song.json");
    f.actions->exportMpeSketch();
    EXPECT_TRUE (f.warnings.empty());
    const auto written = f.folder.getChildFile ("song.mpe");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (f.folder.getChildFile ("song.json").exists());
    EXPECT_EQ ((double)juce::JSON::parse (written)["loopEndBeat"], 8.0);

    // The sketch now holds one different note, so the import has something to replace and the undo
    // below has something to bring back.
    f.live().clearNotes();
    f.addNote (10, 5.0, 1.0);
    f.answer = written;
    // Read after the clearing and adding, which change the sequence themselves, so that the
    // difference belongs to the import alone.
    const auto versionBefore = f.live().getVersion();
    f.actions->importNotesFile();
    // Cleared and refilled in one batch: the audio thread sees a single new snapshot.
    EXPECT_EQ (f.live().getVersion(), versionBefore + 1);
    ASSERT_EQ (f.requests.back().title, "Import MIDI / MPE File");
    EXPECT_EQ (f.requests.back().filter, "*.mid;*.midi;*.mpe");
    const auto after = f.live().getNotes();
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ (after[i].noteNumber, before[i].noteNumber);
        EXPECT_EQ (after[i].startBeat, before[i].startBeat);
        EXPECT_EQ (after[i].pitchPoints, before[i].pitchPoints);
        EXPECT_EQ (after[i].pressurePoints, before[i].pressurePoints);
    }
    EXPECT_EQ (f.repaints, 1);

    // One undo step brings back what the import replaced.
    f.live().undo();
    // The step back removes the imported notes as well as restoring key 10, so exactly one note is
    // left.
    const auto undone = f.live().getNotes();
    ASSERT_EQ (undone.size(), 1u);
    EXPECT_EQ (undone[0].noteNumber, 10);
}

// A sketch with bent MPE notes and pressure, slide and pan curves, written in the MPE layout and
// imported from the menu: keys, starts and lengths to one tick, curves within what the writer's
// steps and the reader's thinning leave.
TEST (NoteFileActions, MpeMidiFileImportKeepsBendsAndLanes)
{
    const auto points = [] (std::initializer_list<std::pair<double, double>> list)
    {
        std::vector<PitchPoint> out;
        for (const auto& [t, v] : list)
            out.push_back ({t, v});
        return out;
    };
    // Key 60 moves in all its lanes, key 67 overlaps it from beat 1.5 to 2.5 with a curve of its
    // own, and key 72 has no curves at all. The overlap shows that the reader keeps the two notes'
    // bends apart.
    std::vector<NoteData> sketch (3);
    sketch[0].noteNumber = 60;
    sketch[0].startBeat = 1.0;
    sketch[0].lengthBeats = 2.0;
    sketch[0].pitchPoints = points ({{0.0, 0.0}, {0.5, 3.0}, {1.0, -2.0}});
    sketch[0].pressurePoints = points ({{0.0, 0.2}, {0.5, 0.9}, {1.0, 0.4}});
    sketch[0].slidePoints = points ({{0.0, 0.5}, {1.0, 1.0}});
    sketch[0].panPoints = points ({{0.0, 0.1}, {1.0, 0.9}});
    sketch[1].noteNumber = 67;
    sketch[1].startBeat = 1.5;
    sketch[1].lengthBeats = 1.0;
    sketch[1].pitchPoints = points ({{0.0, -1.0}, {1.0, 1.0}});
    sketch[1].pressurePoints = points ({{0.0, 0.7}, {1.0, 0.7}});
    sketch[2].noteNumber = 72;
    sketch[2].startBeat = 4.0;
    sketch[2].lengthBeats = 0.5;
    for (auto& n : sketch)
        n.pressureEdited = n.slideEdited = n.panEdited = true;

    MidiExportOptions o;
    o.layout = (int)MidiExportLayout::mpe;
    o.bendRange = 48;
    const auto file = juce::File (testenv::makeTempSubfolder ("roundtrip").string()).getChildFile ("mpe.mid");
    const auto bytes = midiFileToBytes (buildExportMidiFile (sketch, o));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    Fixture f;
    // This note must be gone afterwards. The true passed below asks for replacement, and the count
    // is expected to be 3, not 4.
    f.addNote (10, 5.0, 1.0);
    ASSERT_TRUE (f.actions->applyNotesFile (file, true));
    const auto got = f.live().getNotes();
    ASSERT_EQ (got.size(), sketch.size());
    constexpr double tick = 1.0 / MidiExportOptions::ticksPerQuarterNote;
    for (const auto& want : sketch)
    {
        SCOPED_TRACE (want.noteNumber);
        // Looked up by key because the three keys differ, so the check doesn't depend on the order
        // of the imported notes.
        const auto it = std::find_if (got.begin(), got.end(), [&] (const NoteData& n) { return n.noteNumber == want.noteNumber; });
        ASSERT_NE (it, got.end());
        EXPECT_NEAR (it->startBeat, want.startBeat, tick);
        EXPECT_NEAR (it->lengthBeats, want.lengthBeats, tick);
        // Key 72 must come back without pitch points, so a resting bend in the file may not turn
        // into a curve.
        EXPECT_EQ (it->pitchPoints.empty(), want.pitchPoints.empty());
        // Compares 65 evenly spaced positions, both ends included.
        for (int k = 0; k <= 64; ++k)
        {
            const double u = k / 64.0;
            // The same fraction of each note's own start and length is used, so a shift of up to
            // one tick in the file doesn't count as an error in the curve.
            const double a = want.startBeat + u * want.lengthBeats, b = it->startBeat + u * it->lengthBeats;
            // Thinning leaves 0.01 semitones and 0.006 of a lane; the file's steps add a 14-bit bend
            // of 48 semitones and a 7-bit lane value.
            EXPECT_NEAR (it->pitchOffsetAt (b), want.pitchOffsetAt (a), 0.01 + 48.0 / 8192.0) << u;
            // A lane value may be off by half a 7-bit step, about 0.0039, on top of the thinning,
            // which makes a limit of about 0.0099.
            EXPECT_NEAR (it->pressureAt (b), want.pressureAt (a), 0.006 + 0.5 / 127.0) << u;
            EXPECT_NEAR (it->slideAt (b), want.slideAt (a), 0.006 + 0.5 / 127.0) << u;
            EXPECT_NEAR (it->panAt (b), want.panAt (a), 0.006 + 0.5 / 127.0) << u;
        }
    }
}

TEST (NoteFileActions, MergeAddsWithoutReplacing)
{
    Fixture f;
    const auto file = f.folder.getChildFile ("two.mpe");
    // Two notes with default values, the second moved to key 64. The same file is merged twice.
    std::vector<NoteData> two (2);
    two[1].noteNumber = 64;
    ASSERT_TRUE (mpesketch::writeFile (file, two, {}));
    f.addNote (40, 0.0, 1.0);
    f.answer = file;
    f.actions->mergeNotesFile();
    EXPECT_EQ (f.requests.back().title, "Merge MIDI / MPE File");
    // One note was there and two were added; a replacing import would have left 2.
    EXPECT_EQ (f.live().getNoteCount(), 3);
    const auto versionBefore = f.live().getVersion();
    f.actions->mergeNotesFile(); // no duplicate detection
    // Both notes arrive as one change, so the version goes up by one and not by two.
    EXPECT_EQ (f.live().getVersion(), versionBefore + 1);
    const auto notes = f.live().getNotes();
    ASSERT_EQ (notes.size(), 5u);
    EXPECT_EQ (notes[0].noteNumber, 40);
    // A set drops repeated values, so five entries mean that no id was used twice, even though the
    // same file was merged two times.
    std::set<int> ids;
    for (const auto& n : notes)
        ids.insert (n.id);
    EXPECT_EQ (ids.size(), 5u); // every merged note has its own id
}

TEST (NoteFileActions, FilesWithoutNotesLeaveTheSketchAlone)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // Four different causes lead to the same message: text that doesn't parse, notes of the wrong
    // type, a valid document with an empty list, and a MIDI file that can't be read.
    const Case cases[] = {
        {"bad.mpe", "{not json"},
        {"nonotes.mpe", R"({"format":"Quillotone-MPE","notes":{"noteNumber":60}})"},
        {"empty.mpe", R"({"format":"Quillotone-MPE","notes":[]})"},
        {"junk.mid", "MThd but not really"},
    };
    for (bool replace : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            Fixture f;
            f.addNote (50, 0.0, 1.0);
            const auto versionBefore = f.live().getVersion();
            f.answer = f.folder.getChildFile (c.name);
            f.answer.replaceWithText (c.text);
            replace ? f.actions->importNotesFile() : f.actions->mergeNotesFile();
            ASSERT_EQ (f.infos.size(), 1u);
            EXPECT_EQ (f.infos[0].title, replace ? "Import" : "Merge");
            // The message gives the file name without its folder.
            EXPECT_EQ (f.infos[0].text, juce::String ("No notes found in: ") + c.name);
            // An unchanged version shows that the sequence was not touched, which the note count
            // alone could not tell from a clear followed by a refill.
            EXPECT_EQ (f.live().getVersion(), versionBefore);
            EXPECT_EQ (f.live().getNoteCount(), 1);
        }

    Fixture f;
    // A path that doesn't exist and a path that is a folder are both passed over silently; the box
    // is for files that could be opened but held no notes.
    f.answer = f.folder.getChildFile ("missing.mpe");
    f.actions->importNotesFile();
    f.answer = f.folder;
    f.actions->importNotesFile();
    EXPECT_TRUE (f.infos.empty());
}

TEST (NoteFileActions, ImportTakesTheFileTempoOnlyInTheStandaloneProgram)
{
    for (bool standalone : {true, false})
    {
        Fixture f;
        f.standalone = standalone;
        std::vector<NoteData> one (1);
        // At 87 beats a minute a beat lasts 689655.17 microseconds. The file stores 689655, which
        // reads back as about 87.00002, well inside the tolerance.
        f.answer = writeMidi (f.folder.getChildFile ("t.mid"), one, 87.0);
        f.actions->importNotesFile();
        EXPECT_EQ (f.live().getNoteCount(), 1);
        // In the other case the tempo stays at the sketch's starting value of 120.
        EXPECT_NEAR (f.processor.getSketchSettings().tempoBpm, standalone ? 87.0 : 120.0, 1e-3); // a MIDI file holds whole microseconds a beat
        f.actions->mergeNotesFile(); // merging never changes the tempo
        // A tempo unlike both the file's 87 and the starting 120, so any change made by the next
        // merge would be noticed.
        f.processor.getSketchSettings().tempoBpm = 100.0;
        f.actions->mergeNotesFile();
        EXPECT_EQ (f.processor.getSketchSettings().tempoBpm, 100.0);
    }
}

TEST (NoteFileActions, MpeExportFailureIsReported)
{
    Fixture f;
    f.addNote (60, 0.0, 1.0);
    // As with the MIDI export, the path leads through a plain file, so it can't be created. The
    // sketch has a note, which leaves the destination as the cause of the failure.
    const auto blocker = f.folder.getChildFile ("file");
    blocker.replaceWithText ("x");
    f.answer = blocker.getChildFile ("out.mpe");
    f.actions->exportMpeSketch();
    ASSERT_EQ (f.warnings.size(), 1u);
    EXPECT_EQ (f.warnings[0].title, "Export MPE Sketch");
    EXPECT_EQ (f.warnings[0].text, NoteFileActions::exportMpeFailure);
}

// The options the processor fills: the sketch's file name as the track name ("Quillotone" for a
// sketch never saved) and the rotation channels put in order and kept to 1..16.
TEST (NoteFileActions, ExportOptionsNameTheTrackAndOrderTheChannels)
{
    struct Case
    {
        const char* path;
        int lo, hi;
        const char* name;
        int low, high;
    };
    // A Windows path must give its name on whichever platform the test runs. Just the last
    // extension is removed, so riff.v2.qo keeps its .v2. Channels 9 and 3 are swapped into order,
    // and 0 and 20 are limited to 1 and 16.
    const Case cases[] = {
        {"C:\\Songs\\My Song.qo", 1, 8, "My Song", 1, 8},
        {"/home/me/tunes/riff.v2.qo", 9, 3, "riff.v2", 3, 9},
        {"", 0, 20, "Quillotone", 1, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        Fixture f;
        auto& sk = f.processor.getSketchSettings();
        sk.sketchPath = c.path;
        sk.multiChLo = c.lo;
        sk.multiChHi = c.hi;
        // The options are made from the processor and settings directly, so no file is chosen or
        // written here.
        const auto o = makeMidiExportOptions (f.processor, f.settings);
        EXPECT_EQ (o.trackName, c.name);
        EXPECT_EQ (o.multiChannelLow, c.low);
        EXPECT_EQ (o.multiChannelHigh, c.high);
    }
}
