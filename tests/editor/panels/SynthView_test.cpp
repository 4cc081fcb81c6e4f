// The view switch on a real editor: which children show after each setActiveTab by the
// instrument kind, the synth tab's label in either view, the sketch's "uiTab", a repeated switch
// that still relabels, and the toast that waits for the roll.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "hosting/HostFakes.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Builds an editor over a processor, puts both into a chosen state, then switches the view or
    // ticks the editor's loop and reads back what its children show. Tests write members of the
    // editor's children directly, so a state needs no mouse, keyboard or real plug-in. The
    // processor holds the instrument kind and the sketch settings and outlives the editor, which
    // lets a test drop one editor and see what the next one picks up. The fixture does not create
    // the editor itself: a test calls make() before it touches the pointer.
    struct SynthViewTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;

        // A second call constructs the new editor before the assignment destroys the old one, so a
        // test that wants one at a time sets the pointer to null first.
        void make() { editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor); }
        // Ends the editor while the processor it was built on is still alive.
        void TearDown() override { editor = nullptr; }
    };
} // namespace

TEST_F (SynthViewTest, EachViewShowsItsChildrenAndTheTabNamesTheOther)
{
    struct Case
    {
        std::uint8_t kind;
        // True expects the built-in shell in the synth view, false the hosted panel; the two are
        // checked as opposites.
        bool shell;
        int page;
        // The synth tab's label while the roll shows. In the synth view the label is the same for
        // each kind.
        const char* rollLabel;
    };
    // No instrument and the built-in synth share the label "Synth", so only the shell column tells
    // them apart. The page 0 beside a false shell is never compared.
    const Case cases[] = {
        {instrumentKindSampler, true, BuiltInSynthShell::samplerPage, "Sampler"},
        {instrumentKindSoundFont, true, BuiltInSynthShell::soundFontPage, "SF Loader"},
        {instrumentKindDrumKit, true, BuiltInSynthShell::kitPage, "Kit"},
        {instrumentKindNone, false, 0, "Synth"},
        {instrumentKindSynth, true, BuiltInSynthShell::synthPage, "Synth"},
    };
    make();
    for (const auto& c : cases)
    {
        // The cast makes the trace print a number, since a std::uint8_t would stream as a
        // character.
        SCOPED_TRACE ((int) c.kind);
        // Set before the switch, because the switch is what reads the kind and picks the child to
        // show.
        processor.setRequestedInstrumentKind (c.kind);
        editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
        EXPECT_FALSE (editor->getPianoRoll().isVisible());
        EXPECT_EQ (editor->getBuiltInShell().isVisible(), c.shell);
        EXPECT_EQ (editor->getHostedPanel().isVisible(), !c.shell) << "no plug-in: the hosted panel without one";
        EXPECT_FALSE (editor->getHostedPanel().hasPluginEditor());
        if (c.shell)
        {
            EXPECT_EQ (editor->getBuiltInShell().getPage(), c.page);
        }
        EXPECT_EQ (editor->getSynthTab().label, "Piano Roll");
        EXPECT_EQ (processor.getSketchSettings().uiTab, 1);
        // Checked for each kind, so the shell must have the roll's bounds even in the row where it
        // stays hidden.
        EXPECT_EQ (editor->getBuiltInShell().getBounds(), editor->getPianoRoll().getBounds()) << "where the roll was";

        editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
        EXPECT_TRUE (editor->getPianoRoll().isVisible());
        EXPECT_FALSE (editor->getBuiltInShell().isVisible());
        EXPECT_FALSE (editor->getHostedPanel().isVisible());
        EXPECT_EQ (editor->getSynthTab().label, c.rollLabel);
        EXPECT_EQ (processor.getSketchSettings().uiTab, 0);
    }

    // The tab already shown still relabels.
    processor.setRequestedInstrumentKind (instrumentKindSampler);
    // The loop ended in the roll view, so the next call switches nothing, and "Sampler" can only
    // come from relabelling.
    editor->getSynthTab().label = "stale";
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    EXPECT_EQ (editor->getSynthTab().label, "Sampler");
}

TEST_F (SynthViewTest, AChosenPageComesBackAndTheSketchReopensInItsView)
{
    make();
    // With this kind the synth view would show the hosted panel, so the shell seen later must come
    // from the chosen page.
    processor.setRequestedInstrumentKind (instrumentKindNone);
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    auto& shell = editor->getBuiltInShell();
    shell.pageChosen = true;
    shell.showPage (BuiltInSynthShell::kitPage);
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_TRUE (shell.isVisible()) << "the remembered page, though no built-in kind is set";
    EXPECT_EQ (shell.getPage(), BuiltInSynthShell::kitPage);
    EXPECT_FALSE (editor->getHostedPanel().isVisible());
    // The picture is for looking at; no expectation reads it.
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("synth-view-kit.png");
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (shot, out);

    // A new editor of this processor opens in the synth view ("uiTab" 1).
    editor = nullptr;
    make();
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_FALSE (editor->getPianoRoll().isVisible());
}

TEST_F (SynthViewTest, APendingToastShowsOnceWhenTheRollViewIsChosen)
{
    make();
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    editor->pendingToastTitle = "MPE ready";
    editor->pendingToastSubtitle = "Your synth answers on every channel";
    // Called in the wrong view on purpose: the text has to stay pending instead of being shown or
    // dropped.
    editor->flushPendingRollToast();
    EXPECT_FALSE (editor->getToast().isVisible()) << "not while the synth view shows";
    // No flush is called after this, so the switch itself must show the toast. The emptied title
    // is what keeps it from showing twice.
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    EXPECT_TRUE (editor->pendingToastTitle.isEmpty());
    EXPECT_TRUE (editor->getToast().isVisible());
}

