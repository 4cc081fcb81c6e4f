// Stretching the sketch to a new tempo, New Workspace, and templates, on a real processor.
#include "editor/EditorRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
    using edtest::EditorRig;
    using edtest::pump;
    using edtest::pumpUntil;

    // Gives back an empty folder: whatever an earlier run left under the same name is deleted
    // first. The name is fixed, so two tests that used the same one would wipe each other's files.
    juce::File tempFolder (const juce::String& name)
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }

    // Notes start two beats apart and their lengths cycle through 1, 1.5 and 2, so none runs into
    // the next. For i = 4 that gives pitch 64, start 8 and length 1.5. Several tests count on the
    // second note starting at beat 2.
    void addNotes (NoteSequence& notes, int count)
    {
        for (int i = 0; i < count; ++i)
            notes.addNote (60 + i % 12, 2.0 * i, 1.0 + 0.5 * (i % 3));
    }

    // Takes the same route as a real save: the processor writes its state into a block and JUCE
    // unpacks the XML from it. The result is null when the block is not in JUCE's binary XML form.
    std::unique_ptr<juce::XmlElement> stateXml (QuillotoneAudioProcessor& p)
    {
        juce::MemoryBlock data;
        p.getStateInformation (data);
        return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    }
} // namespace

TEST (EditorStretch, HalvesEverythingInOneUndoStep)
{
    EditorRig rig;
    addNotes (rig.notes(), 4);
    const int lane = rig.notes().addCCLane (74, "Filter", 0);
    // The first number is the point's time and the third its handleInX, an offset in beats. Both
    // have to shrink with the notes or the curve would change shape.
    rig.notes().setCCLanePoints (lane, {{8.0, 0.2, -1.0, 0.0, 1.0, 0.0}});
    quillotone::TriggerCue cue;
    cue.beat = 8.0;
    cue.endBeat = 12.0;
    // A negative loopBack means there is none. Scaled like the other fields it would become -0.5,
    // which is what the later check guards against.
    cue.loopBack = -1.0;
    cue.loopDur = 4.0;
    rig.processor.getTriggerCues() = {cue};
    rig.e().getPianoRoll().getState().explicitSketchLength = 16.0;
    // A copy, so it still holds the old beats after the stretch and again after the undo.
    const auto before = rig.notes().getNotes();

    // Beats are scaled by target over source, here 60 / 120 = 0.5, which keeps the length in
    // seconds: 8 beats at 120 BPM last 4 s, as do 4 beats at 60.
    rig.e().stretchMidiToBpm (120.0, 60.0, true);
    const auto after = rig.notes().getNotes();
    // Stops the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (after[i].startBeat, before[i].startBeat * 0.5);
        EXPECT_DOUBLE_EQ (after[i].lengthBeats, before[i].lengthBeats * 0.5);
    }
    const auto lanes = rig.notes().getCCLanes();
    EXPECT_DOUBLE_EQ (lanes[0].points[0].time, 4.0);
    EXPECT_DOUBLE_EQ (lanes[0].points[0].handleInX, -0.5);
    const auto& c = rig.processor.getTriggerCues()[0];
    EXPECT_DOUBLE_EQ (c.beat, 4.0);
    EXPECT_DOUBLE_EQ (c.endBeat, 6.0);
    EXPECT_DOUBLE_EQ (c.loopBack, -1.0) << "no loop-back stays none";
    EXPECT_DOUBLE_EQ (c.loopDur, 2.0);
    EXPECT_DOUBLE_EQ (rig.e().getPianoRoll().getState().explicitSketchLength, 8.0);
    EXPECT_DOUBLE_EQ (rig.processor.getTempoBpm(), 60.0);
    EXPECT_EQ (rig.status(), "Stretched 120.0 -> 60.0 BPM");

    // One undo brings every note back.
    rig.notes().undo();
    const auto undone = rig.notes().getNotes();
    for (size_t i = 0; i < undone.size(); ++i)
        EXPECT_DOUBLE_EQ (undone[i].startBeat, before[i].startBeat);
}

