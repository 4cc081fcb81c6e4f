// The hosted panel's, the mapping strip's and the synth host's requests on a real editor: back to
// the built-in synth, guides, the strip's value and dock request, and the host's crash notice.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "hosting/HostFakes.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // The recording vectors are declared after the editor, so by default they would be destroyed
    // before it. TearDown therefore drops the editor itself, while the vectors its lambdas write
    // to still exist.
    struct PanelRowsTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        std::vector<std::pair<juce::String, juce::String>> guides;
        std::vector<std::pair<juce::String, int>> messages;

        void SetUp() override
        {
            // Set before the editor is constructed, so the quick start is already off when the
            // editor first reads its settings.
            AppSettings::instance().showSynthQuickStart = false;
            processor.prepareToPlay (48000.0, 512);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1200, 800);
            editor->makeGuideDialog = [this] (const juce::String& title, const juce::String& text, std::function<void()>)
            {
                guides.emplace_back (title, text);
                return std::make_unique<juce::Component>();
            };
            auto& roll = editor->getPianoRoll();
            // The capture copies the handler already installed before the assignment replaces it,
            // so messages are recorded and still reach the editor's own handler.
            roll.onStatusMessage = [this, previous = roll.onStatusMessage] (const juce::String& text, int ms)
            {
                messages.emplace_back (text, ms);
                // Calling an empty std::function throws, so the earlier handler runs only if there
                // was one.
                if (previous)
                    previous (text, ms);
            };
        }
        void TearDown() override
        {
            // The editor was built on the processor and goes first. The plug-in is then unloaded,
            // and the audio resources are released last.
            editor = nullptr;
            processor.getSynthHost().unloadPlugin();
            processor.releaseResources();
        }
        void loadFake (const juce::String& name = "Fake Synth")
        {
            auto* fake = new hostfakes::FakeSynth (std::make_shared<hostfakes::FakeRecord>());
            // A failed ASSERT returns from this helper only. The calling test runs on, without a
            // plug-in.
            ASSERT_TRUE (hostfakes::insert (processor.getSynthHost(), fake, hostfakes::describe (name)));
        }
    };
} // namespace

TEST_F (PanelRowsTest, BackToTheBuiltInSynthUnloadsClearsTheMappingsAndShowsItsPage)
{
    loadFake();
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    // Slot 3 gets a name of its own, so the check after the switch can tell that the mapping has
    // gone.
    processor.mapParameter (3, 2, "Cutoff", 0);
    // ASSERT stops the test before the next line would call an empty function.
    ASSERT_TRUE (editor->getHostedPanel().onBackToBuiltIn != nullptr);
    editor->getHostedPanel().onBackToBuiltIn();
    EXPECT_FALSE (processor.getSynthHost().isReady());
    EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindSynth);
    EXPECT_NE (processor.getMappedParameterName (3), "Cutoff") << "the mappings are cleared";
    EXPECT_FALSE (editor->getHostedPanel().isVisible());
    EXPECT_TRUE (editor->getBuiltInShell().isVisible());
    EXPECT_EQ (editor->getBuiltInShell().getPage(), BuiltInSynthShell::synthPage);
    // The built-in shell takes the very area of the hosted panel, so switching between them moves
    // nothing else.
    EXPECT_EQ (editor->getBuiltInShell().getBounds(), editor->getHostedPanel().getBounds());
    EXPECT_EQ (editor->getSynthTab().label, "Piano Roll");
    EXPECT_EQ (editor->getParamStrip().getPluginName(), "Quillotone Synth");
    EXPECT_EQ (editor->getParamStrip().getGuideText(), "Fully MPE compatible out of the box");
}

