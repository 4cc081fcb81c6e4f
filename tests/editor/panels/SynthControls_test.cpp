// The synth controls' two homes, the detached instrument window and the built-in instrument choice
// on a real editor.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    struct SynthControlsTest : ::testing::Test
    {
        // Declared ahead of the processor and the editor, so both helpers are in place first and
        // are destroyed last.
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;

        void SetUp() override
        {
            AppSettings::instance().showSynthQuickStart = false;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
        }
        // The editor refers to the processor, so it is destroyed here and not left to the member
        // order alone.
        void TearDown() override { editor = nullptr; }

        // Lists each control's parent in strip order. Comparing it with four copies of one pointer
        // checks the number of controls and their home at once.
        std::vector<juce::Component*> parentsOfControls()
        {
            std::vector<juce::Component*> parents;
            for (auto* c : editor->getParamStrip().getControls())
                parents.push_back (c->getParentComponent());
            return parents;
        }
    };
} // namespace

TEST_F (SynthControlsTest, TheSidePanelTakesAllFourControlsWhileItShowsAndTheMixerGetsThemBack)
{
    juce::Component* mixer = &editor->getMixerPanel();
    juce::Component* side = &editor->getSidePanel();
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    // The home is 2 while the mixer holds the controls and 1 while the side panel does.
    EXPECT_EQ (editor->getSynthControlsHome(), 2);
    EXPECT_EQ (parentsOfControls(), std::vector<juce::Component*> (4, mixer));

    // A named synth in the synth view: the side panel shows and holds all four at once.
    editor->getParamStrip().setTarget ("Test MPE Sine", "", 1);
    // Needs the target set just above; switching to this tab then moves the controls in the same
    // call, with no messages to pump.
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_TRUE (editor->getSidePanel().isVisible());
    EXPECT_EQ (editor->getSynthControlsHome(), 1);
    EXPECT_EQ (parentsOfControls(), std::vector<juce::Component*> (4, side));
    for (int i = 0; i < 4; ++i)
    {
        // Slot i of the panel has to hold control i of the strip, so the move keeps the order. The
        // mixer's slot must be emptied as well, since a component has one parent at a time.
        EXPECT_EQ (editor->getSidePanel().getControl (i), editor->getParamStrip().getControls()[(size_t) i]);
        EXPECT_EQ (editor->getMixerPanel().getControl (i), nullptr) << "the old home lets go";
    }
    EXPECT_TRUE (editor->getParamStrip().learnRowElsewhere);
    // Along the synth area's left edge: a 30 px tab while closed, 196 px open, the toggle saved.
    auto& panel = editor->getSidePanel();
    // Writing the setting lays nothing out by itself, so resized() has to follow before the width
    // can be read.
    AppSettings::instance().automationPanelOpen = false;
    editor->resized();
    EXPECT_EQ (panel.getWidth(), 30);
    EXPECT_EQ (panel.getX(), editor->getPianoRoll().getX());
    // A press at x = 10 falls inside the 30 px tab. The handler is called directly, with the same
    // point as position and press point.
    panel.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 100.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, &panel, &panel, juce::Time::getCurrentTime(), {10.0f, 100.0f}, juce::Time::getCurrentTime(), 1,
                                       false));
    EXPECT_TRUE (AppSettings::instance().automationPanelOpen);
    // No resized() call stands between the press and this check, so the toggle itself has to
    // trigger the layout.
    EXPECT_EQ (panel.getWidth(), 196) << "the editor lays out again after the toggle";
    EXPECT_FALSE (editor->getParamStrip().getLearnButton().getBounds().isEmpty()) << "Learn shows in the open panel";
    // The settings object is shared, so the panel is closed again before the test goes on.
    AppSettings::instance().automationPanelOpen = false;
    editor->resized();

    // Back in the roll the panel hides and the mixer has them again.
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    EXPECT_FALSE (editor->getSidePanel().isVisible());
    EXPECT_EQ (parentsOfControls(), std::vector<juce::Component*> (4, mixer));
    EXPECT_EQ (editor->getSidePanel().getControl (0), nullptr);
}