TEST_F (SynthViewTest, TheHostedPanelHidesItsEditorOnlyForAModal)
{
    // A panel on its own, without an editor or a plug-in, so only its modal and loading flags are
    // under test.
    HostedPluginEditor panel;
    panel.setBounds (0, 0, 600, 400);
    panel.showAfterModal();
    EXPECT_FALSE (panel.isHiddenForModal()) << "nothing to bring back";
    panel.hideForModal();
    EXPECT_TRUE (panel.isHiddenForModal());
    panel.showAfterModal();
    EXPECT_FALSE (panel.isHiddenForModal());
    panel.setLoading (true, "Loading Test MPE Sine...");
    EXPECT_TRUE (panel.isLoading());
    juce::Image image (juce::Image::RGB, 600, 400, true);
    {
        // The inner scope ends the Graphics before the image is written out.
        juce::Graphics g (image);
        panel.paint (g);
    }
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("hosted-panel-loading.png");
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST_F (SynthViewTest, TheLoopEndsKeyboardNotesInTheSynthViewWhenKeyboardPlayStopsOrTheProgramLosesTheForeground)
{
    make();
    bool foreground = true;
    // Replaces the foreground check with a local flag, so each row decides what the next tick
    // sees.
    editor->isForegroundProcess = [&foreground] { return foreground; };
    auto& keys = editor->getPianoRoll().getKeys();
    struct Case
    {
        int tab;
        bool keyboardPlay, foreground, released;
    };
    // The first row is the baseline where the note stays held. The next two each change one
    // condition and expect a release; the last changes both, but in the roll view, and expects
    // none.
    const Case cases[] = {
        {QuillotoneAudioProcessorEditor::synthViewTab, true, true, false},
        {QuillotoneAudioProcessorEditor::synthViewTab, false, true, true},
        {QuillotoneAudioProcessorEditor::synthViewTab, true, false, true},
        {QuillotoneAudioProcessorEditor::pianoRollTab, false, false, false}, // the roll handles its own
    };
    editor->runLoopTickForTests(); // the first tick ends early
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tab) + (c.keyboardPlay ? " play" : " no play") + (c.foreground ? " front" : " back"));
        editor->setActiveTab (c.tab);
        // Refilled for each row, as a releasing row empties it, and after the switch, so that an
        // empty map points to the tick.
        keys.keyboard.held = {{'a', 60}};
        keys.keyboard.channels = {{'a', 2}};
        keys.keyboardMidiOn = c.keyboardPlay;
        foreground = c.foreground;
        editor->runLoopTickForTests();
        EXPECT_EQ (keys.keyboard.held.empty(), c.released);
    }
    // The last row leaves its note held, so it is dropped before the editor goes.
    keys.keyboard.held.clear();
}

// The mapping strip heads the synth view over a hosted synth (and only there); the hosted panel
// knows when it shows without a secondary label, and then leaves the synth's name to it.
TEST_F (SynthViewTest, TheHostedPanelKnowsWhetherTheMappingStripShowsOverIt)
{
    make();
    auto* fake = new hostfakes::FakeSynth (std::make_shared<hostfakes::FakeRecord>());
    ASSERT_TRUE (hostfakes::insert (processor.getSynthHost(), fake, hostfakes::describe ("Fake Synth")));
    // Lets the editor take in the inserted synth before the rows begin.
    editor->runLoopTickForTests();
    auto& strip = editor->getParamStrip();
    auto& panel = editor->getHostedPanel();
    bool told = false;
    // Ignores the value and records only that a call came; the value is read from stripFlag.
    panel.onStripFlag = [&told] (bool) { told = true; };
    struct Case
    {
        int tab;
        const char* secondary;
        bool flag;
    };
    const int synth = QuillotoneAudioProcessorEditor::synthViewTab, roll = QuillotoneAudioProcessorEditor::pianoRollTab;
    // The flags run true, false, false, true: the third row stays false and expects no call, while
    // the fourth returns to true and expects one.
    const Case cases[] = {{synth, "", true}, {synth, "loading", false}, {roll, "", false}, {synth, "", true}};
    for (const auto& c : cases)
    {
        editor->setActiveTab (c.tab);
        EXPECT_EQ (strip.isVisible(), c.tab == synth);
        EXPECT_EQ (editor->getHostedSynthStrip().isVisible(), c.tab == roll) << "one header names the synth";
        strip.secondaryLabel = c.secondary;
        told = false;
        // Read after the switch and the new label, so only a change made by the tick counts.
        const bool before = panel.stripFlag;
        editor->runLoopTickForTests();
        EXPECT_EQ (panel.stripFlag, c.flag) << c.tab << " " << c.secondary;
        EXPECT_EQ (told, before != c.flag) << "told only on a change";
    }
    // The last row left the synth view showing, so the strip is visible and its bounds count.
    EXPECT_EQ (strip.getBottom(), panel.getY()) << "the strip lies over the panel";
    EXPECT_EQ (strip.getWidth(), panel.getRight() - strip.getX());

    // Without the synth the view has no strip.
    processor.getSynthHost().unloadPlugin();
    // The synth view is still active here, so the strip's absence is due to the unloaded synth and
    // not to the tab.
    editor->runLoopTickForTests();
    EXPECT_FALSE (strip.isVisible());
    EXPECT_FALSE (editor->getHostedSynthStrip().isVisible());
}