TEST_F (PanelRowsTest, ACrashWhileRenderingFallsBackToTheBuiltInSynthAndKeepsTheView)
{
    // Both views run on the same editor and processor, so each pass first resets what the previous
    // one left behind.
    for (const int tab : {QuillotoneAudioProcessorEditor::pianoRollTab, QuillotoneAudioProcessorEditor::synthViewTab})
    {
        SCOPED_TRACE (tab);
        messages.clear();
        // The first pass ends with the built-in synth requested. Without this reset the second
        // pass would find the expected kind already set, even if the fault handler did nothing.
        processor.setRequestedInstrumentKind (instrumentKindNone);
        processor.mapParameter (1, 4, "Drive", 0);
        editor->setActiveTab (tab);
        // The fault is reported by calling the host's callback directly. No plug-in is loaded, so
        // the test covers the reaction to a crash and not its detection.
        processor.getSynthHost().onAudioFault ("Crashy");
        EXPECT_EQ (editor->getActiveTab(), tab) << "the view stays";
        EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindSynth);
        EXPECT_NE (processor.getMappedParameterName (1), "Drive") << "the mappings are cleared";
        EXPECT_EQ (editor->getParamStrip().getPluginName(), "Quillotone Synth");
        // back() on an empty vector is undefined, so an absent message has to end the test here.
        ASSERT_FALSE (messages.empty());
        EXPECT_EQ (messages.back().first, "Crashy crashed while processing audio and was unloaded. The built-in synth is active; "
                                          "reload the plugin to try again.");
        // The notice stays up for 9000 ms, the second value recorded with each message.
        EXPECT_EQ (messages.back().second, 9000);
        // In the roll pass the comparison is false, so the shell has to stay hidden; in the synth
        // pass it has to show.
        EXPECT_EQ (editor->getBuiltInShell().isVisible(), tab == QuillotoneAudioProcessorEditor::synthViewTab)
            << "the synth view shows the synth's page; the roll view is left alone";
    }
}

TEST_F (PanelRowsTest, TheGuidesOpenOverTheEditorWithTheirTitlesAndTexts)
{
    auto& panel = editor->getHostedPanel();
    auto& strip = editor->getParamStrip();
    strip.onAutomationGuide();
    // The size is asserted before guides[0] is read, since indexing past the end would be
    // undefined.
    ASSERT_EQ (guides.size(), 1u);
    EXPECT_EQ (guides[0].first, "Parameter Automation");
    EXPECT_TRUE (guides[0].second.startsWith ("Pick a Param slot -- or let Learn take the first free one,Click Learn"));
    EXPECT_TRUE (guides[0].second.endsWith ("The built-in Synth / Sampler / SF Loader are early beta -- work in progress"));
    EXPECT_NE (editor->getGuideDialog(), nullptr);
    // The hosted panel has to be out of the way as long as a guide is open over the editor.
    EXPECT_TRUE (panel.isHiddenForModal());

    loadFake ("Odd Synth");
    // With the stored text emptied, the request cannot reuse an old guide and has to build one for
    // "Odd Synth".
    editor->guideText = {};
    panel.onMpeGuide();
    ASSERT_EQ (guides.size(), 2u);
    EXPECT_EQ (guides[1].first, "Odd Synth");
    EXPECT_TRUE (guides[1].second.startsWith ("Odd Synth may or may not be MPE compatible.")) << "the guide is made first";
    auto* first = editor->getGuideDialog();
    panel.onMpeGuide();
    EXPECT_NE (editor->getGuideDialog(), nullptr);
    // The count shows that a new dialog was made. Comparing pointers would not, as a new component
    // can get the address of a freed one.
    EXPECT_EQ (guides.size(), 3u) << "a new guide replaces the one shown";
    juce::ignoreUnused (first);
}

TEST_F (PanelRowsTest, TheStripsDockRequestAndTheCreateEditorQuery)
{
    auto& panel = editor->getHostedPanel();
    auto& strip = editor->getParamStrip();
    // This has to come before loadFake(), since it covers the host with nothing in it.
    EXPECT_EQ (panel.createPluginEditor(), nullptr) << "no plug-in, no editor";

    loadFake();
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_FALSE (panel.isFloating());
    // One callback serves both directions: the first call floats the docked panel, and the second
    // call below docks it again.
    strip.onDetachOrDock();
    EXPECT_TRUE (panel.isFloating()) << "a hosted plug-in's window floats";
    strip.onDetachOrDock();
    EXPECT_FALSE (panel.isFloating()) << "and docks again";
    EXPECT_EQ (editor->getDetachedWindow(), nullptr);

    panel.onStripFlag (true);
    EXPECT_TRUE (strip.stripFlag);
    // Mapping on the processor does not by itself prove that the strip knows the name. The panel's
    // change callback on the next line is what has to bring it there.
    processor.mapParameter (5, 1, "Wobble", 0);
    panel.onParametersChanged();
    bool listed = false;
    // The whole list is searched for the name, so the test does not depend on where the strip puts
    // slot 5.
    for (const auto& [slot, name] : strip.getParamNames())
        listed = listed || name == "Wobble";
    EXPECT_TRUE (listed);
}
