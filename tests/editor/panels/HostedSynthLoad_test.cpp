// A hosted synth's load finishing, on a real editor and host with the in-tree test plug-ins: the
// editor in the hosted panel with its breadcrumbs in order, the instrument and mappings handed to
// the plug-in, the MPE toasts waiting for the roll, and a failed load; and the guide's rules.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/SynthHost.h"
#include "processor/HostParameters.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace quillotone;

TEST (SynthGuide, ExactNameThenTheLongestContainedNameThenTheGuideMapsThenTheFallback)
{
    // "Surge" and "Surge XT" are both contained in "My Surge XT Deluxe"; the eight characters of
    // the second beat the five of the first. The third entry contains much of that name but is not
    // contained in it, so it may not match.
    const std::vector<std::pair<juce::String, juce::String>> entries = {
        {"Surge", "Surge is MPE ready: enable MPE in its menu"},
        {"Surge XT", "Surge XT: MPE presets included"},
        {"Big Surge XT Deluxe Edition", "never: longer than the synth's name"},
        {"Basic", "Basic MIDI only"},
    };
    // The keys are lower case, so " Odin 2 " has to be trimmed and lowered to find "odin 2". That
    // key is in both maps with different texts, which shows which map is asked first.
    const std::map<juce::String, juce::String> remote = {{"odin 2", "Odin 2 has no MPE mode"}}, builtIn = {{"odin 2", "built-in"}, {"pianoteq", "Set MPE in Pianoteq's options"}};
    struct Case
    {
        const char* name;
        juce::String guide;
        int level;
    };
    // The cases follow the order of the rules. "Zebra" is in neither the entries nor the maps, so
    // its text is built from the name and gets level 3.
    const Case cases[] = {
        {"surge", "Surge is MPE ready: enable MPE in its menu", 0},         // exact, without regard to case
        {"My Surge XT Deluxe", "Surge XT: MPE presets included", 0},        // the longer of two contained names
        {"Basic Synth", "Basic MIDI only", 2},
        {" Odin 2 ", "Odin 2 has no MPE mode", 2},                          // the remote guide before the built-in
        {"Pianoteq", "Set MPE in Pianoteq's options", 1},
        {"Zebra", "Zebra may or may not be MPE compatible.\nPlease refer to Zebra's documentation for MPE setup instructions.", 3},
    };
    for (const auto& c : cases)
    {
        const auto g = synthGuideFor (c.name, entries, remote, builtIn);
        EXPECT_EQ (g.text, c.guide) << c.name;
        EXPECT_EQ (g.level, c.level) << c.name;
    }
}

namespace
{
    // Real plug-in bundles are loaded here, so completions arrive through the message loop and
    // tests have to pump it. Warnings are collected instead of shown.
    struct HostedLoadTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        std::vector<std::pair<juce::String, juce::String>> warnings;
        // The editor's lookup reads this field at every call, so a test can change the category
        // between two completions without reloading.
        int category = 3;

        void SetUp() override
        {
            // Set before any load and removed in TearDown, so the scan program does not carry over
            // to other tests in the same process. The 1 overwrites a value that is already there.
            setenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM", QUILLOTONE_SCAN_PROGRAM, 1);
            // The breadcrumb file is the process's: earlier tests' loads are in it too.
            breadcrumbsBefore = getLoadBreadcrumbsFile().loadFileAsString().length();
            AppSettings::instance().showSynthQuickStart = false;
            processor.prepareToPlay (48000.0, 512);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1200, 800);
            // A recorded warning needs no one to dismiss it, so a failing load cannot hold up the
            // test.
            editor->showWarningBox = [this] (const juce::String& t, const juce::String& m) { warnings.emplace_back (t, m); };
            editor->synthCategory = [this] (const juce::String&, const juce::String&) { return category; };
        }
        void TearDown() override
        {
            editor = nullptr;
            processor.getSynthHost().unloadPlugin();
            processor.releaseResources();
            unsetenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM");
        }
        juce::String bundle (const char* name) { return juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (name).getFullPathName(); }
        // True means that the load has ended within 20 seconds, not that it succeeded. A failed
        // load returns true as well, so callers look at the warnings to tell the two apart.
        bool loadAndWait (const juce::String& path)
        {
            // The host's load stays pending until the call that reports to the editor; the status
            // line alone may still show an earlier message when the load starts.
            editor->loadHostedSynthFile (path);
            return testenv::pumpUntil ([&] {
                return !processor.getSynthHost().loadPending.load() && !editor->getStatusMessage().startsWith ("Loading ");
            }, 20000);
        }
        int breadcrumbsBefore = 0;
        // Relies on the file growing at its end: whatever lies past the remembered length was
        // written since the mark was taken.
        juce::String newBreadcrumbs() const { return getLoadBreadcrumbsFile().loadFileAsString().substring (breadcrumbsBefore); }
        // Reduces the new breadcrumbs to steps 9 to 12, which cover the plug-in's editor. Other
        // steps, such as [8b], are left out.
        juce::StringArray stepLines() const
        {
            juce::StringArray lines, steps;
            lines.addLines (newBreadcrumbs());
            // The two spaces before the bracket are part of the match. The text from there on is
            // kept and trimmed, so whatever precedes the marker on the line drops out and "[9]
            // createHostedEditor()..." remains.
            for (const auto& l : lines)
                if (l.contains ("  [9] ") || l.contains ("  [10] ") || l.contains ("  [11] ") || l.contains ("  [12] "))
                    steps.add (l.fromFirstOccurrenceOf ("  [", true, false).trim());
            return steps;
        }
    };
} // namespace

