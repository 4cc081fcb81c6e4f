/*
 * Runs the editor on a real processor and checks what a user would see after files are handed
 * over, a synth is loaded or unloaded, or the audio faults. Where a result arrives through a later
 * message, the tests turn the JUCE message loop with pumpUntil until a condition holds, then read
 * the state of the editor, processor or synth host. The queue of pending sketch files is one
 * object for the whole process, so the tests that fill it wait until the open editor has emptied
 * it. The tests that load the test synth set the scan program variable before the load and remove
 * it at their end.
 */
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "hosting/LoadBreadcrumbs.h"
#include "processor/PendingSketchFiles.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "editor/FakeWindowing.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    // Turns the message loop in slices of 10 ms until the condition holds or the limit is reached.
    // It must run on the message thread, because sleeping there instead would hold back the very
    // messages the condition waits for. A condition that already holds returns true without
    // turning the loop at all.
    template <typename Condition> bool pumpUntil (Condition&& condition, int limitMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;
        while (!condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // Asked once more after the loop, so a condition that came true during the last slice
        // still counts although the time is up.
        return condition();
    }

    // Produces a sketch file by saving the state of a throw-away processor, so its bytes have the
    // same format as a saved sketch. Giving two files different widths and tempos lets a test see
    // which of them was loaded.
    juce::File writeSketch (const juce::File& folder, const char* name, int editorW, double tempo)
    {
        QuillotoneAudioProcessor source;
        source.getSketchSettings().editorW = editorW;
        source.getSketchSettings().tempoBpm = tempo;
        source.applySketchSettings();
        juce::MemoryBlock data;
        source.getStateInformation (data);
        const auto file = folder.getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    // The queue holds a text file and two sketches, and only the first sketch may end up loaded.
    // The later part calls openSketchFile directly and checks its return value for good and bad
    // files.
    TEST (QuillotoneAudioProcessorEditor, OpensTheSketchFilesHandedToTheProgram)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("editor").string()));
        const auto first = writeSketch (folder, "first song.qo", 1001, 97.0);
        const auto second = writeSketch (folder, "second.qo", 1002, 133.0);
        const auto notASketch = folder.getChildFile ("notes.txt");
        notASketch.replaceWithText ("just text");

        // Files are handed to the standalone program.
        FakeWindowing windowing;
        // Set before the processor and the editor are made, so both find a standalone program from
        // their construction on.
        windowing.standalone = true;
        QuillotoneAudioProcessor processor;
        const auto tempoBefore = processor.getSketchSettings().tempoBpm;
        // The processor remembers an editor made this way as its active one, which is why the end
        // of the test has to report its deletion.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<QuillotoneAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (editor->getWidth(), 1400);

        auto& pending = quillotone::PendingSketchFiles::instance();
        // The text file comes first on purpose: opening simply the first entry would fail here, so
        // the expected path shows that entries are picked by what they are.
        pending.append ({notASketch, first, second});
        // An empty queue means the editor took the whole list, including the entries it passes
        // over; nothing is left to open later.
        ASSERT_TRUE (pumpUntil ([&] { return pending.size() == 0; }));

        // One sketch at a time: the first ".qo" opens, the text file and the second are passed over.
        EXPECT_EQ (processor.getSketchSettings().sketchPath, first.getFullPathName());
        // The width tells the files apart: 1001 comes from the first sketch, and 1002 would mean
        // that the second was loaded over it.
        EXPECT_EQ (processor.getSketchSettings().editorW, 1001);
        // A sketch's tempo only rules in the standalone program; a host keeps its own.
        const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone
                                || juce::JUCEApplicationBase::isStandaloneApp();
        // With the standalone check true the tempo is the file's 97.0; otherwise it must still
        // equal the value read before the editor was made.
        EXPECT_DOUBLE_EQ (processor.getSketchSettings().tempoBpm, standalone ? 97.0 : tempoBefore);

        auto* typed = dynamic_cast<QuillotoneAudioProcessorEditor*> (editor.get());
        // A text file, a missing file and a folder are refused with false, and the path check
        // after them shows that a refusal leaves the open sketch current.
        EXPECT_FALSE (typed->openSketchFile (notASketch));
        EXPECT_FALSE (typed->openSketchFile (folder.getChildFile ("missing.qo")));
        EXPECT_FALSE (typed->openSketchFile (folder));
        EXPECT_EQ (processor.getSketchSettings().sketchPath, first.getFullPathName());
        // No loop turn follows, so openSketchFile has to finish the load, including the new width
        // of 1002, before it returns.
        EXPECT_TRUE (typed->openSketchFile (second));
        EXPECT_EQ (processor.getSketchSettings().editorW, 1002);

        // The note-file actions work on this editor's processor.
        std::vector<NoteData> two (2);
        // The second note gets pitch 67 at beat 1.0, so after the round trip through the file it
        // can be recognised at index 1.
        two[1].noteNumber = 67;
        two[1].startBeat = 1.0;
        const auto mpe = folder.getChildFile ("two.mpe");
        ASSERT_TRUE (mpesketch::writeFile (mpe, two, {}));
        ASSERT_TRUE (typed->getNoteFileActions().applyNotesFile (mpe, true));
        const auto notes = processor.getLiveSequence().getNotes();
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[1].noteNumber, 67);

        // The processor has to forget the editor before it is destroyed. In the other order it
        // would keep a pointer to a dead editor, and JUCE's editor destructor asserts that it is
        // no longer the active one.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
} // namespace

