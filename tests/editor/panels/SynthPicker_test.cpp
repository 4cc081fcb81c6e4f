// The synth picker as data and what its choices do, on a real editor without a hosted plug-in.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "hosting/PluginScanner.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"
#include "support/RetiredEditorsGone.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Each test gets its own processor and editor, with two of the editor's hooks replaced by
    // members of this fixture. The tests drive the picker through the menu data and the chosen id,
    // so no popup is opened.
    struct SynthPickerTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        QuillotoneAudioProcessorEditor::DetectedSynths found;
        int deepScans = 0;

        void SetUp() override
        {
            // The settings object is shared by the whole process, so the flag is set before the
            // editor is built and doesn't depend on what an earlier test left there.
            AppSettings::instance().showSynthQuickStart = false;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            // Returns a copy of what `found` holds at the time of the call, so a test can change
            // the list between two menus without a new editor.
            editor->detectedSynths = [this] { return found; };
            editor->startDeepScan = [this] { ++deepScans; };
        }
        void TearDown() override
        {
            // The editor refers to the processor, and its hooks capture the fixture. `found` and
            // `deepScans` are declared after it and would be destroyed first, so it's reset here
            // while they still exist.
            editor = nullptr;
            // A hosted editor made of the processor goes before it.
            EXPECT_TRUE (testenv::waitForRetiredEditorsGone());
        }

        // (id, text) of the items; separators as (0, "-"), headers as (0, text).
        std::vector<std::pair<int, juce::String>> menu()
        {
            std::vector<std::pair<int, juce::String>> out;
            // Separators and headers are both reported with id 0, whatever id the entry carries;
            // only the text tells them apart.
            for (const auto& e : editor->buildSynthPickerMenu())
                out.emplace_back (e.kind == PluginMenuEntry::Kind::item ? e.id : 0,
                                  e.kind == PluginMenuEntry::Kind::separator ? juce::String ("-") : e.text);
            return out;
        }
    };
    // Prefix of the current instrument's item. It goes through fromUTF8 because a plain
    // juce::String literal is expected to be ASCII.
    const juce::String check = juce::String::fromUTF8 ("\xe2\x9c\x93 ");
} // namespace

TEST_F (SynthPickerTest, TheMenuListsTheBuiltInsTheFileTheDetectedSynthsAndTheScan)
{
    using Menu = std::vector<std::pair<int, juce::String>>;
    processor.setRequestedInstrumentKind (instrumentKindSampler);
    // With nothing detected there is no "Detected Synths" section at all, and the last item offers
    // a first scan.
    EXPECT_EQ (menu(), (Menu {{50, "Quillotone Synth"}, {51, check + "Quillotone Sampler"}, {52, "Quillotone SF Loader"}, {0, "-"},
                              {1, "Browse for VST3..."}, {0, "-"}, {3, "Scan for all VSTs..."}}));

    found.entries = {{"Test MPE Sine", "/x/Test MPE Sine.vst3"}, {"Other", "/x/Other.vst3"}};
    found.deepScanDone = true;
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    // Detected synths are numbered from 100 in list order: index 0 is 100, index 1 is 101. The
    // tick has moved to the synth, and the scan item now says "Re-scan".
    EXPECT_EQ (menu(), (Menu {{50, check + "Quillotone Synth"}, {51, "Quillotone Sampler"}, {52, "Quillotone SF Loader"}, {0, "-"},
                              {1, "Browse for VST3..."}, {0, "-"}, {0, "Detected Synths"}, {100, "Test MPE Sine"},
                              {101, "Other"}, {0, "-"}, {3, "Re-scan for all VSTs..."}}));
    processor.setRequestedInstrumentKind (instrumentKindDrumKit);
    for (const auto& [id, text] : menu())
        EXPECT_FALSE (text.startsWith (check)) << "the kit has no item here: " << text;
}