TEST_F (HostedLoadTest, ALoadedSynthShowsItsEditorInTheSynthViewAndTakesTheMappings)
{
    // The sampler is requested and slot 4 is mapped first, so that the load has something to reset
    // in both places.
    processor.setRequestedInstrumentKind (instrumentKindSampler);
    processor.mapParameter (4, 3, "My Knob", 0);
    ASSERT_TRUE (loadAndWait (bundle ("Test MPE Sine.vst3")));
    // The message after << is evaluated only when the assertion fails, so warnings[0] is not read
    // from an empty vector.
    ASSERT_TRUE (warnings.empty()) << warnings[0].second;
    // A second wait is needed, because loadAndWait() looks at the load flag and the status line,
    // and neither says that the plug-in's editor is already in the panel.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return editor->getHostedPanel().hasPluginEditor(); }, 5000));
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_TRUE (editor->getHostedPanel().isVisible());
    EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindNone);
    for (int slot = 0; slot < numMappableParameters; ++slot)
        ASSERT_TRUE (processor.getMappedParameterName (slot).isEmpty()) << slot;
    EXPECT_EQ (editor->getSynthTab().label, "Piano Roll");
    EXPECT_EQ (editor->getParamStrip().getPluginName(), "Test MPE Sine");
    EXPECT_EQ (editor->getParamStrip().getGuideLevel(), 3) << "an unknown synth";

    const auto steps = stepLines();
    // An ASSERT, since the checks below index four lines. The joined text shows which step was
    // missing or extra.
    ASSERT_EQ (steps.size(), 4) << steps.joinIntoString ("\n");
    EXPECT_EQ (steps[0], "[9] createHostedEditor()...");
    EXPECT_TRUE (steps[1].startsWith ("[10] createHostedEditor() returned OK (")) << steps[1];
    EXPECT_TRUE (steps[2].startsWith ("[11] setEditor() ")) << steps[2];
    EXPECT_TRUE (steps[2].contains ("Test MPE Sine")) << steps[2];
    EXPECT_EQ (steps[3], "[12] setEditor() complete");

    // A second completion for the same plug-in keeps its editor.
    auto* shown = editor->getHostedPanel().getPluginEditor();
    // The completion is reported by hand, without a load, so the host still holds the same
    // plug-in. The same pointer and an unchanged number of breadcrumb lines together show that no
    // second editor was made.
    editor->onHostedSynthLoaded (true, {});
    EXPECT_EQ (editor->getHostedPanel().getPluginEditor(), shown);
    EXPECT_EQ (stepLines().size(), 4) << "no new editor, no new lines";

    // A load that fails keeps the instrument and the mappings, says why and keeps the editor.
    processor.mapParameter (4, 3, "My Knob", 0);
    // The load above cleared the mappings, so slot 4 was mapped again just before this. The path
    // does not exist, and the wait still returns true because the load ends with an error.
    ASSERT_TRUE (loadAndWait ("/no/such/Thing.vst3"));
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Failed to load plugin");
    EXPECT_FALSE (warnings[0].second.isEmpty());
    EXPECT_EQ (processor.getMappedParameterName (4), "My Knob");
    EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindNone);
    EXPECT_TRUE (editor->getHostedPanel().hasPluginEditor()) << "the earlier plug-in's editor shows";
}