namespace
{
    // Calls the synth host's callbacks by hand in place of a real crash. The editor installs both
    // while it is open and takes them back when it closes.
    TEST (QuillotoneAudioProcessorEditor, AnAudioFaultFallsBackToTheBuiltInSynthAndSaysSo)
    {
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (0);
        // The host belongs to the processor, which outlives the inner block, so its callbacks can
        // still be read after the editor is gone.
        auto& host = processor.getSynthHost();
        {
            QuillotoneAudioProcessorEditor editor (processor);
            ASSERT_TRUE (host.onAudioFault != nullptr);
            ASSERT_TRUE (host.onBeforeRelease != nullptr);
            host.onBeforeRelease(); // closes nothing yet, and must not fail
            // Both the switch of instrument and the message are read right after the call, so the
            // handler has to do its work directly. The name passed in is what the message begins
            // with.
            host.onAudioFault ("Crashy Synth");
            EXPECT_EQ (processor.getRequestedInstrumentKind(), quillotone::instrumentKindSynth);
            EXPECT_EQ (editor.getStatusMessage(),
                       juce::String ("Crashy Synth crashed while processing audio and was unloaded. The built-in synth "
                                     "is active; reload the plugin to try again."));
        }
        EXPECT_TRUE (host.onAudioFault == nullptr) << "the closed editor must not be called";
        EXPECT_TRUE (host.onBeforeRelease == nullptr);
    }
} // namespace

namespace
{
    // Takes one good and one failing load through the editor, then reads the log that the loads
    // left behind.
    TEST (QuillotoneAudioProcessorEditor, TheLoadCommandHostsTheChosenSynthAndLogsIt)
    {
        // The last argument 1 replaces a value that the variable may already have. It must be set
        // before the load starts.
        setenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM", QUILLOTONE_SCAN_PROGRAM, 1);
        QuillotoneAudioProcessor processor;
        // Gives the processor its sample rate and block size before a synth is loaded into it.
        processor.prepareToPlay (48000.0, 512);
        {
            QuillotoneAudioProcessorEditor editor (processor);
            EXPECT_EQ (editor.getHostedSynthText(), juce::String ("Synth: built-in"));
            const auto bundle = juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3");
            editor.loadHostedSynthFile (bundle.getFullPathName());
            // This status is there as soon as the call returns, and it names the bundle without
            // its extension. The outcome replaces it later, from the message loop.
            EXPECT_EQ (editor.getStatusMessage(), juce::String ("Loading Test MPE Sine..."));
            // Waits up to 20 seconds instead of the default five. If another status stays, the
            // wait runs out and the failure prints that text.
            ASSERT_TRUE (pumpUntil ([&] { return editor.getStatusMessage() == "Loaded Test MPE Sine"; }, 20000))
                << editor.getStatusMessage();
            // Waited for separately, since the header text need not change in the same message as
            // the status.
            EXPECT_TRUE (pumpUntil ([&] { return editor.getHostedSynthText() == "Synth: Test MPE Sine"; }));
            // Painting the editor into an image runs its drawing code with a synth loaded. The
            // test only requires that the picture can be written; it does not compare pixels.
            const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
            const auto png = juce::File (testenv::makeTempSubfolder ("shot").string()).getChildFile ("editor-hosted.png");
            juce::FileOutputStream out (png);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
            editor.loadHostedSynthFile ("/no/such/Thing.vst3");
            // Only the start of the message is compared, so the wording that follows it may
            // change.
            ASSERT_TRUE (pumpUntil ([&] { return editor.getStatusMessage().startsWith ("No plugins found"); }, 20000))
                << editor.getStatusMessage();
        }
        juce::StringArray lines;
        lines.addLines (quillotone::getLoadBreadcrumbsFile().loadFileAsString());
        lines.removeEmptyStrings();
        juce::StringArray hostLines;
        // The first 8 characters are skipped, then the 9 characters of "  [host] " must follow,
        // which is why the text begins at 17. A line made of 8 characters and "  [host] Load
        // finished: OK" yields "Load finished: OK".
        for (const auto& line : lines)
            if (line.substring (8).startsWith ("  [host] "))
                hostLines.add (line.substring (17));
        // A minimum and not an exact count, because the failing load may log lines too. Only the
        // first line has a fixed place; the others are searched for anywhere.
        ASSERT_GE (hostLines.size(), 3) << lines.joinIntoString ("\n");
        EXPECT_TRUE (hostLines[0].startsWith ("Load VST3 chosen: ")) << hostLines[0];
        EXPECT_TRUE (hostLines.contains ("Load finished: OK"));
        EXPECT_TRUE (hostLines.contains ("Hosted synth now 'Test MPE Sine' (load 1)"));
        // The environment belongs to the process, so the variable would otherwise still be set for
        // the tests that run later.
        unsetenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM");
    }
} // namespace