TEST (EditorStretch, NearOneAndZeroChangeNothing)
{
    EditorRig rig;
    addNotes (rig.notes(), 3);
    // The version moves with edits to the sequence, so an equal number afterwards shows that
    // nothing was written, not even the same values again.
    const auto version = rig.notes().getVersion();
    // The ratio is off from 1 by less than 1e-12. That counts as no stretch at all rather than as
    // a tiny edit with an undo step of its own.
    rig.e().stretchMidiToBpm (120.0, 120.0000000001, true);
    EXPECT_EQ (rig.notes().getVersion(), version);
    // One case each for a zero source, a zero target, NaN and a source just below the limit. NaN
    // is the odd one: every ordering comparison with it is false, so a plain "less than 1" test
    // would let it through.
    for (const auto& [from, to] : std::vector<std::pair<double, double>> {{0.0, 60.0}, {120.0, 0.0}, {120.0, std::nan ("")}, {0.99, 120.0}})
    {
        rig.e().stretchMidiToBpm (from, to, true);
        EXPECT_EQ (rig.notes().getVersion(), version);
        EXPECT_FALSE (rig.notes().canUndo());
        EXPECT_EQ (rig.status(), "Stretch needs two tempos above 1 BPM");
    }
    // Holds for the near-one call too: 120.0000000001 is too far from 120 to pass as equal here,
    // so the tempo was not even nudged.
    EXPECT_DOUBLE_EQ (rig.processor.getTempoBpm(), 120.0);
}

// A stretch to a tempo beyond what can be typed sets the nearest one that can.
TEST (EditorStretch, TheSetTempoKeepsToTheTypedRange)
{
    EditorRig rig;
    addNotes (rig.notes(), 2);
    // Pairs of requested and expected tempo. Each round starts from the tempo the last one left,
    // so the stretches run 120 to 10, 20 to 1500 and 999 to 333.
    for (const auto& [to, set] : std::vector<std::pair<double, double>> {{10.0, 20.0}, {1500.0, 999.0}, {333.0, 333.0}})
    {
        rig.e().stretchMidiToBpm (rig.processor.getTempoBpm(), to, true);
        EXPECT_DOUBLE_EQ (rig.processor.getTempoBpm(), set) << to;
        // The tempo can be read from the processor and from the sketch settings, and the two must
        // agree after clamping.
        EXPECT_DOUBLE_EQ (rig.processor.getSketchSettings().tempoBpm, set) << to;
    }
}

TEST (EditorStretch, PanelFromTheTempoMenu)
{
    EditorRig rig;
    addNotes (rig.notes(), 2);
    // Hands the menu's result straight to its handler, so no popup has to be shown. Both fields
    // then start at the current tempo.
    rig.e().headerButtons().bpm.menuResult (3);
    auto* panel = rig.e().getStretchPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (rig.e().getPianoRoll().getPanels().stretchOpen);
    EXPECT_EQ (panel->getFromField().getText(), "120.00");
    EXPECT_EQ (panel->getToField().getText(), "120.00");
    panel->getToField().setText ("240");
    panel->confirm();
    // The panel goes away only once messages have run, hence the wait. The panel pointer must not
    // be used after this.
    EXPECT_TRUE (pumpUntil ([&] { return rig.e().getStretchPanel() == nullptr; }));
    EXPECT_FALSE (rig.e().getPianoRoll().getPanels().stretchOpen);
    EXPECT_DOUBLE_EQ (rig.notes().getNotes()[1].startBeat, 4.0);
    EXPECT_DOUBLE_EQ (rig.processor.getTempoBpm(), 240.0);
    // Paints the whole editor once with the panel gone. The picture is not compared; the painting
    // itself is the exercise.
    auto snapshot = rig.e().createComponentSnapshot (rig.e().getLocalBounds());
    juce::ignoreUnused (snapshot);
}