TEST_F (HostedLoadTest, TheMpeToastsWaitForTheRollAndOnlyInMpeMode)
{
    struct Case
    {
        int category, outputMode;
        const char* title;
    };
    // Output mode 0 is MPE. There categories 1 and 3 each give a title and category 0 gives none,
    // while category 1 in mode 1 shows that the output mode alone can suppress the toast.
    const Case cases[] = {
        {1, 0, "Test MPE Sine is not MPE-compatible"},
        {3, 0, "Test MPE Sine is not in the MPE list"},
        {0, 0, ""},
        {1, 1, ""}, // pitch wheel: no toast
    };
    // One real load is enough for all cases; each then repeats the completion by hand with its own
    // category and output mode.
    ASSERT_TRUE (loadAndWait (bundle ("Test MPE Sine.vst3")));
    for (const auto& c : cases)
    {
        category = c.category;
        processor.setMidiOutputMode (c.outputMode);
        editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab); // else it shows at once
        editor->onHostedSynthLoaded (true, {});
        EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab);
        EXPECT_EQ (editor->pendingToastTitle, juce::String (c.title)) << c.category << " " << c.outputMode;
        // Switching to the roll is what releases the waiting toast. The pending title has to be
        // empty afterwards, or the toast would come up again at the next switch.
        editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
        EXPECT_TRUE (editor->pendingToastTitle.isEmpty()) << "shown with the roll";
        // Without a title no new toast is shown, and the toast component may still carry the title
        // of an earlier case, so it is not compared.
        if (*c.title != 0)
        {
            EXPECT_EQ (editor->getToast().getTitle(), juce::String (c.title));
        }
    }
    processor.setMidiOutputMode (0);
}

TEST_F (HostedLoadTest, ADetectedSynthLoadsThroughThePickerAndOneWithoutAnEditorStillCompletes)
{
    QuillotoneAudioProcessorEditor::DetectedSynths found;
    // The picker results below are 100 plus the index in this list: 100 is the sine synth, 101 the
    // six-output one, and 102 is one past the end.
    found.entries = {{"Test MPE Sine", bundle ("Test MPE Sine.vst3")}, {"Test Six Out", bundle ("Test Six Out.vst3")}};
    editor->detectedSynths = [&found] { return found; };
    breadcrumbsBefore = getLoadBreadcrumbsFile().loadFileAsString().length(); // only what follows

    editor->handleSynthPickerResult (100);
    // Checked before any messages are pumped, so the placeholder has to come from the pick itself
    // and not from the load's completion.
    EXPECT_TRUE (editor->getHostedPanel().isLoading()) << "the loading placeholder shows at once";
    EXPECT_EQ (editor->getHostedPanel().getLoadingText(), "Test MPE Sine");
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return editor->getHostedPanel().hasPluginEditor(); }, 20000));
    EXPECT_FALSE (editor->getHostedPanel().isLoading());
    const auto crumbs = newBreadcrumbs();
    // indexOf gives -1 for a missing text, which would satisfy the "less than" check below. This
    // line makes sure that step 8b is really there.
    EXPECT_GE (crumbs.indexOf ("  [8b] callAsync callback entered (success=true)"), 0) << crumbs;
    EXPECT_LT (crumbs.indexOf ("  [8b] "), crumbs.indexOf ("  [9] ")) << crumbs;

    // The mark moves forward so that stepLines() sees the second load alone and not the four lines
    // of the first.
    breadcrumbsBefore = getLoadBreadcrumbsFile().loadFileAsString().length(); // only what follows
    processor.mapParameter (2, 1, "Knob", 0);
    editor->handleSynthPickerResult (101);
    // There is no editor to wait for this time, so the wait uses the two breadcrumb lines and the
    // host's new plug-in name.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return stepLines().size() >= 2 && processor.getSynthHost().getDescription().name == "Test Six Out"; }, 20000))
        << getLoadBreadcrumbsFile().loadFileAsString();
    const auto steps = stepLines();
    EXPECT_EQ (steps[0], "[9] createHostedEditor()...");
    EXPECT_EQ (steps[1], "[10] createHostedEditor() returned nullptr");
    EXPECT_EQ (steps.size(), 2) << "no [11] or [12] without an editor";
    // The first synth's editor was showing until now, so this also proves that it was taken out
    // when its plug-in was replaced.
    EXPECT_FALSE (editor->getHostedPanel().hasPluginEditor());
    EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindNone) << "the rest still runs";
    EXPECT_TRUE (processor.getMappedParameterName (2).isEmpty());
    EXPECT_EQ (editor->getSynthTab().label, "Piano Roll");
    EXPECT_EQ (editor->getParamStrip().getPluginName(), "Test Six Out");

    // A result beyond the list must not start a load: the panel shows no placeholder and the host
    // keeps the plug-in it has.
    editor->handleSynthPickerResult (102); // past the list
    EXPECT_FALSE (editor->getHostedPanel().isLoading());
    EXPECT_EQ (processor.getSynthHost().getDescription().name, "Test Six Out");
}