namespace
{
    // Without a tooltip window no setTooltip text of the editor ever shows.
    TEST (QuillotoneAudioProcessorEditor, OwnsOneTooltipWindowInTheTipLook)
    {
        QuillotoneAudioProcessor processor;
        QuillotoneAudioProcessorEditor editor (processor);
        auto& tips = editor.getTooltipWindow();
        EXPECT_EQ (tips.getParentComponent(), &editor);
        EXPECT_NE (dynamic_cast<VoiceStyle::TipLnF*> (&tips.getLookAndFeel()), nullptr);
        int windows = 0;
        // Only direct children are counted. A child that is no tooltip window casts to null and
        // adds 0, so a second window would raise the sum to 2.
        for (auto* child : editor.getChildren())
            windows += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
        EXPECT_EQ (windows, 1);
    }

    // One header names the hosted synth: the mapping strip over the synth view, the hosted synth's
    // strip (name and latency) above the roll.
    TEST (QuillotoneAudioProcessorEditor, TheSynthStripShowsTheHostedSynthsNameAndLatency)
    {
        setenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM", QUILLOTONE_SCAN_PROGRAM, 1);
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        QuillotoneAudioProcessorEditor editor (processor);
        // Fixes the layout, because heights and edges of the strips are compared below.
        editor.setSize (1200, 800);
        auto& strip = editor.getHostedSynthStrip();
        auto& header = editor.getParamStrip();
        EXPECT_EQ (strip.getNameText(), juce::String ("No hosted synth"));
        editor.loadHostedSynthFile (juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
        // Asks the host itself whether the synth is ready; what the editor shows is waited for
        // separately afterwards.
        ASSERT_TRUE (pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000));
        // The load shows the synth view, headed by the mapping strip alone.
        EXPECT_TRUE (pumpUntil ([&] { return header.isVisible() && header.getTargetName() == "Test MPE Sine"; }));
        EXPECT_FALSE (strip.isVisible()) << "not a second name over the synth view";
        EXPECT_GT (header.getHeight(), 0);
        // The strip sits directly on the hosted panel: its bottom edge is the panel's top edge,
        // with neither a gap nor an overlap.
        EXPECT_EQ (header.getBottom(), editor.getHostedPanel().getY());
        EXPECT_TRUE (pumpUntil ([&] { return editor.getHostedPanel().stripFlag; })) << "the hosted panel leaves the name to the strip";
        {
            const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
            const auto png = juce::File (testenv::makeTempSubfolder ("shot").string()).getChildFile ("editor-synth-view.png");
            juce::FileOutputStream out (png);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
        }

        // Changing the tab swaps the two strips. Their visibility is read without turning the
        // loop, so it has to change within this call.
        editor.setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
        EXPECT_TRUE (strip.isVisible()) << "shown above the roll while a hosted synth is loaded";
        EXPECT_FALSE (header.isVisible());
        EXPECT_GT (strip.getHeight(), 0);
        // Called by hand so that the text is current when it is compared, here and at the later
        // comparisons.
        strip.refresh();
        EXPECT_EQ (strip.getNameText(), juce::String ("Test MPE Sine  (latency 0 samples)"));
        // Its Learn is the mapping strip's: a click there starts that learn, a second cancels it.
        strip.getLearnButton().triggerClick();
        // JUCE delivers triggerClick through a posted message, so the learn state changes only
        // after the loop has turned.
        EXPECT_TRUE (pumpUntil ([&] { return header.isLearning(); }));
        strip.refresh();
        // The button shows the caption of the mapping strip itself, so the two cannot tell
        // different things about one learn.
        EXPECT_EQ (strip.getLearnButton().getButtonText(), header.getLearnCaption());
        EXPECT_TRUE (header.getLearnCaption().startsWith ("Move a knob"));
        strip.getLearnButton().triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return !header.isLearning(); }));
        strip.refresh();
        EXPECT_EQ (strip.getLearnButton().getButtonText(), "Learn");

        const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
        const auto png = juce::File (testenv::makeTempSubfolder ("shot").string()).getChildFile ("editor-strip.png");
        juce::FileOutputStream out (png);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

        // Unloads while the editor is still open. The plug-in's own window must be closed when the
        // call returns, while the strip may take a few messages to disappear.
        processor.getSynthHost().unloadPlugin();
        EXPECT_FALSE (strip.isPluginEditorOpen());
        EXPECT_TRUE (pumpUntil ([&] { return !strip.isVisible(); }));
        strip.refresh();
        EXPECT_EQ (strip.getNameText(), juce::String ("No hosted synth"));
        unsetenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM");
    }
} // namespace