// A tempo under 1 BPM in either field: the panel says so and still closes, the notes untouched.
TEST (EditorStretch, ThePanelRefusesATempoUnderOneBpmAndStillCloses)
{
    EditorRig rig;
    addNotes (rig.notes(), 2);
    const auto version = rig.notes().getVersion();
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>> {{"0", "120"}, {"120", "0.5"}})
    {
        SCOPED_TRACE (juce::String (from) + " -> " + to);
        // Opened anew in each round, because confirming closes the panel even when the tempos are
        // refused.
        rig.e().getPianoRoll().openFromToFields (120.0);
        auto* panel = rig.e().getStretchPanel();
        ASSERT_NE (panel, nullptr);
        panel->getFromField().setText (from);
        panel->getToField().setText (to);
        panel->confirm();
        // Checked before any messages are pumped, so the refusal has to be reported within
        // confirm() itself.
        EXPECT_EQ (rig.status(), "Stretch needs two tempos above 1 BPM");
        EXPECT_TRUE (pumpUntil ([&] { return rig.e().getStretchPanel() == nullptr; }));
        EXPECT_FALSE (rig.e().getPianoRoll().getPanels().stretchOpen);
        EXPECT_EQ (rig.notes().getVersion(), version);
    }
}

TEST (EditorStretch, TheRollOpensThePanelWithBothFieldsAtItsValue)
{
    EditorRig rig;
    auto& roll = rig.e().getPianoRoll();
    // A value with three decimals shows the rounding to two: 97.456 becomes 97.46.
    roll.openFromToFields (97.456);
    auto* panel = rig.e().getStretchPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), &roll);
    EXPECT_TRUE (roll.getPanels().stretchOpen);
    EXPECT_EQ (panel->getFromField().getText(), "97.46");
    EXPECT_EQ (panel->getToField().getText(), "97.46");
    // Opened while the first panel is still up. The panel is fetched again afterwards, as the old
    // pointer may no longer be the current one.
    roll.openFromToFields (60.0);
    ASSERT_NE (rig.e().getStretchPanel(), nullptr);
    EXPECT_EQ (rig.e().getStretchPanel()->getFromField().getText(), "60.00") << "a second open starts afresh";
    panel = rig.e().getStretchPanel();
    panel->cancel();
    EXPECT_TRUE (pumpUntil ([&] { return rig.e().getStretchPanel() == nullptr; }));
    EXPECT_FALSE (roll.getPanels().stretchOpen);
}

TEST (EditorStretch, InAPluginOneMessageCarriesTheTempoToSet)
{
    EditorRig rig (false);
    addNotes (rig.notes(), 2);
    rig.e().stretchMidiToBpm (120.0, 90.0, true);
    EXPECT_DOUBLE_EQ (rig.processor.getTempoBpm(), 120.0) << "the host owns the tempo";
    // The whole text is compared, so the result of the stretch and the tempo to set must arrive
    // together in one status.
    EXPECT_EQ (rig.status(), "Stretched 120.0 -> 90.0 BPM - MIDI stretched - now set your DAW tempo to 90.00");
}