TEST_F (SynthControlsTest, DetachingTwiceKeepsOneWindowAndClosingWhileDockedDoesNothing)
{
    // Nothing floats yet, so closing must be harmless and must not create a window.
    editor->closeSynthView();
    EXPECT_EQ (editor->getDetachedWindow(), nullptr);
    editor->getBuiltInShell().showPage (BuiltInSynthShell::kitPage);
    editor->detachSynthView();
    auto* window = editor->getDetachedWindow();
    ASSERT_NE (window, nullptr);
    // The window's name is built from the title of the page that was showing, then the
    // application's name.
    EXPECT_EQ (window->getName(), "Quillotone Kit - Quillotone");
    EXPECT_EQ (window->getWidth(), 1020);
    EXPECT_EQ (window->getHeight(), 840);
    EXPECT_TRUE (editor->getBuiltInShell().detached);
    // The reference stays good throughout, because floating only changes the panel's parent and
    // doesn't rebuild it. It is used again after the window is gone.
    auto& kit = editor->getInstrumentPanel (BuiltInSynthShell::kitPage);
    EXPECT_EQ (kit.getParentComponent(), editor->getDetachedContent()) << "only the page's panel floats";
    EXPECT_EQ (editor->getBuiltInShell().getParentComponent(), editor.get());
    editor->detachSynthView();
    // Comparing pointers shows that the second call kept the window; a replacement with the same
    // name would fail.
    EXPECT_EQ (editor->getDetachedWindow(), window) << "the same window";

    // The pin flips the setting and the window's stay-on-top.
    auto& settings = AppSettings::instance();
    // Read first so that the test works whichever way the setting stands, and so that it can be
    // put back.
    const bool before = settings.detachedSynthOnTop;
    editor->getDetachedContent()->onPin();
    EXPECT_EQ (settings.detachedSynthOnTop, !before);
    EXPECT_EQ (window->isAlwaysOnTop(), !before);
    // Restores only the shared setting. The window keeps its flipped state, which no longer
    // matters because it is closed next.
    settings.detachedSynthOnTop = before;

    editor->closeSynthView();
    EXPECT_EQ (editor->getDetachedWindow(), nullptr);
    EXPECT_FALSE (editor->getBuiltInShell().detached);
    EXPECT_EQ (kit.getParentComponent(), &editor->getBuiltInShell()) << "back in the card";
    EXPECT_TRUE (kit.isVisible());
}

TEST_F (SynthControlsTest, ABuiltInInstrumentIsItsPagePlusOneAndAnyOtherPageIsTheSynth)
{
    struct Case
    {
        int page;
        std::uint8_t kind;
        int shown;
        const char* name;
    };
    // Pages 1 to 3 each pick their own instrument. The last three rows cover 0 and values outside
    // the range: 7 and -1 fall back to the synth instead of indexing a page that doesn't exist.
    const Case cases[] = {
        {1, instrumentKindSampler, BuiltInSynthShell::samplerPage, "Quillotone Sampler"},
        {2, instrumentKindSoundFont, BuiltInSynthShell::soundFontPage, "Quillotone SF Loader"},
        {3, instrumentKindDrumKit, BuiltInSynthShell::kitPage, "Quillotone Kit"},
        {7, instrumentKindSynth, BuiltInSynthShell::synthPage, "Quillotone Synth"},
        {-1, instrumentKindSynth, BuiltInSynthShell::synthPage, "Quillotone Synth"},
        {0, instrumentKindSynth, BuiltInSynthShell::synthPage, "Quillotone Synth"},
    };
    for (const auto& c : cases)
    {
        // Slot 0 is given a name that no instrument sets, afresh for each row, because the synth
        // rows wipe it. Finding it afterwards tells a kept mapping from a reset one.
        processor.mapParameter (0, 3, "My Knob", 0);
        editor->selectBuiltInInstrument (c.page, false);
        EXPECT_EQ (processor.getRequestedInstrumentKind(), c.kind) << c.page;
        EXPECT_EQ (editor->getBuiltInShell().getPage(), c.shown);
        EXPECT_EQ (editor->getParamStrip().getPluginName(), c.name);
        EXPECT_EQ (editor->getParamStrip().getGuideText(), "Fully MPE compatible out of the box");
        // Only the synth resets the mappings (to its default rows); the strip lists what is mapped.
        EXPECT_EQ (processor.getMappedParameterName (0) == "My Knob", c.kind != instrumentKindSynth) << c.page;
        // Rebuilds the strip's list from the processor: slots in rising order, empty ones skipped,
        // each name paired with its slot number. With names in slots 0 and 2 the pairs would be
        // numbered 0 and 2, not 0 and 1.
        std::vector<std::pair<int, juce::String>> expected;
        for (int slot = 0; slot < ParamMappingStrip::numSlots; ++slot)
            if (const auto name = processor.getMappedParameterName (slot); name.isNotEmpty())
                expected.emplace_back (slot, name);
        EXPECT_EQ (editor->getParamStrip().getParamNames(), expected);
        // Without this, two empty lists would also count as a match.
        EXPECT_FALSE (expected.empty());
    }
    // A page picked on a panel's switcher selects that instrument.
    editor->getInstrumentPanel (BuiltInSynthShell::kitPage).onSwitchInstrument (BuiltInSynthShell::samplerPage);
    EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindSampler);
}