TEST_F (SynthPickerTest, EachChoiceSetsTheInstrumentAndShowsTheSynthView)
{
    struct Case
    {
        int id;
        std::uint8_t kind;
        int page;
        bool mappingKept;
    };
    // The kit must stay last, since the checks after the loop expect it to be the current
    // instrument. Its id 53 is handled although the menu doesn't list it.
    const Case cases[] = {
        {50, instrumentKindSynth, BuiltInSynthShell::synthPage, false},
        {51, instrumentKindSampler, BuiltInSynthShell::samplerPage, true},
        {52, instrumentKindSoundFont, BuiltInSynthShell::soundFontPage, true},
        {53, instrumentKindDrumKit, BuiltInSynthShell::kitPage, true},
    };
    for (const auto& c : cases)
    {
        // Every round starts again from the roll with a new mapping, so neither the tab nor the
        // mapped name can be left over from the round before.
        editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
        processor.mapParameter (5, 3, "My Knob", 0);
        editor->handleSynthPickerResult (c.id);
        EXPECT_EQ (processor.getRequestedInstrumentKind(), c.kind) << c.id;
        EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab);
        EXPECT_TRUE (editor->getBuiltInShell().isVisible());
        EXPECT_EQ (editor->getBuiltInShell().getPage(), c.page);
        // Compares two booleans: of the four choices, only the built-in synth drops the mapped
        // name.
        EXPECT_EQ (processor.getMappedParameterName (5) == "My Knob", c.mappingKept) << c.id;
    }
    EXPECT_EQ (editor->getParamStrip().getPluginName(), "Quillotone Kit") << "the kit came through the instrument choice";

    // The scan, an unknown id and an entry past the list change nothing else.
    editor->handleSynthPickerResult (3);
    EXPECT_EQ (deepScans, 1);
    found.entries = {{"Empty", ""}};
    // With one entry, 100 is index 0 and has an empty path, while 101 and 150 lie past the end; 4
    // and 99 match no menu item.
    for (int id : {4, 99, 100, 101, 150})
        editor->handleSynthPickerResult (id);
    EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindDrumKit);
    EXPECT_FALSE (editor->getHostedPanel().isLoading()) << "an entry without a path loads nothing";
}

TEST_F (SynthPickerTest, ADetectedSynthLoadsUnderItsFileNameInTheSynthView)
{
    // The extra dot shows that only the last extension is removed, and the listed name "Big Synth"
    // differs so that the loading text must come from the path.
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Big.Synth.vst3");
    found.entries = {{"Big Synth", missing.getFullPathName()}};
    editor->handleSynthPickerResult (100);
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_EQ (editor->getHostedPanel().getLoadingText(), "Big.Synth");
}

// A hosted editor of 2000 x 1200 on a display of scale 2 is fitted as 1000 x 600.
TEST_F (SynthPickerTest, TheWindowFitsTheHostedEditorInLogicalPixelsOnADenseDisplay)
{
    struct FixedEditor : juce::AudioProcessorEditor
    {
        explicit FixedEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p) { setSize (w, h); }
    };
    editor->setSize (1200, 800);
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    auto& panel = editor->getHostedPanel();
    editor->displayScaleForFit = [] { return 2.0; };
    panel.setPluginEditor (std::make_unique<FixedEditor> (processor, 2000, 1200), "Big");
    // Read before the fit, which resizes the window and may resize the panel with it.
    const int panelW = panel.getWidth(), panelH = panel.getHeight();
    panel.onFitWindow();
    // What lies outside the panel keeps its width. If the panel were 1100 wide, the result would
    // be 100 + 28 + 26 + 1000 = 1154; a sum below 900 gives 900.
    EXPECT_EQ (editor->getWidth(), std::max (900, 1200 - panelW + 28 + 26 + 1000));
    EXPECT_EQ (editor->getHeight(), std::max (400, 800 + 53 + 28 + 600 - panelH));
    panel.clearPluginEditor();
    panel.onFitWindow();
    EXPECT_EQ (editor->getWidth(), 1400) << "no embedded editor";
    EXPECT_EQ (editor->getHeight(), 850);
}

TEST_F (SynthPickerTest, WithNoListAnywhereThePickerStartsAQuickScanThatFillsIt)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("quick").string()));
    // The bundle is just an empty folder tree, so the name expected below can only come from its
    // path.
    folder.getChildFile ("Vital.vst3/Contents").createDirectory();
    auto* scanner = processor.getPluginScanner();
    scanner->scanFolders = [folder] { return juce::Array<juce::File> {folder}; };
    // Both caches must go before ensureSynthList, because a list already in hand would keep the
    // scan from starting.
    PluginScanner::getScanResultsCachePath().deleteFile();
    PluginScanner::getQuickScanCachePath().deleteFile();
    ASSERT_FALSE (scanner->hasResults());

    editor->ensureSynthList();
    // Checked before any message is pumped, so the scanning state has to be set within the call
    // itself.
    EXPECT_TRUE (editor->getHostedPanel().isScanning()) << "the panel says it scans";
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->getHostedPanel().isScanning(); }, 10000));
    // Stops the test here if the list is empty, as the next line reads its first entry.
    ASSERT_TRUE (scanner->hasResults());
    EXPECT_EQ (scanner->getEntries()[0].name, "Vital");

    // A list in hand: no second scan.
    editor->ensureSynthList();
    EXPECT_FALSE (editor->getHostedPanel().isScanning());
}