TEST (EditorWorkspace, NewWorkspaceAcceptedOrCancelled)
{
    EditorRig rig;
    addNotes (rig.notes(), 5);
    rig.notes().addCCLane (1, "Mod", 0);
    rig.processor.getTriggerCues() = {quillotone::TriggerCue {}};
    rig.processor.getSketchSettings().sketchPath = "/tmp/song.qo";
    // Held by reference, so the checks after the reset read the live view and not an old copy.
    auto& view = rig.e().getPianoRoll().getView();
    view.scrollX = 300.0f;
    view.zoomX = 12.0f;
    // Copies the string out, because the XML element it came from is gone at the end of this
    // statement.
    const auto firstId = stateXml (rig.processor)->getStringAttribute ("sketchId");

    // Cancel changes nothing.
    rig.e().fileMenuResult (16);
    ASSERT_NE (rig.e().getConfirmDialog(), nullptr);
    // Answers the dialog through its callback, as its buttons would. The dialog must then be gone
    // before the menu is used again, or the next lookup could find the old one.
    rig.e().getConfirmDialog()->onResult (false);
    EXPECT_TRUE (pumpUntil ([&] { return rig.e().getConfirmDialog() == nullptr; }));
    EXPECT_EQ (rig.notes().getNoteCount(), 5);
    EXPECT_EQ (rig.processor.getSketchSettings().sketchPath, "/tmp/song.qo");

    rig.e().fileMenuResult (16);
    ASSERT_NE (rig.e().getConfirmDialog(), nullptr);
    rig.e().getConfirmDialog()->onResult (true);
    EXPECT_TRUE (pumpUntil ([&] { return rig.e().getConfirmDialog() == nullptr; }));
    EXPECT_EQ (rig.notes().getNoteCount(), 0);
    EXPECT_TRUE (rig.notes().getCCLanes().empty());
    EXPECT_TRUE (rig.processor.getTriggerCues().empty());
    EXPECT_TRUE (rig.processor.scanLayers.layers.empty());
    EXPECT_TRUE (rig.processor.getSketchSettings().sketchPath.isEmpty());
    EXPECT_FALSE (rig.processor.getSynthHost().isReady());
    EXPECT_FLOAT_EQ (view.scrollX, 0.0f);
    EXPECT_FLOAT_EQ (view.zoomX, 8.0f);
    const auto state = stateXml (rig.processor);
    ASSERT_NE (state, nullptr);
    // The path may be missing or present but empty; either counts as a sketch without a file.
    EXPECT_FALSE (state->hasAttribute ("sketchPath") && state->getStringAttribute ("sketchPath").isNotEmpty());
    EXPECT_NE (state->getStringAttribute ("sketchId"), firstId);
    EXPECT_EQ (rig.e().getFileActions().getLastStoredVersion(), rig.notes().getVersion()) << "nothing new to autosave";

    // Zoom does not go back to one fixed value: 12 came back as 8 above, and 0.5 comes back as 1.
    // This reset is called directly, without the dialog.
    view.zoomX = 0.5f;
    rig.e().resetWorkspace();
    EXPECT_FLOAT_EQ (view.zoomX, 1.0f);
    EXPECT_NE (stateXml (rig.processor)->getStringAttribute ("sketchId"), state->getStringAttribute ("sketchId"));
}

TEST (EditorTemplates, SavedWithoutContentOrIdentity)
{
    EditorRig rig;
    const auto folder = tempFolder ("templates-save");
    addNotes (rig.notes(), 3);
    rig.notes().addCCLane (1, "Mod", 0);
    rig.processor.getTriggerCues() = {quillotone::TriggerCue {}};
    rig.processor.getSketchSettings().sketchPath = "/tmp/song.qo";
    // Both names must end up as Setup.qot: the first gains the extension, the second has its own
    // replaced.
    for (const auto* name : {"Setup", "Setup.txt"})
    {
        SCOPED_TRACE (name);
        // Removes the file of the previous round, so that the second name has to produce it by
        // itself.
        folder.getChildFile ("Setup.qot").deleteFile();
        rig.e().saveTemplateFile (folder.getChildFile (name));
        const auto file = folder.getChildFile ("Setup.qot");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_FALSE (folder.getChildFile ("Setup.txt").existsAsFile());
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("Quillotone"));
        for (const auto* tag : {"Notes", "TriggerCues", "CCLanes"})
            EXPECT_EQ (xml->getChildByName (tag), nullptr) << tag;
        for (const auto* key : {"sketchPath", "sketchId", "revisionId", "parentRevisionId"})
            EXPECT_FALSE (xml->hasAttribute (key)) << key;
        EXPECT_EQ (xml->getStringAttribute ("isTemplate"), "1");
        EXPECT_EQ (rig.e().getToast().getTitle(), "Template saved: Setup");
        // The outside reader takes it as well-formed XML.
        juce::ChildProcess lint;
        ASSERT_TRUE (juce::File ("/usr/bin/xmllint").existsAsFile()) << "libxml2-utils (scripts/install-deps)";
        {
            // Passing the arguments as a list keeps a path with spaces in one piece.
            ASSERT_TRUE (lint.start (juce::StringArray {"/usr/bin/xmllint", "--noout", file.getFullPathName()}));
            lint.waitForProcessToFinish (20000);
            EXPECT_EQ (lint.getExitCode(), 0u) << lint.readAllProcessOutput();
        }
    }
}