TEST_F (SynthControlsTest, TheShellShowsThePagesPanelOnItsEngineAndTheNoticeDocksItBack)
{
    auto& shell = editor->getBuiltInShell();
    struct Case
    {
        int page;
        const char* title;
        const char* engine;
    };
    // The engine texts are matched as fragments, so the kit row holds for any number of pads and
    // the synth row for any level.
    const Case cases[] = {
        {BuiltInSynthShell::samplerPage, "Quillotone Sampler", "No sample loaded"},
        {BuiltInSynthShell::soundFontPage, "Quillotone SF Loader", "No SoundFont loaded"},
        {BuiltInSynthShell::kitPage, "Quillotone Kit", " pads loaded"},
        {BuiltInSynthShell::synthPage, "Quillotone Synth", "Level "},
    };
    // Gives the editor a real area, so the bounds checks below don't run on an empty layout.
    editor->setSize (1200, 800);
    for (const auto& c : cases)
    {
        editor->selectBuiltInInstrument (c.page, false);
        editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
        auto& panel = editor->getInstrumentPanel (c.page);
        EXPECT_EQ (panel.getTitle(), c.title);
        EXPECT_TRUE (panel.describeEngine().contains (c.engine)) << panel.describeEngine();
        // Checks every page and not just the chosen one, so a panel left visible from the row
        // before is caught.
        for (int other = 0; other < BuiltInSynthShell::pageCount; ++other)
            EXPECT_EQ (editor->getInstrumentPanel (other).isVisible(), other == c.page) << c.title << " / " << other;
        EXPECT_EQ (panel.getParentComponent(), &shell);
        EXPECT_FALSE (panel.getBounds().isEmpty());
        EXPECT_TRUE (shell.getLocalBounds().contains (panel.getBounds()));
    }
    // The sampler's panel reads its engine as it is now.
    EXPECT_EQ (editor->getInstrumentPanel (1).describeEngine(), processor.getSampler().isLoaded()
                                                                    ? "Sample: " + processor.getSampler().getSampleName()
                                                                    : juce::String ("No sample loaded"));

    // A page chosen on a panel selects that instrument.
    editor->getInstrumentPanel (0).onSwitchInstrument (BuiltInSynthShell::kitPage);
    EXPECT_EQ (processor.getRequestedInstrumentKind(), instrumentKindDrumKit);

    // Floating, the shell's notice docks the panel back.
    editor->detachSynthView();
    // The kit was selected just above through the panel's switcher, so it is the kit's panel that
    // floats now.
    ASSERT_NE (editor->getDetachedWindow(), nullptr);
    auto& kit = editor->getInstrumentPanel (BuiltInSynthShell::kitPage);
    EXPECT_EQ (kit.getParentComponent(), editor->getDetachedContent());
    shell.onDockBack();
    EXPECT_EQ (editor->getDetachedWindow(), nullptr);
    EXPECT_FALSE (shell.detached);
    EXPECT_EQ (kit.getParentComponent(), &shell);

    // The synth panel's MIDI-out light follows the sketch when the routing dialog closes, and the
    // snapshot shows the page.
    processor.getSketchSettings().midiOutputEnabled = true;
    editor->selectBuiltInInstrument (BuiltInSynthShell::synthPage, false);
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    // The image covers the whole editor, so the snapshot shows the page in its surroundings.
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::PNGImageFormat png;
    juce::FileOutputStream out (folder.getChildFile ("built-in-synth-page.png"));
    // Rewinds and truncates because the stream would otherwise append to the file from an earlier
    // run.
    out.setPosition (0);
    out.truncate();
    png.writeImageToStream (image, out);
    // isShowing() also needs visible parents and a window on the desktop. An editor without one
    // reports false, so the panel's own visible flag is accepted too.
    EXPECT_TRUE (editor->getBuiltInSynthPanel().isShowing() || editor->getBuiltInSynthPanel().isVisible());
}

