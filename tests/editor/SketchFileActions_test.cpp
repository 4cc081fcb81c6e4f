/*
 * Checks opening, saving, the recent list and autosaving of sketches without any window.
 * SketchFileActions gets its chooser, messages, clock and mouse state through hooks, and a
 * Recorder answers them from plain fields and keeps what it was told. A test changes those fields,
 * calls an action and then compares the processor, the recorded messages and the files on disk.
 * The application settings and the hook that makes writes fail are shared by the whole process, so
 * tests set what they rely on and remove the hook again.
 */
#include "editor/SketchFileActions.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"
#include "sketch/SketchFiles.h"

#include "support/TestEnvironment.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace
{
    using namespace quillotone;

    // Marks a note that came from the fixture file, so a test can see whether the colours of the
    // file were taken along with its notes.
    constexpr juce::uint32 kSketchColour = 0xFF123456;

    juce::File freshFolder (const char* prefix)
    {
        return juce::File (juce::String (testenv::makeTempSubfolder (prefix).string()));
    }

    NoteData makeNote (int pitch, double start)
    {
        NoteData n;
        n.noteNumber = pitch;
        n.startBeat = start;
        n.lengthBeats = 1.0;
        return n;
    }

    // A multiset, so the order of the notes does not matter but repeated pitches do: adding one
    // file twice must give 60 and 62 two times each.
    std::multiset<int> pitchesOf (QuillotoneAudioProcessor& p)
    {
        std::multiset<int> pitches;
        for (const auto& n : p.getLiveSequence().getNotes())
            pitches.insert (n.noteNumber);
        return pitches;
    }

    // The sketch on disk: notes 60 and 62 (the first with its own colours), loop start bar 3, bend range 24,
    // the sampler, its own playhead colour and editor width.
    juce::File writeFixtureSketch (const juce::File& folder, const char* name)
    {
        // The song, synth and look values set here differ from those in setUpCurrent, for example
        // loop start 3.0 against 2.0 and width 1111 against 900. Whatever a load leaves behind can
        // therefore be traced to the file or to the running sketch.
        QuillotoneAudioProcessor source;
        auto& s = source.getSketchSettings();
        s.loopStartBar = 3.0;
        s.mpePitchBendRange = 24;
        s.playheadColor = 0xFF010203;
        s.editorW = 1111;
        source.applySketchSettings();
        source.setInstrumentMode (instrumentSampler);
        auto coloured = makeNote (60, 0.0);
        coloured.customColours = true;
        coloured.colourA = kSketchColour;
        source.getLiveSequence().insertNote (coloured);
        source.getLiveSequence().insertNote (makeNote (62, 1.0));
        juce::MemoryBlock data;
        source.getStateInformation (data);
        const auto file = folder.getChildFile (name);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so only compiles in
        // functions returning void.
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return file;
    }

    // The running sketch: one note 40, loop start bar 2, bend range 60, the built-in synth.
    void setUpCurrent (QuillotoneAudioProcessor& p)
    {
        auto& s = p.getSketchSettings();
        s.loopStartBar = 2.0;
        s.mpePitchBendRange = 60;
        s.playheadColor = 0xFF445566;
        s.editorW = 900;
        p.applySketchSettings();
        p.setInstrumentMode (instrumentSynth);
        p.getLiveSequence().pushUndoState(); // some history, which full loads clear
        p.getLiveSequence().insertNote (makeNote (40, 0.0));
    }

    // Takes the place of the user and the screen. The hooks hold a pointer to this object, so it
    // must stay where it is and outlive the actions; the tests declare it before them.
    struct Recorder
    {
        std::vector<std::pair<juce::String, juce::String>> warnings, toasts;
        std::vector<std::pair<juce::String, int>> statuses;
        std::vector<SketchFileActions::ChooserRequest> requests;
        // The file the next chooser returns. An empty File is what a cancelled chooser gives.
        juce::File nextChoice;
        // A fixed time of day that moves only when a test moves it. JUCE counts months from 0, so
        // this is the last day of January.
        juce::int64 now = juce::Time (2024, 0, 31, 10, 0, 0).toMilliseconds();
        bool mouseDown = false;
        juce::String pluginName;
        juce::File appData;
        int hides = 0, shows = 0;

        SketchFileActions::Hooks hooks()
        {
            SketchFileActions::Hooks h;
            // Answers within the call instead of later, so a test can look at the outcome as soon
            // as openSketch, saveSketch or saveSketchAs returns.
            h.chooseFile = [this] (const SketchFileActions::ChooserRequest& r, SketchFileActions::ChooserCallback cb)
            {
                requests.push_back (r);
                cb (nextChoice);
            };
            h.showWarning = [this] (const juce::String& t, const juce::String& x) { warnings.emplace_back (t, x); };
            h.showStatus = [this] (const juce::String& t, int ms) { statuses.emplace_back (t, ms); };
            h.showToast = [this] (const juce::String& t, const juce::String& x) { toasts.emplace_back (t, x); };
            h.nowMs = [this] { return now; };
            h.mouseButtonDown = [this] { return mouseDown; };
            h.hostedPluginName = [this] { return pluginName; };
            h.hidePluginEditor = [this] { ++hides; };
            h.showPluginEditor = [this] { ++shows; };
            h.appDataFolder = [this] { return appData; };
            return h;
        }
    };

    // Runs what the choice posted (the load) and what that posts in turn.
    void pump()
    {
        // A failing ASSERT leaves only this helper, not the test that called it, though the test
        // is still marked as failed.
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }

    // Opens the same file on the same running sketch with different answers to the dialog, and
    // checks what came from the file and what stayed. Its rows are the reference for which values
    // belong to the notes, to the synth and to the look.
    TEST (SketchOpenChoices, SelectiveLoadMatrix)
    {
        const auto folder = freshFolder ("matrix");
        const auto fixture = writeFixtureSketch (folder, "fixture.qo");
        // A second real file serves as the current one, so that a path which stayed can be told
        // from one taken from the fixture.
        const auto previous = writeFixtureSketch (folder, "previous.qo");

        struct Case
        {
            const char* label;
            // The answer as the dialog reports it: 0 cancels, 1 takes everything, 2 only the notes
            // with their song values, 3 only the synth.
            int choice;
            bool addToRoll, keepLook;
            std::multiset<int> pitches;
            double loopStartBar; // a song value
            int bendRange, mode;
            juce::uint32 playhead;
            int editorW;
            bool becomesCurrent, keepsHistory, sketchColours; // keepsHistory: Undo is possible afterwards
        };
        const auto src = 0xFF010203u, cur = 0xFF445566u;
        // Song values follow the notes only when these replace the old ones, and the same goes for
        // becoming the current file. Bend range and instrument come with choices 1 and 3. Keeping
        // the look holds back the playhead and note colours but not the editor width. So
        // "everything, add" ends with notes 40, 60 and 62, loop start still 2.0, bend range 24
        // from the file, and the previous path.
        const Case cases[] = {
            {"everything", 1, false, false, {60, 62}, 3.0, 24, instrumentSampler, src, 1111, true, true, true},
            {"everything, keep look",
             1,
             false,
             true,
             {60, 62},
             3.0,
             24,
             instrumentSampler,
             cur,
             1111,
             true,
             true,
             false},
            {"midi only", 2, false, false, {60, 62}, 3.0, 60, instrumentSynth, cur, 900, true, true, true},
            {"synth only", 3, false, false, {40}, 2.0, 24, instrumentSampler, cur, 900, false, true, false},
            {"everything, add", 1, true, false, {40, 60, 62}, 2.0, 24, instrumentSampler, cur, 900, false, true, true},
            {"midi only, add, keep look",
             2,
             true,
             true,
             {40, 60, 62},
             2.0,
             60,
             instrumentSynth,
             cur,
             900,
             false,
             true,
             false},
            {"cancel", 0, true, true, {40}, 2.0, 60, instrumentSynth, cur, 900, false, true, false},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.label);
            // A new processor for each row, so nothing that one answer loaded can reach the next.
            QuillotoneAudioProcessor processor;
            setUpCurrent (processor);
            processor.getSketchSettings().sketchPath = previous.getFullPathName();
            Recorder rec;
            // Made after the running sketch is set up, so that sketch counts as stored. The cancel
            // row relies on this when it compares the versions below.
            SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());

            // This only reads the file and shows the dialog, and the plug-in's own window is
            // hidden meanwhile. The notes are compared again before an answer is given.
            actions.openSketchFile (fixture);
            auto* dialog = actions.getOpenDialog();
            ASSERT_NE (dialog, nullptr);
            EXPECT_EQ (dialog->sketchName, "fixture");
            EXPECT_EQ (rec.hides, 1);
            // Nothing is loaded before the user chooses.
            EXPECT_EQ (pitchesOf (processor), std::multiset<int> ({40}));

            dialog->addToRoll = c.addToRoll;
            dialog->keepLook = c.keepLook;
            // Escape with Shift held must not count as cancelling; only the plain key does.
            dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
            ASSERT_FALSE (dialog->hasSentResult());
            if (c.choice == 0)
                dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            else
                dialog->onResult (c.choice);
            EXPECT_EQ (actions.getOpenDialog(), nullptr);
            // One show for the one hide, for cancelling as well as for loading; otherwise the
            // plug-in's window would stay hidden.
            EXPECT_EQ (rec.shows, 1);
            pump();

            EXPECT_EQ (pitchesOf (processor), c.pitches);
            const auto& s = processor.getSketchSettings();
            EXPECT_DOUBLE_EQ (s.loopStartBar, c.loopStartBar);
            EXPECT_EQ (s.mpePitchBendRange, c.bendRange);
            EXPECT_EQ (processor.getInstrumentMode(), c.mode);
            EXPECT_EQ (s.playheadColor, c.playhead);
            EXPECT_EQ (s.editorW, c.editorW);
            EXPECT_EQ (s.sketchPath, (c.becomesCurrent ? fixture : previous).getFullPathName());
            EXPECT_EQ (processor.getLiveSequence().canUndo(), c.keepsHistory);
            bool anySketchColour = false;
            // Looks at the flag as well as the colour, because the colour alone has no effect on a
            // note without its own colours.
            for (const auto& n : processor.getLiveSequence().getNotes())
                anySketchColour = anySketchColour || (n.customColours && n.colourA == kSketchColour);
            EXPECT_EQ (anySketchColour, c.sketchColours);
            if (c.becomesCurrent)
            {
                EXPECT_EQ (AppSettings::instance().recentSketches[0], fixture.getFullPathName());
            }
            // No autosave follows merely because of the load.
            EXPECT_EQ (actions.getLastStoredVersion(), processor.getLiveSequence().getVersion());
            EXPECT_TRUE (rec.warnings.empty());
            // Whatever was taken, one Undo brings the notes from before back.
            if (c.choice != 0)
            {
                // Replacing, adding and taking only the synth must each leave one undo step that
                // leads back to note 40. A load that needed two steps would fail here.
                processor.getLiveSequence().undo();
                EXPECT_EQ (pitchesOf (processor), std::multiset<int> ({40}));
            }
        }
    }

    // Adds the two notes of one file twice to a sketch of one note, which makes 1 + 2 + 2 = 5.
    TEST (SketchOpenChoices, AddedNotesGetFreshIds)
    {
        const auto fixture = writeFixtureSketch (freshFolder ("ids"), "ids.qo");
        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());
        for (int round = 0; round < 2; ++round)
        {
            actions.openSketchFile (fixture);
            // The dialog is fetched anew in each round, since the answer in the round before ended
            // the earlier one.
            actions.getOpenDialog()->addToRoll = true;
            actions.getOpenDialog()->onResult (2);
        }
        std::set<int> ids;
        for (const auto& n : processor.getLiveSequence().getNotes())
            ids.insert (n.id);
        // Five different ids for five notes: added notes may share an id neither with the note
        // already there nor with those of the first round.
        EXPECT_EQ (ids.size(), 5u);
        EXPECT_EQ (pitchesOf (processor), std::multiset<int> ({40, 60, 60, 62, 62}));
    }

    TEST (SketchOpen, ChooserAndFilesThatAreNotSketches)
    {
        const auto folder = freshFolder ("open");
        const auto fixture = writeFixtureSketch (folder, "odd name.sketchbackup");
        const auto text = folder.getChildFile ("notes.txt");
        text.replaceWithText ("just text");

        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());

        // Cancelled, missing or a folder: nothing at all.
        for (const auto& choice : {juce::File(), folder.getChildFile ("gone.qo"), folder})
        {
            rec.nextChoice = choice;
            actions.openSketch();
            EXPECT_EQ (actions.getOpenDialog(), nullptr);
        }
        // The chooser was asked three times, yet none of the unusable answers led to a dialog or a
        // warning. Only a file that exists but cannot be read as a sketch is worth a message.
        ASSERT_EQ (rec.requests.size(), 3u);
        EXPECT_EQ (rec.requests[0].title, "Open Sketch");
        EXPECT_EQ (rec.requests[0].filter, "*.qo");
        EXPECT_FALSE (rec.requests[0].saveMode);
        EXPECT_TRUE (rec.warnings.empty());

        // Any extension opens when it holds a sketch; the folder is remembered.
        rec.nextChoice = fixture;
        actions.openSketch();
        ASSERT_NE (actions.getOpenDialog(), nullptr);
        EXPECT_EQ (actions.getOpenDialog()->sketchName, "odd name");
        EXPECT_EQ (AppSettings::instance().getSketchFolder(), folder);

        // A second file replaces the dialog; the new one carries the new bytes.
        const auto other = writeFixtureSketch (folder, "other.qo");
        // Opened while the first dialog is still waiting for its answer.
        actions.openSketchFile (other);
        ASSERT_NE (actions.getOpenDialog(), nullptr);
        EXPECT_EQ (actions.getOpenDialog()->sketchName, "other");
        actions.getOpenDialog()->onResult (1);
        EXPECT_EQ (processor.getSketchSettings().sketchPath, other.getFullPathName());

        // Text is refused before the dialog and never becomes the current file.
        actions.openSketchFile (text);
        EXPECT_EQ (actions.getOpenDialog(), nullptr);
        ASSERT_EQ (rec.warnings.size(), 1u);
        EXPECT_EQ (rec.warnings[0].first, "Open Sketch");
        // The message ends with the full path, so the user can tell which file was refused.
        EXPECT_TRUE (rec.warnings[0].second.endsWith (text.getFullPathName()));
        EXPECT_EQ (processor.getSketchSettings().sketchPath, other.getFullPathName());
    }

    // Refusing has to happen before the text reaches the parser, so a missing check would show as
    // a test that never ends and not as a failed comparison.
    TEST (SketchOpen, HostileBytesAreRefusedBeforeTheDialog)
    {
        // A processing instruction with text after it inside an element would hang the framework's
        // parser; opening such a file must come back at once with a warning.
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillotone><Notes><?pi?> x</Notes></Quillotone>";
        juce::MemoryBlock bytes;
        {
            // Puts the text into the layout that JUCE uses for XML in state blocks: a leading
            // word, the length, the text and a zero byte. The stream grows the block in larger
            // steps and trims it to its real size when it is destroyed, so it must end before
            // getSize is asked.
            juce::MemoryOutputStream out (bytes, false);
            out.writeInt (0x21324356);
            out.writeInt ((int)text.size());
            out.write (text.data(), text.size());
            out.writeByte (0);
        }
        const auto folder = freshFolder ("hostile");
        const auto file = folder.getChildFile ("loop.qo");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        const auto before = processor.getLiveSequence().getNoteCount();
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());
        actions.openSketchFile (file);
        EXPECT_EQ (actions.getOpenDialog(), nullptr);
        ASSERT_EQ (rec.warnings.size(), 1u);
        EXPECT_EQ (rec.warnings[0].first, "Open Sketch");
        EXPECT_TRUE (rec.warnings[0].second.endsWith (file.getFullPathName()));

        // The selective load refuses the same bytes for every choice and changes nothing.
        for (int flags = 0; flags < 16; ++flags)
        {
            processor.loadSketchSelective (bytes.getData(), bytes.getSize(), (flags & 1) != 0, (flags & 2) != 0,
                                           (flags & 4) != 0, (flags & 8) != 0);
            EXPECT_EQ (processor.getLiveSequence().getNoteCount(), before) << flags;
            // An error text is required unless bits 1 and 4 are both set, as in 5, 7, 13 and 15.
            // The unchanged note count is required in every case.
            EXPECT_TRUE (processor.getLastSketchLoadError().isNotEmpty() || (flags & 5) == 5) << flags;
        }
    }

    TEST (SketchSave, SaveAsThenSaveWithStatusAndToast)
    {
        const auto folder = freshFolder ("save");
        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());

        // No current file: Save asks where, and the extension is forced.
        rec.nextChoice = folder.getChildFile ("tune");
        // With no current file this takes the path of Save As: the chooser is asked, and the
        // chosen "tune" becomes "tune.qo" on disk, in the settings and in the recent list.
        actions.saveSketch();
        ASSERT_EQ (rec.requests.size(), 1u);
        EXPECT_EQ (rec.requests[0].title, "Save Sketch");
        EXPECT_TRUE (rec.requests[0].saveMode);
        const auto tune = folder.getChildFile ("tune.qo");
        ASSERT_TRUE (tune.existsAsFile());
        EXPECT_EQ (processor.getSketchSettings().sketchPath, tune.getFullPathName());
        EXPECT_EQ (AppSettings::instance().recentSketches[0], tune.getFullPathName());
        ASSERT_EQ (rec.statuses.size(), 1u);
        // Saving under a newly chosen name reports a status line, shown for 2500 ms, and no toast.
        // The saves to a known file below report a toast.
        EXPECT_EQ (rec.statuses[0], std::make_pair (juce::String ("Saved tune.qo"), 2500));
        EXPECT_TRUE (rec.toasts.empty());

        // What was written reads back as the sketch.
        {
            // A second processor reads the file, so nothing still in the memory of the first can
            // hide a gap in it.
            QuillotoneAudioProcessor reader;
            juce::MemoryBlock data;
            ASSERT_TRUE (tune.loadFileAsData (data));
            ASSERT_TRUE (reader.loadSketchState (data.getData(), (int)data.getSize()));
            EXPECT_EQ (pitchesOf (reader), std::multiset<int> ({40}));
        }

        struct Case
        {
            int extraNotes;
            const char* plugin;
            const char* title;
        };
        // The rows build on each other: one note, then one more, then the same two with a plug-in
        // name. They cover the singular, the plural and the extra part of the title.
        const Case cases[] = {
            {0, "", "Saved tune.qo  (1 note)"},
            {1, "", "Saved tune.qo  (2 notes)"},
            {0, "Lead", "Saved tune.qo  (2 notes  \xc2\xb7  Lead)"},
        };
        juce::String lastRevision;
        for (const auto& c : cases)
        {
            for (int i = 0; i < c.extraNotes; ++i)
                processor.getLiveSequence().insertNote (makeNote (70 + i, 4.0));
            rec.pluginName = c.plugin;
            rec.toasts.clear();
            actions.saveSketch(); // also without edits: Save always writes
            // Still the one request from the first save: a sketch with a file is written without
            // asking again.
            EXPECT_EQ (rec.requests.size(), 1u);
            ASSERT_EQ (rec.toasts.size(), 1u);
            // The title holds the two UTF-8 bytes of a middle dot, so it has to be converted as
            // UTF-8 and not as plain characters.
            EXPECT_EQ (rec.toasts[0].first, juce::String::fromUTF8 (c.title));
            EXPECT_EQ (rec.toasts[0].second, folder.getFullPathName());
            juce::MemoryBlock data;
            tune.loadFileAsData (data);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getStringAttribute ("revisionKind"), "save");
            // A save gets a new revision id even when no note changed, as in the first and the
            // last row.
            EXPECT_NE (xml->getStringAttribute ("revisionId"), lastRevision);
            lastRevision = xml->getStringAttribute ("revisionId");
            EXPECT_EQ (actions.getLastStoredVersion(), processor.getLiveSequence().getVersion());
        }

        // The folder of the current file is gone: Save asks again.
        const auto gone = freshFolder ("gone");
        // Points the sketch at a file in a folder that is deleted next. Writing there cannot work,
        // so the save must go back to the chooser instead of ending in a warning.
        processor.getSketchSettings().sketchPath = gone.getChildFile ("lost.qo").getFullPathName();
        gone.deleteRecursively();
        // The wrong extension is replaced and not added to: "found.txt" is written as "found.qo".
        rec.nextChoice = folder.getChildFile ("found.txt");
        actions.saveSketch();
        EXPECT_EQ (rec.requests.size(), 2u);
        EXPECT_TRUE (folder.getChildFile ("found.qo").existsAsFile());
        EXPECT_EQ (processor.getSketchSettings().sketchPath, folder.getChildFile ("found.qo").getFullPathName());
        EXPECT_TRUE (rec.warnings.empty());
    }

    // A file written by Save As carries its own name and path, not those the sketch had before.
    TEST (SketchSave, SaveAsWritesTheChosenNameIntoTheFileItself)
    {
        const auto folder = freshFolder ("named");
        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        // Starts without a file, so the names found later can only come from the two Save As
        // calls.
        processor.getSketchSettings().sketchPath.clear();
        processor.getLiveSequence().insertNote (makeNote (60, 0.0));
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());

        // Returns the parsed root element, or null when the file does not hold a sketch.
        const auto rootOf = [] (const juce::File& f)
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
        };
        struct Step
        {
            const char* chosen;
            const char* written;
            const char* name;
        };
        // The first name already has its extension and keeps it; the second gets one on disk,
        // while the display name is "b-side" without it.
        for (const Step& step : {Step{"My Song.qo", "My Song.qo", "My Song"}, Step{"b-side", "b-side.qo", "b-side"}})
        {
            SCOPED_TRACE (step.chosen);
            rec.nextChoice = folder.getChildFile (step.chosen);
            // The new name and path must be set before the state is turned into bytes. In the
            // other order "b-side.qo" would still call itself "My Song".
            actions.saveSketchAs();
            const auto file = folder.getChildFile (step.written);
            const auto xml = rootOf (file);
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getStringAttribute ("displayName"), step.name);
            EXPECT_EQ (xml->getStringAttribute ("sketchPath"), file.getFullPathName());
        }
        // The first file, untouched by the second Save As, still names itself.
        EXPECT_EQ (rootOf (folder.getChildFile ("My Song.qo"))->getStringAttribute ("displayName"), "My Song");
    }

    // Saves, opens and saves again, so the three files enter the list in a known order, and then
    // deletes the middle one.
    TEST (RecentSketches, NewestFirstAndOnlyFilesThatStillExist)
    {
        const auto folder = freshFolder ("recent");
        const auto fixture = writeFixtureSketch (folder, "opened.qo");
        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());

        rec.nextChoice = folder.getChildFile ("saved.qo");
        actions.saveSketchAs();
        actions.openSketchFile (fixture);
        actions.getOpenDialog()->onResult (1);
        rec.nextChoice = folder.getChildFile ("later.qo");
        actions.saveSketchAs();
        actions.saveSketch(); // the same file again moves nothing
        // Partial loads leave the list alone.
        actions.openSketchFile (writeFixtureSketch (folder, "partial.qo"));
        // Takes only the synth, so the file does not become the current one and has no place in
        // the list.
        actions.getOpenDialog()->onResult (3);

        auto entries = actions.getOpenRecentEntries();
        // At least three and not exactly three, because the settings are shared and may still hold
        // files from other tests. The newest stand first, so the indexes below are fixed all the
        // same.
        ASSERT_GE (entries.size(), 3);
        EXPECT_EQ (entries[0], folder.getChildFile ("later.qo").getFullPathName());
        EXPECT_EQ (entries[1], fixture.getFullPathName());
        EXPECT_EQ (entries[2], folder.getChildFile ("saved.qo").getFullPathName());
        EXPECT_FALSE (entries.contains (folder.getChildFile ("partial.qo").getFullPathName()));

        // The list is checked against the disk whenever it is asked for: without a new save or
        // load the deleted file is gone and "saved.qo" moves up to index 1.
        fixture.deleteFile();
        entries = actions.getOpenRecentEntries();
        EXPECT_FALSE (entries.contains (fixture.getFullPathName()));
        EXPECT_EQ (entries[1], folder.getChildFile ("saved.qo").getFullPathName());
        EXPECT_LE (AppSettings::instance().recentSketches.size(), AppSettings::maxRecentSketches);
    }

    // Makes the write fail at one stage after another: creating the temporary file, filling it,
    // syncing it and renaming it. The sketch already on disk must keep its bytes each time.
    TEST (SketchSave, AFailingWriteAtAnyStageKeepsTheOldFile)
    {
        const auto folder = freshFolder ("interrupted");
        const auto tune = folder.getChildFile ("tune.qo");
        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());
        rec.nextChoice = tune;
        actions.saveSketchAs();
        juce::MemoryBlock before;
        ASSERT_TRUE (tune.loadFileAsData (before));

        for (auto stage : {safefiles::WriteStage::createTemp, safefiles::WriteStage::writeBytes,
                           safefiles::WriteStage::syncTemp, safefiles::WriteStage::rename})
        {
            SCOPED_TRACE ((int)stage);
            for (int i = 0; i < 40; ++i) // enough notes that a half write is visibly partial
                processor.getLiveSequence().insertNote (makeNote (50 + i % 20, i * 0.25));
            const auto storedBefore = actions.getLastStoredVersion();
            rec.warnings.clear();
            // Returning true makes that stage fail. The stage is captured by value, so the hook
            // does not depend on the loop variable.
            safefiles::setWriteFaultHook ([stage] (safefiles::WriteStage s) { return s == stage; });
            actions.saveSketch();
            rec.nextChoice = folder.getChildFile ("elsewhere.qo");
            // Fails both ways of saving: first over the existing file, then to a name that does
            // not exist yet.
            actions.saveSketchAs();
            // Removed before the checks, because the hook acts on the whole process and would
            // otherwise break the next round's or a later test's writes.
            safefiles::setWriteFaultHook (nullptr);

            juce::MemoryBlock after;
            ASSERT_TRUE (tune.loadFileAsData (after));
            EXPECT_EQ (after, before);
            EXPECT_FALSE (folder.getChildFile ("elsewhere.qo").existsAsFile());
            // Only "tune.qo" may be there, so a leftover temporary file or a half written target
            // would raise the count.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1); // no temporary left
            ASSERT_EQ (rec.warnings.size(), 2u);
            EXPECT_EQ (rec.warnings[0].first, "Save Sketch");
            EXPECT_EQ (rec.warnings[0].second, "Failed to save sketch to:\n" + tune.getFullPathName());
            EXPECT_EQ (rec.warnings[1].second,
                       "Failed to save sketch to:\n" + folder.getChildFile ("elsewhere.qo").getFullPathName());
            // The stored version must not move on after a failure, or the new notes would count as
            // saved while they are only in memory.
            EXPECT_EQ (actions.getLastStoredVersion(), storedBefore);
            // A failed Save As must not make the new name current, since that file does not exist.
            EXPECT_EQ (processor.getSketchSettings().sketchPath, tune.getFullPathName());
        }

        // The failed revisions were dropped: the next good save follows the first one.
        const auto xmlBefore = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int)before.getSize());
        actions.saveSketch();
        juce::MemoryBlock good;
        tune.loadFileAsData (good);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int)good.getSize());
        ASSERT_NE (xml, nullptr);
        // Two failed saves in four rounds make eight attempts. None may stay in the history, so
        // the parent of this save is the revision of the very first one.
        EXPECT_EQ (xml->getStringAttribute ("parentRevisionId"), xmlBefore->getStringAttribute ("revisionId"));
    }

    TEST (SketchOpenThenSave, PartialLoadsKeepTheCurrentFile)
    {
        const auto folder = freshFolder ("keepfile");
        const auto fixture = writeFixtureSketch (folder, "fixture.qo");
        const auto mine = folder.getChildFile ("mine.qo");
        QuillotoneAudioProcessor processor;
        setUpCurrent (processor);
        Recorder rec;
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());
        rec.nextChoice = mine;
        actions.saveSketchAs();

        actions.openSketchFile (fixture);
        // Takes the sampler and the synth values from the fixture but leaves the notes and the
        // current path alone.
        actions.getOpenDialog()->onResult (3); // synth only
        actions.saveSketch();
        // The one request belongs to the Save As above, so this save went to "mine.qo" without
        // asking. Reading that file back gives the mix: note 40 of the running sketch with the
        // fixture's sampler.
        EXPECT_EQ (rec.requests.size(), 1u);
        juce::MemoryBlock data;
        mine.loadFileAsData (data);
        QuillotoneAudioProcessor reader;
        ASSERT_TRUE (reader.loadSketchState (data.getData(), (int)data.getSize()));
        EXPECT_EQ (pitchesOf (reader), std::multiset<int> ({40}));
        EXPECT_EQ (reader.getInstrumentMode(), instrumentSampler);
    }

    // Gives the autosave tests a clock that they move themselves, a data folder of their own and
    // known settings. Each tick is followed by waitUntilDone, because the writing goes on in the
    // background after autosaveIfDue returns.
    class AutosaveTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The settings object is shared by the process, and tests of this group change these
            // values, for instance switching autosave off. All four are therefore set again before
            // each test.
            auto& s = AppSettings::instance();
            s.autosaveEnabled = true;
            s.autosaveIntervalMin = 2;
            s.autosaveKeep = 2;
            s.autosaveNextToSketch = false;
            rec.appData = freshFolder ("appdata");
        }

        // Lists whatever files lie in the folder, not only those with a matching name, so a
        // leftover temporary file would be counted too. A folder that was not made yet gives an
        // empty list.
        juce::Array<juce::File> autosaves() const
        {
            return rec.appData.getChildFile ("Autosaves").findChildFiles (juce::File::findFiles, false, "*");
        }

        // Moves only the recorder's clock, so no real time passes: 1.5 minutes add 90000 ms.
        void advanceMinutes (double minutes) { rec.now += (juce::int64) (minutes * 60000.0); }

        Recorder rec;
    };

    TEST_F (AutosaveTest, WritesOnlyChangedNonEmptySketchesAndPrunes)
    {
        QuillotoneAudioProcessor processor;
        // A fixed seed gives the same tag in each run. The tag is part of the file name as long as
        // the sketch has no name.
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks(), nullptr, juce::Random (7));
        const auto base = "Untitled-" + actions.getAutosaveTag();
        auto& notes = processor.getLiveSequence();

        // The first call writes nothing and only notes the time from which the interval is
        // counted.
        actions.autosaveIfDue(); // arms the interval
        actions.getBackgroundSave().waitUntilDone();
        EXPECT_EQ (actions.getLastAutosaveCheckTime(), rec.now);

        struct Step
        {
            const char* what;
            double minutes; // clock advance before the tick
            int addNotes;   // notes added before the tick (-1: clear them)
            bool mouseDown;
            bool expectWrite;
        };
        // The rows share one clock and one sketch, so their order matters. A change after 1.5
        // minutes waits until 2.0 have passed. The drag holds back a due write; 0.9 minutes later
        // it is still held back, and at 0.9 + 1.2 = 2.1 minutes the minute of grace is over and
        // the file is written although the button is still down.
        const Step steps[] = {
            {"changed, but the interval has not passed", 1.5, 1, false, false},
            {"interval passed", 0.5, 0, false, true},
            {"nothing changed since", 2.0, 0, false, false},
            {"changed while dragging", 2.0, 1, true, false},
            {"still dragging, within the minute of grace", 0.9, 0, true, false},
            {"dragging longer than the grace", 1.2, 0, true, true},
            {"changed again", 2.0, 1, false, true},
            {"an empty sketch is never autosaved", 2.0, -1, false, false},
            {"notes again", 2.0, 1, false, true},
        };

        int written = 0;
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            if (step.addNotes < 0)
                notes.clearNotes();
            for (int i = 0; i < step.addNotes; ++i)
                notes.insertNote (makeNote (60 + written, written * 1.0));
            advanceMinutes (step.minutes);
            rec.mouseDown = step.mouseDown;
            const auto statusesBefore = rec.statuses.size();
            const auto previousFile = actions.getLastAutosaveFile();
            actions.autosaveIfDue();
            actions.getBackgroundSave().waitUntilDone();
            // A write is recognised by the new file name. Names carry the time to the second and
            // the clock moves between the steps, so two writes cannot have the same name here.
            const bool wrote = actions.getLastAutosaveFile() != previousFile;
            EXPECT_EQ (wrote, step.expectWrite);
            if (!wrote)
                continue;
            ++written;

            const auto file = actions.getLastAutosaveFile();
            EXPECT_EQ (file.getFileName(),
                       base + "-autosave-" + juce::Time (rec.now).formatted ("%Y%m%d-%H%M%S") + ".qo");
            EXPECT_EQ (file.getParentDirectory(), rec.appData.getChildFile ("Autosaves"));
            ASSERT_EQ (rec.statuses.size(), statusesBefore + 1);
            EXPECT_EQ (rec.statuses.back().first, "Autosaved " + juce::Time (rec.now).formatted ("%H:%M"));
            EXPECT_EQ (rec.statuses.back().second, 2000);
            // Old copies are removed as new ones arrive, so the limit of 2 holds after each write
            // and not just at the end.
            EXPECT_LE (autosaves().size(), 2);

            // The copy is a whole sketch of the notes as they were.
            juce::MemoryBlock data;
            ASSERT_TRUE (file.loadFileAsData (data));
            QuillotoneAudioProcessor reader;
            ASSERT_TRUE (reader.loadSketchState (data.getData(), (int)data.getSize()));
            EXPECT_EQ (reader.getLiveSequence().getNoteCount(), notes.getNoteCount());
        }
        // The rows marked as writing are the second, the sixth, the seventh and the ninth.
        EXPECT_EQ (written, 4);
        const auto left = listAutosaves (rec.appData.getChildFile ("Autosaves"), base);
        ASSERT_EQ (left.size(), 2u);
        // The list runs from the oldest to the newest, so its last entry is the file just written
        // and pruning took the older ones.
        EXPECT_EQ (left.back(), actions.getLastAutosaveFile());
        EXPECT_TRUE (rec.warnings.empty());
    }

    TEST_F (AutosaveTest, NamesFollowTheSketchAndUntitledEditorsDoNotCollide)
    {
        QuillotoneAudioProcessor first, second;
        first.getLiveSequence().insertNote (makeNote (60, 0.0));
        second.getLiveSequence().insertNote (makeNote (61, 0.0));
        // The two seeds stand for two editors with unnamed sketches, and they must lead to
        // different tags, which the next check makes sure of.
        SketchFileActions a (first, AppSettings::instance(), rec.hooks(), nullptr, juce::Random (1));
        SketchFileActions b (second, AppSettings::instance(), rec.hooks(), nullptr, juce::Random (2));
        ASSERT_NE (a.getAutosaveTag(), b.getAutosaveTag());

        for (auto* actions : {&a, &b})
        {
            actions->autosaveIfDue();
            actions->getBackgroundSave().waitUntilDone();
        }
        first.getLiveSequence().insertNote (makeNote (62, 1.0));
        second.getLiveSequence().insertNote (makeNote (63, 1.0));
        // Both editors write at the same clock time, so the time in their names is equal and only
        // the tag keeps the files apart.
        advanceMinutes (2.0);
        a.autosaveIfDue();
        a.getBackgroundSave().waitUntilDone();
        b.autosaveIfDue();
        b.getBackgroundSave().waitUntilDone();
        EXPECT_NE (a.getLastAutosaveFile(), b.getLastAutosaveFile());
        EXPECT_TRUE (a.getLastAutosaveFile().existsAsFile());
        EXPECT_TRUE (b.getLastAutosaveFile().existsAsFile());

        // With a file and "next to sketch" the copies lie beside it under its name.
        AppSettings::instance().autosaveNextToSketch = true;
        const auto folder = freshFolder ("beside");
        // A hard case for the naming: the sketch itself already looks like an autosave. Its copies
        // are named after "song" alone and do not collect a second "-autosave-" part.
        rec.nextChoice = folder.getChildFile ("song-autosave-20200101-101010.qo");
        a.saveSketchAs();
        first.getLiveSequence().insertNote (makeNote (64, 2.0));
        advanceMinutes (2.0);
        a.autosaveIfDue();
        a.getBackgroundSave().waitUntilDone();
        EXPECT_EQ (a.getLastAutosaveFile().getParentDirectory(), folder);
        EXPECT_TRUE (a.getLastAutosaveFile().getFileName().startsWith ("song-autosave-"));
        EXPECT_TRUE (isAutosaveOf (a.getLastAutosaveFile().getFileName(), "song"));

        // The sketch itself is named like an autosave of "song" but is never pruned.
        AppSettings::instance().autosaveKeep = 1;
        for (int round = 0; round < 2; ++round)
        {
            first.getLiveSequence().insertNote (makeNote (65 + round, 3.0));
            advanceMinutes (2.0);
            a.autosaveIfDue();
            a.getBackgroundSave().waitUntilDone();
        }
        EXPECT_TRUE (rec.nextChoice.existsAsFile());
        // Three copies were written beside the sketch and one is kept. The second entry is the
        // sketch itself, which matches by name and has to be left standing.
        EXPECT_EQ (listAutosaves (folder, "song").size(), 2u); // the sketch and the newest copy
    }

    TEST_F (AutosaveTest, AFailedWriteIsSilentAndRetriedNextInterval)
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().insertNote (makeNote (60, 0.0));
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());
        actions.autosaveIfDue();
        actions.getBackgroundSave().waitUntilDone();
        processor.getLiveSequence().insertNote (makeNote (61, 1.0));
        const auto stored = actions.getLastStoredVersion();

        advanceMinutes (2.0);
        // The rename is the last stage, so the data was already written to a temporary file. The
        // empty folder below shows that this file is removed as well.
        safefiles::setWriteFaultHook ([] (safefiles::WriteStage s) { return s == safefiles::WriteStage::rename; });
        actions.autosaveIfDue();
        actions.getBackgroundSave().waitUntilDone();
        safefiles::setWriteFaultHook (nullptr);
        EXPECT_EQ (actions.getLastStoredVersion(), stored);
        EXPECT_TRUE (autosaves().isEmpty());
        // Autosaves run without being asked for, so a failure brings up neither a warning nor a
        // status line. The unchanged stored version is what leads to the next try.
        EXPECT_TRUE (rec.warnings.empty());
        EXPECT_TRUE (rec.statuses.empty());

        advanceMinutes (1.0);
        actions.autosaveIfDue(); // the failed attempt still counted: not yet
        actions.getBackgroundSave().waitUntilDone();
        EXPECT_TRUE (autosaves().isEmpty());
        // The failed try was at minute 2. Minute 3 is too early, and at minute 4 a full interval
        // has passed and the file is written.
        advanceMinutes (1.0);
        actions.autosaveIfDue();
        actions.getBackgroundSave().waitUntilDone();
        EXPECT_EQ (autosaves().size(), 1);

        // Switched off: nothing, however long.
        AppSettings::instance().autosaveEnabled = false;
        processor.getLiveSequence().insertNote (makeNote (62, 2.0));
        advanceMinutes (30.0);
        actions.autosaveIfDue();
        actions.getBackgroundSave().waitUntilDone();
        EXPECT_EQ (autosaves().size(), 1);
    }

    // Measures that a big sketch does not hold up the message thread, and then checks what happens
    // to edits made during the write.
    TEST_F (AutosaveTest, ALargeSketchIsWrittenOffTheMessageThread)
    {
        QuillotoneAudioProcessor processor;
        // 20000 notes with 7 curve points each, so turning the sketch into a file takes long
        // enough to be seen still running.
        NoteSequence::NoteList notes (20000);
        for (int i = 0; i < 20000; ++i)
        {
            auto& n = notes[(std::size_t)i];
            n.noteNumber = 36 + i % 60;
            n.startBeat = i * 0.25;
            n.pitchPoints = {PitchPoint{0.0, 0.0}, PitchPoint{0.3, 0.75}, PitchPoint{0.6, -0.5}, PitchPoint{1.0, 1.0}};
            n.pressurePoints = {PitchPoint{0.0, 1.0}, PitchPoint{0.5, 0.5}, PitchPoint{1.0, 0.75}};
        }
        processor.getLiveSequence().setNotesRenumbered (notes);
        SketchFileActions actions (processor, AppSettings::instance(), rec.hooks());
        actions.autosaveIfDue(); // arms the interval
        // Makes the sketch differ from the stored version, without which the tick would write
        // nothing. It is also the reason why 20001 notes are read back.
        processor.getLiveSequence().insertNote (makeNote (60, 0.0));
        advanceMinutes (2.0);

        // A message posted as the autosave starts is handled while the sketch is being written
        // (what earlier work left in the queue is handled first).
        ASSERT_TRUE (testenv::runPostedCalls (2));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Zero means that the message has not been handled yet; the loop below waits for it to
        // change.
        std::atomic<double> handledAt{0.0};
        // Posted before the autosave, but it cannot run until this thread returns to the message
        // loop. The time it records therefore includes all that autosaveIfDue does on this thread.
        juce::MessageManager::callAsync ([&handledAt] { handledAt = juce::Time::getMillisecondCounterHiRes(); });
        actions.autosaveIfDue();
        const auto returnedAt = juce::Time::getMillisecondCounterHiRes();
        // Still busy after the call has returned, which shows that the writing goes on elsewhere.
        EXPECT_TRUE (actions.getBackgroundSave().isBusy());
        EXPECT_FALSE (actions.getBackgroundSave().start ([] { return true; }, {})) << "a running save is not started twice";
        // Turns the loop in steps of 1 ms, so the waiting itself adds little to the measured time.
        while (handledAt.load() == 0.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        EXPECT_LT (handledAt.load() - start, 50.0) << "the autosave itself returned after " << returnedAt - start << " ms";

        // The name of the last autosave and the status line are read only after the write has
        // ended.
        actions.getBackgroundSave().waitUntilDone();
        const auto file = actions.getLastAutosaveFile();
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (rec.statuses.size(), 1u);

        // The autosave's revision is now the sketch's own, so a plain save writes the same document.
        juce::MemoryBlock written, plain;
        ASSERT_TRUE (file.loadFileAsData (written));
        processor.getStateInformation (plain);
        EXPECT_EQ (written, plain);
        QuillotoneAudioProcessor reader;
        ASSERT_TRUE (reader.loadSketchState (written.getData(), (int)written.getSize()));
        EXPECT_EQ (reader.getLiveSequence().getNoteCount(), 20001);

        // An edit made while an autosave is being written is not in it, so the sketch stays unsaved.
        processor.getLiveSequence().insertNote (makeNote (61, 1.0));
        advanceMinutes (2.0);
        actions.autosaveIfDue();
        // Without a running write the next edit would simply come after a finished autosave and
        // the case would not be tested, so the test stops here if the write is already over.
        ASSERT_TRUE (actions.getBackgroundSave().isBusy());
        // Pitch 61 belongs to the version being written; this note comes after it. The finished
        // write may only mark the earlier version as stored.
        processor.getLiveSequence().insertNote (makeNote (62, 2.0));
        actions.getBackgroundSave().waitUntilDone();
        juce::MemoryBlock later;
        processor.getStateInformation (later);
        const auto after = juce::AudioProcessor::getXmlFromBinary (later.getData(), (int)later.getSize());
        ASSERT_NE (after, nullptr);
        // The sketch saved now still calls itself changed, and the stored version lags behind the
        // sequence, so a later tick will pick up the last note.
        EXPECT_TRUE (after->getBoolAttribute ("dirty"));
        EXPECT_NE (actions.getLastStoredVersion(), processor.getLiveSequence().getVersion());
    }
} // namespace