TEST (EditorTemplates, AppliedOverTheCurrentSketch)
{
    const auto folder = tempFolder ("templates-apply");
    const auto file = folder.getChildFile ("Bright.qot");
    {
        // The maker lives in its own block, so its settings can reach the later rigs only through
        // the file.
        EditorRig maker;
        addNotes (maker.notes(), 2);
        maker.processor.getSketchSettings().midiOutputMode = 1;
        maker.processor.getSketchSettings().monoBendRange = 7;
        maker.e().saveTemplateFile (file);
    }
    // A hand-edited template with notes of its own: they never arrive.
    {
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        auto* notes = xml->createNewChildElement ("Notes");
        notes->createNewChildElement ("Note")->setAttribute ("n", 61);
        ASSERT_TRUE (xml->writeTo (file));
    }
    EditorRig rig;
    addNotes (rig.notes(), 12);
    rig.notes().addCCLane (1, "Mod", 0);
    quillotone::TriggerCue cue;
    cue.beat = 3.0;
    rig.processor.getTriggerCues() = {cue};
    const auto id = stateXml (rig.processor)->getStringAttribute ("sketchId");
    ASSERT_TRUE (rig.e().applyTemplateFile (file, false));
    EXPECT_EQ (rig.notes().getNoteCount(), 12);
    EXPECT_EQ (rig.notes().getCCLanes().size(), 1u);
    ASSERT_EQ (rig.processor.getTriggerCues().size(), 1u);
    EXPECT_DOUBLE_EQ (rig.processor.getTriggerCues()[0].beat, 3.0);
    EXPECT_EQ (rig.processor.getSketchSettings().midiOutputMode, 1) << "the template's setup arrived";
    EXPECT_EQ (rig.processor.getSketchSettings().monoBendRange, 7);
    EXPECT_EQ (stateXml (rig.processor)->getStringAttribute ("sketchId"), id) << "the sketch keeps its identity";
    EXPECT_EQ (rig.toast(), "Template applied: Bright|12 existing note(s) kept - only settings changed");

    // An empty sketch gets a different second line in the toast, and the note planted in the
    // template must not show up here either.
    EditorRig empty;
    ASSERT_TRUE (empty.e().applyTemplateFile (file, false));
    EXPECT_EQ (empty.notes().getNoteCount(), 0);
    EXPECT_EQ (empty.toast(), "Template applied: Bright|Settings loaded");
}

TEST (EditorTemplates, NotATemplateIsRefused)
{
    EditorRig rig;
    const auto folder = tempFolder ("templates-refused");
    // A sketch file (the binary container), a DOCTYPE document, another root, a folder.
    juce::MemoryBlock sketch;
    rig.processor.getStateInformation (sketch);
    // Named like a template, so the content and not the extension has to give it away.
    const auto binary = folder.getChildFile ("song.qot");
    ASSERT_TRUE (binary.replaceWithData (sketch.getData(), sketch.getSize()));
    const auto doctype = folder.getChildFile ("doctype.qot");
    // Apart from the DOCTYPE this would pass as a template with the right root. Its tempo of 90
    // would show up in the last check, which expects 120.
    ASSERT_TRUE (doctype.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE Quillotone [<!ENTITY a \"b\">]>\n<Quillotone tempoBpm=\"90\"/>"));
    const auto foreign = folder.getChildFile ("foreign.qot");
    ASSERT_TRUE (foreign.replaceWithText ("<Other tempoBpm=\"90\"/>"));
    addNotes (rig.notes(), 2);
    const auto version = rig.notes().getVersion();
    for (const auto& f : {binary, doctype, foreign, folder})
    {
        SCOPED_TRACE (f.getFileName());
        EXPECT_FALSE (rig.e().applyTemplateFile (f, false));
    }
    EXPECT_EQ (rig.notes().getVersion(), version);
    EXPECT_DOUBLE_EQ (rig.processor.getSketchSettings().tempoBpm, 120.0);
}