// Floating moves only the page's panel into the window; every way back (the notice's "Re-dock",
// the window's close, hiding the shell) brings it into the card, visible, with the window gone.
TEST_F (SynthControlsTest, EveryWayBackBringsTheFloatingPanelIntoTheCard)
{
    auto& shell = editor->getBuiltInShell();
    auto& synthPanel = editor->getInstrumentPanel (BuiltInSynthShell::synthPage);
    editor->setSize (1200, 800);
    // Each way looks up the window or its content when it is called, not when the table is built,
    // because every pass through the loop makes a new window.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Re-dock", [&] { shell.onDockBack(); }},
        {"window close", [&] { editor->getDetachedWindow()->closeButtonPressed(); }},
        {"host re-dock", [&] { editor->getDetachedContent()->onRedock(); }},
        {"RE-DOCK pill", [&]
         {
             // The pill needs a press and a release at the same spot. The release may take the
             // host down with the window, so host isn't used after it.
             auto* host = editor->getDetachedContent();
             const auto at = host->getPillBounds (FloatContentHost::redockPill).getCentre();
             const auto now = juce::Time::getCurrentTime();
             const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, host, host,
                                       now, at, now, 1, false);
             host->mouseDown (e);
             host->mouseUp (e);
         }},
        {"hide the shell", [&] { editor->hideBuiltInShell(); }},
    };
    for (const auto& [name, way] : ways)
    {
        SCOPED_TRACE (name);
        // Selecting the page again brings the shell back after a way that hid it, so the passes
        // don't depend on their order.
        editor->selectBuiltInInstrument (BuiltInSynthShell::synthPage, false);
        editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
        // Noted while docked, to compare once the panel floats: the shell must keep its place and
        // show the notice there.
        const auto area = shell.getBounds();
        shell.onDetach();
        ASSERT_NE (editor->getDetachedWindow(), nullptr);
        EXPECT_EQ (editor->getDetachedWindow()->getName(), "Quillotone Synth - Quillotone");
        EXPECT_EQ (synthPanel.getParentComponent(), editor->getDetachedContent());
        EXPECT_TRUE (synthPanel.isVisible());
        EXPECT_EQ (shell.getNoticeText(), "Quillotone Synth is floating");
        EXPECT_EQ (shell.getParentComponent(), editor.get());
        // Forces a layout while floating, the moment at which the shell could lose its area.
        editor->resized();
        EXPECT_EQ (shell.getBounds(), area) << "the shell keeps the synth view while floating";

        way();
        // Some ways may close the window a little later and not within the call, so the test waits
        // before looking at the rest.
        ASSERT_TRUE (testenv::waitFor ([&] { return editor->getDetachedWindow() == nullptr; }));
        EXPECT_EQ (editor->getDetachedContent(), nullptr);
        EXPECT_FALSE (shell.detached);
        EXPECT_EQ (synthPanel.getParentComponent(), &shell);
        EXPECT_TRUE (synthPanel.isVisible());
        // Starts at 1 because page 0 is the synth, just checked to be visible.
        for (int other = 1; other < BuiltInSynthShell::pageCount; ++other)
            EXPECT_FALSE (editor->getInstrumentPanel (other).isVisible());
    }
}

// The card's close button hides the shell (docking a floating panel first) and shows the hosted
// panel, forgetting the chosen page.
TEST_F (SynthControlsTest, TheCloseButtonHidesTheShellAndShowsTheHostedPanel)
{
    auto& shell = editor->getBuiltInShell();
    // The docked pass runs first, then the floating one. The second pass also shows that selecting
    // a page brings a closed shell back.
    for (const bool floating : {false, true})
    {
        SCOPED_TRACE (floating);
        editor->selectBuiltInInstrument (BuiltInSynthShell::samplerPage, false);
        editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
        // Both must hold before the close, or the checks for false below would prove nothing.
        ASSERT_TRUE (shell.isVisible());
        ASSERT_TRUE (shell.pageChosen);
        if (floating)
            editor->detachSynthView();
        shell.onClose();
        EXPECT_EQ (editor->getDetachedWindow(), nullptr);
        EXPECT_FALSE (shell.isVisible());
        EXPECT_FALSE (shell.pageChosen);
        EXPECT_TRUE (editor->getHostedPanel().isVisible());
        EXPECT_FALSE (editor->getParamStrip().isVisible());
        // The panel has to be the shell's child again even though the shell is hidden, so that the
        // next selection finds it there.
        EXPECT_EQ (editor->getInstrumentPanel (BuiltInSynthShell::samplerPage).getParentComponent(), &shell);
    }
}

// An editor closed while its panel floats leaves no window behind and no panel in a dead host.
TEST_F (SynthControlsTest, DestroyingTheEditorWhileFloatingLeavesNoWindow)
{
    editor->selectBuiltInInstrument (BuiltInSynthShell::kitPage, false);
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    editor->detachSynthView();
    // A SafePointer turns null when its component is deleted, so it can be read after the editor
    // is gone. A plain pointer would dangle.
    juce::Component::SafePointer<juce::Component> window (editor->getDetachedWindow());
    ASSERT_NE (window.getComponent(), nullptr);
    // Counted while the window is open, so destroying the editor has to lower the number. The
    // exact count isn't fixed, since other components may be on the desktop.
    const int desktopBefore = juce::Desktop::getInstance().getNumComponents();
    // TearDown sets the pointer to null again, which does nothing the second time.
    editor = nullptr;
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_LT (juce::Desktop::getInstance().getNumComponents(), desktopBefore);
}