namespace
{
    // A sketch handed over by another launch while this one holds work: the open dialog asks first,
    // and Return takes everything.
    TEST (QuillotoneAudioProcessorEditor, ASketchFromAnotherLaunchAsksWhatToTake)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("handed").string()));
        const auto handed = folder.getChildFile ("handed.qo");
        {
            // The file holds four notes, pitches 70 to 73 on beats 0 to 3, and the running sketch
            // holds one. The note count alone therefore shows which of them is loaded.
            QuillotoneAudioProcessor source;
            for (int i = 0; i < 4; ++i)
                source.getLiveSequence().addNote (70 + i, i, 1.0);
            juce::MemoryBlock data;
            source.getStateInformation (data);
            ASSERT_TRUE (handed.replaceWithData (data.getData(), data.getSize()));
        }
        FakeWindowing windowing;
        windowing.standalone = true;
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (40, 0.0, 1.0);
        QuillotoneAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);

        auto& pending = quillotone::PendingSketchFiles::instance();
        // The second argument marks the file as coming from another launch and leads to the
        // dialog. The call near the end leaves it out, and the file loads without a question.
        pending.append ({handed}, true);
        ASSERT_TRUE (pumpUntil ([&] { return editor.getFileActions().getOpenDialog() != nullptr; }));
        auto* dialog = editor.getFileActions().getOpenDialog();
        EXPECT_EQ (dialog->getParentComponent(), &editor);
        EXPECT_EQ (dialog->getBounds(), editor.getLocalBounds());
        EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 1) << "nothing is taken before the answer";
        EXPECT_TRUE (editor.getHostedPanel().isHiddenForModal()) << "the plug-in's editor makes way for the dialog";
        // The entry has left the queue although the question is still open, so it is not offered a
        // second time.
        EXPECT_EQ (pending.size(), 0);

        // Notes and path are checked right after the key press. Four notes, not five, show that
        // the sketch was replaced and not added to.
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_FALSE (editor.getHostedPanel().isHiddenForModal());
        EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 4);
        EXPECT_EQ (processor.getSketchSettings().sketchPath, handed.getFullPathName());
        // The dialog itself goes away later than its answer takes effect, so its removal is waited
        // for.
        EXPECT_TRUE (pumpUntil ([&] { return editor.getFileActions().getOpenDialog() == nullptr; }));

        // The file a program starts with still opens at once.
        pending.append ({handed});
        // Emptied so that the four notes counted below must come from a new load and cannot be
        // left over from the first one.
        processor.getLiveSequence().clearNotes();
        ASSERT_TRUE (pumpUntil ([&] { return pending.size() == 0; }));
        EXPECT_EQ (editor.getFileActions().getOpenDialog(), nullptr);
        EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 4);
    }
} // namespace