TEST (EditorScope, VisualizerAndTuningSnapFromTheHeaderScope)
{
    EditorRig rig;
    auto& scope = rig.e().headerButtons().scope;
    EXPECT_FALSE (scope.hasVisualizer());
    scope.applyMenuResult (400);
    EXPECT_EQ (rig.e().getPianoRoll().getOscilloscopes().count(), 1);
    EXPECT_TRUE (scope.hasVisualizer());
    EXPECT_TRUE (rig.processor.isScopeActive());
    auto* window = rig.e().getPianoRoll().getOscilloscopes().get (0);
    EXPECT_EQ (window->getParentComponent(), &rig.e().getPianoRoll());
    // With the one already open this asks for nine windows in all, and the count has to stop at
    // six.
    for (int i = 0; i < 8; ++i)
        rig.e().getPianoRoll().openOscilloscope();
    EXPECT_EQ (rig.e().getPianoRoll().getOscilloscopes().count(), 6) << "at most six";
    scope.applyMenuResult (402);
    EXPECT_TRUE (rig.e().getPianoRoll().getPanels().tuningPanelOpen);
    // Closes the first window until none is left. The loop ends only because close() lowers the
    // count at once, without waiting for messages.
    while (rig.e().getPianoRoll().getOscilloscopes().count() > 0)
        rig.e().getPianoRoll().getOscilloscopes().close (*rig.e().getPianoRoll().getOscilloscopes().get (0));
    // Compared with the header scope's own state instead of a fixed value, so the check holds
    // whether or not that scope is running.
    EXPECT_EQ (rig.processor.isScopeActive(), scope.isRunning()) << "the tap stays on only for the header's own scope";
}

TEST (EditorTemplates, DefaultTemplateOnlyForTheFirstStillEmptySketch)
{
    // This is the folder and name new editors look up, not a temp folder. The file is deleted at
    // the end, or later editors on empty sketches would start with a bend range of 9.
    const auto file = QuillotoneAudioProcessorEditor::getTemplatesFolder().getChildFile ("Default.qot");
    {
        EditorRig maker;
        maker.processor.getSketchSettings().monoBendRange = 9;
        maker.e().saveTemplateFile (file);
    }
    ASSERT_TRUE (file.existsAsFile());
    {
        EditorRig rig;
        EXPECT_EQ (rig.processor.getSketchSettings().monoBendRange, 9) << "the first editor of an empty sketch takes it";
        EXPECT_TRUE (rig.warnings.isEmpty()) << "quietly";
        // A second editor of the same processor does not apply it again.
        rig.processor.getSketchSettings().monoBendRange = 3;
        // The old editor is destroyed first; assigning alone would build the new one while the old
        // was still attached to the processor.
        rig.editor.reset();
        rig.editor = std::make_unique<QuillotoneAudioProcessorEditor> (rig.processor);
        pump();
        EXPECT_EQ (rig.processor.getSketchSettings().monoBendRange, 3);
        rig.editor.reset();
    }
    {
        // A sketch with notes keeps its own setup.
        edtest::Scale100 scale;
        // Set up by hand instead of with a rig, because the notes have to be in the processor
        // before its first editor is built. The fake windowing is declared first and so outlives
        // both.
        FakeWindowing windowing;
        windowing.standalone = true;
        windowing.setUserArea (1920, 1040);
        QuillotoneAudioProcessor processor;
        processor.getSketchSettings().monoBendRange = 4;
        addNotes (processor.getLiveSequence(), 2);
        QuillotoneAudioProcessorEditor editor (processor);
        pump();
        EXPECT_EQ (processor.getSketchSettings().monoBendRange, 4);
        EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 2);
    }
    file.deleteFile();
}
