// The FX slots' editors: where a docked frame is placed, the frame painted and driven by mouse
// events, floating and docking back, the generator's window, slot exchange with open editors, and
// a sketch's missing effect reported and saved back unchanged.

#include "mixer/MixerRig.h"
#include "settings/ThemeColours.h"
#include "support/PostedCalls.h"
#include "ui/PlatformWindowing.h"

#include <cstdlib>

using namespace mixertest;

namespace
{
    using Frame = FxMixerPanel::FxEditorFrame;
    using Host = FxMixerPanel::FxFloatHost;

    // The test plug-ins' editor mode for the life of a test.
    struct EditorMode
    {
        explicit EditorMode (const char* mode) { ::setenv ("QUILLOTONE_TEST_EDITOR", mode, 1); }
        ~EditorMode() { ::unsetenv ("QUILLOTONE_TEST_EDITOR"); }
    };

    struct FrameTest : MixerTest
    {
        // The editor's area the panel floats over, where docked editors go without a frame host.
        juce::Component editorArea;
        EditorMode mode{"generic"};

        FrameTest()
        {
            editorArea.setSize (1200, 800);
            editorArea.addAndMakeVisible (*panel);
        }

        void press (juce::Component& c, juce::Point<float> p) { c.mouseDown (mouseAt (c, p)); }
        void click (juce::Component& c, juce::Point<float> p)
        {
            c.mouseDown (mouseAt (c, p));
            c.mouseUp (mouseAt (c, p));
        }
        int framesIn (juce::Component& parent) const
        {
            int n = 0;
            for (auto* child : parent.getChildren())
                n += dynamic_cast<Frame*> (child) != nullptr ? 1 : 0;
            return n;
        }
    };

    juce::Rectangle<int> box (int x, int y, int w, int h) { return {x, y, w, h}; }
} // namespace

//==================================================================================================
TEST (FxEditorPlacement, TheCandidateCornersByTheirOverlap)
{
    struct Row
    {
        const char* what;
        float s;
        int parentW, parentH, w, h, slot;
        std::vector<juce::Rectangle<int>> obstacles;
        juce::Point<int> expected;
    };
    const Row rows[] = {
        // The cascade: slot x 30 s + (60 s, 70 s).
        {"empty parent, slot 2", 1.0f, 1200, 800, 300, 200, 2, {}, {120, 130}},
        {"empty parent, slot 2 at 150%", 1.5f, 1200, 800, 300, 200, 2, {}, {2 * 45 + 90, 2 * 45 + 105}},
        {"empty parent too small: clamped to aX, aY", 1.0f, 350, 250, 300, 200, 2, {}, {34, 34}},
        {"the first overlaps a panel, (m, m) is free", 1.0f, 1200, 800, 300, 200, 0, {box (340, 60, 400, 300)}, {16, 16}},
        {"(m, m) at 150%", 1.5f, 1200, 800, 300, 200, 0, {box (360, 60, 400, 300)}, {24, 24}},
        // Every candidate overlaps the band above y 600; the two lower corners overlap it least,
        // equally, and the earlier wins; a panel under the lower left leaves the lower right.
        {"least overlap, earlier on a tie", 1.0f, 1000, 700, 200, 100, 0, {box (0, 0, 1000, 600)}, {16, 584}},
        {"least overlap", 1.0f, 1000, 700, 200, 100, 0, {box (0, 0, 1000, 600), box (0, 580, 300, 120)}, {784, 584}},
        {"everything covered alike: the first", 1.0f, 1000, 700, 200, 100, 1, {box (0, 0, 1000, 700)}, {90, 100}},
    };
    for (const auto& r : rows)
        EXPECT_EQ (FxMixerPanel::dockPosition (r.parentW, r.parentH, r.obstacles, r.w, r.h, r.slot, r.s), r.expected)
            << r.what;
}

TEST (FxEditorPlacement, OnlyVisibleChildrenOfAtLeast160By120AreObstacles)
{
    juce::Component parent, big, small, wide, hidden;
    parent.setSize (1200, 800);
    big.setBounds (340, 60, 160, 120);
    small.setBounds (0, 0, 150, 100);
    wide.setBounds (0, 300, 600, 119);
    hidden.setBounds (0, 0, 800, 800);
    for (auto* c : {&big, &small, &wide})
        parent.addAndMakeVisible (c);
    parent.addChildComponent (hidden);
    const auto obstacles = FxMixerPanel::dockObstacles (parent);
    ASSERT_EQ (obstacles.size(), 1u);
    EXPECT_EQ (obstacles[0], big.getBounds());
}

//==================================================================================================
TEST_F (FrameTest, TheFrameFollowsItsEditorAndPaintsItsHeader)
{
    auto editor = std::make_unique<juce::Component>();
    editor->setSize (300, 200);
    auto* e = editor.get();
    Frame frame ("Test Gain", std::move (editor));
    EXPECT_EQ (frame.getBounds(), box (0, 0, 310, 235)) << "border 5 around, header 30 above";
    EXPECT_EQ (e->getPosition(), juce::Point<int> (5, 30));
    e->setSize (420, 260);
    EXPECT_EQ (frame.getBounds().getWidth(), 430) << "an editor that resizes itself";
    EXPECT_EQ (frame.getBounds().getHeight(), 295);
    e->setSize (50, 40);
    EXPECT_EQ (frame.getBounds(), box (0, 0, 90, 95)) << "at least 80 x 60 of editor area";
    Frame empty;
    EXPECT_EQ (empty.getBounds(), box (0, 0, 210, 155));

    e->setSize (300, 200);
    bool midi = false;
    frame.isMidiOn = [&] { return midi; };
    auto image = paintInto (frame);
    savePng (image, "fx-frame.png");
    const auto& b = frame.getButtons();
    EXPECT_EQ (b.closeButton, (juce::Rectangle<float> (275, 5.5f, 28, 19)));
    EXPECT_EQ (b.floatButton, (juce::Rectangle<float> (244, 5.5f, 28, 19)));
    EXPECT_EQ (b.midiButton, (juce::Rectangle<float> (207, 5.5f, 34, 19)));
    // The body's gradient: the header's colour near the top, darker at the bottom.
    EXPECT_TRUE (near (image.getPixelAt (150, 3), juce::Colour (0xFF161D2Bu), 6)) << describe (image.getPixelAt (150, 3));
    EXPECT_TRUE (near (image.getPixelAt (150, 232), juce::Colour (0xFF0A0E18u), 6)) << describe (image.getPixelAt (150, 232));
    EXPECT_GT (countNear (image, box (12, 1, 200, 28), juce::Colour (0xFFE2E8F0u), 60), 20) << "the title";

    // Hover lights the close button red; MIDI on fills its button with the accent.
    const juce::Colour red (0xFFD92626u), accent (PianoColors::accent());
    EXPECT_EQ (countNear (image, b.closeButton.toNearestInt(), red, 40), 0);
    frame.mouseMove (mouseAt (frame, b.closeButton.getCentre()));
    EXPECT_EQ (frame.getHover(), Frame::hoverClose);
    midi = true;
    image = paintInto (frame);
    savePng (image, "fx-frame-hover-midi.png");
    EXPECT_GT (countNear (image, b.closeButton.toNearestInt(), red, 40), 100);
    EXPECT_GT (countNear (image, b.midiButton.toNearestInt(), over (accent.withAlpha ((juce::uint8) 0x38), juce::Colour (0xFF161D2Bu)), 12), 200);
    frame.mouseExit (mouseAt (frame, {5.0f, 100.0f}));
    EXPECT_EQ (frame.getHover(), Frame::hoverNone);
}

TEST_F (FrameTest, DraggingTheHeaderKeepsItInsideTheParent)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto editor = std::make_unique<juce::Component>();
    editor->setSize (300, 200);
    Frame frame ("Drag", std::move (editor));
    parent.addAndMakeVisible (frame);
    frame.setTopLeftPosition (100, 100);
    paintInto (frame);

    struct Step
    {
        juce::Point<float> by;
        juce::Point<int> expected;
    };
    // Each drag starts from a press at the header; the frame moves by the pointer's travel.
    const Step steps[] = {
        {{40.0f, -30.0f}, {140, 70}},
        {{0.0f, -500.0f}, {100, 0}},     // up: stops at 0
        {{0.0f, 900.0f}, {100, 570}},    // down: 30 of the parent left below its top
        {{-400.0f, 0.0f}, {0, 100}},     // left edge
        {{900.0f, 0.0f}, {490, 100}},    // right edge: the whole frame inside
    };
    for (const auto& step : steps)
    {
        frame.setTopLeftPosition (100, 100);
        const juce::Point<float> anchor (60.0f, 12.0f);
        frame.mouseDown (mouseAt (frame, anchor));
        ASSERT_TRUE (frame.isDragging());
        frame.mouseDrag (mouseAt (frame, anchor + step.by, {}, 1, anchor));
        frame.mouseUp (mouseAt (frame, anchor + step.by));
        EXPECT_EQ (frame.getPosition(), step.expected) << step.by.toString();
        EXPECT_FALSE (frame.isDragging());
    }
    // A press below the header does not drag.
    frame.mouseDown (mouseAt (frame, {60.0f, 100.0f}));
    EXPECT_FALSE (frame.isDragging());
}

//==================================================================================================
TEST_F (FrameTest, OpeningDocksOnceAndTheButtonsWorkThroughTheChain)
{
    ASSERT_TRUE (load (1));
    auto& slot = chain.getSlot (1);
    panel->openSlotEditor (1);
    auto* frame = panel->getSlotFrame (1);
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->getParentComponent(), &editorArea) << "no frame host: the panel's parent";
    EXPECT_EQ (frame->getTitle(), "Test Gain");
    EXPECT_NE (slot.plugin->getActiveEditor(), nullptr);
    EXPECT_FALSE (frame->getBounds().intersects (panel->getBounds())) << "placed off the mixer panel";
    EXPECT_EQ (editorArea.getChildren().getLast(), frame) << "above the other children";

    // Opening again only raises it.
    panel->openSlotEditor (1);
    EXPECT_EQ (panel->getSlotFrame (1), frame);
    EXPECT_EQ (framesIn (editorArea), 1);
    // An empty slot or one outside opens nothing.
    panel->openSlotEditor (0);
    panel->openSlotEditor (7);
    EXPECT_EQ (framesIn (editorArea), 1);

    auto image = paintInto (*frame);
    savePng (image, "fx-frame-docked.png");
    const auto& b = frame->getButtons();
    // The MIDI button flips the slot's option in the chain.
    ASSERT_FALSE (slot.recvMidi.load());
    click (*frame, b.midiButton.getCentre());
    EXPECT_TRUE (slot.recvMidi.load());
    click (*frame, b.midiButton.getCentre());
    EXPECT_FALSE (slot.recvMidi.load());

    // Close: nothing during the click, the frame goes on the next pass and the editor on the one
    // after (behind whatever its window posted meanwhile).
    click (*frame, b.closeButton.getCentre());
    EXPECT_EQ (panel->getSlotFrame (1), frame);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (panel->getSlotFrame (1), nullptr);
    EXPECT_EQ (framesIn (editorArea), 0);
    EXPECT_EQ (slot.plugin->getActiveEditor(), nullptr);

    // While the plug-in's editor is shown elsewhere, opening makes nothing.
    {
        std::unique_ptr<juce::AudioProcessorEditor> elsewhere (slot.plugin->createEditorIfNeeded());
        ASSERT_NE (elsewhere, nullptr);
        panel->openSlotEditor (1);
        EXPECT_EQ (panel->getSlotFrame (1), nullptr);
        EXPECT_EQ (framesIn (editorArea), 0);
    }

    // With a visible frame host the frame goes there, and not while it is hidden.
    juce::Component host;
    host.setSize (900, 700);
    panel->setFrameHost (&host);
    host.setVisible (false);
    panel->openSlotEditor (1);
    EXPECT_EQ (panel->getSlotFrame (1)->getParentComponent(), &editorArea);
    panel->closeDockedEditor (1);
    host.setVisible (true);
    panel->openSlotEditor (1);
    // The closed frame's editor is deleted first; the new frame comes after it.
    ASSERT_TRUE (testenv::waitFor ([&] { return panel->getSlotFrame (1) != nullptr; }));
    EXPECT_EQ (panel->getSlotFrame (1)->getParentComponent(), &host);
    panel->setFrameHost (nullptr);
}

TEST_F (FrameTest, FloatingAndDockingBackKeepOneEditor)
{
    ASSERT_TRUE (load (0));
    auto& slot = chain.getSlot (0);
    panel->openSlotEditor (0);
    auto* frame = panel->getSlotFrame (0);
    ASSERT_NE (frame, nullptr);
    auto* editor = frame->getEditor();
    paintInto (*frame);
    click (*frame, frame->getButtons().floatButton.getCentre());
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (panel->getSlotFrame (0), nullptr);
    auto* window = panel->getSlotWindow (0);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getEditor(), editor) << "the same editor moved";
    EXPECT_EQ (window->getName(), "Test Gain");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_FALSE (window->isResizable());
    auto* host = window->getHost();
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->getWidth(), std::max (220, editor->getWidth()));
    EXPECT_EQ (host->getHeight(), editor->getHeight() + 30);
    EXPECT_EQ (editor->getParentComponent(), host);

    // Opening again raises the window and makes nothing.
    panel->openSlotEditor (0);
    EXPECT_EQ (panel->getSlotWindow (0), window);
    EXPECT_EQ (panel->getSlotFrame (0), nullptr);

    // The pills: pin flips the stacking and the caption, MIDI the chain's option.
    auto image = paintInto (*host);
    savePng (image, "fx-float-host.png");
    const auto pills = Host::pillsFor (true, 1.0f);
    click (*host, pills.pin.getCentre());
    EXPECT_FALSE (host->pinned);
    EXPECT_FALSE (window->isAlwaysOnTop());
    image = paintInto (*host);
    savePng (image, "fx-float-host-auto.png");
    click (*host, Host::pillsFor (false, 1.0f).pin.getCentre());
    EXPECT_TRUE (window->isAlwaysOnTop());
    click (*host, pills.midi.getCentre());
    EXPECT_TRUE (slot.recvMidi.load());

    // RE-DOCK: posted; the editor is docked again and the window is gone.
    click (*host, pills.redock.getCentre());
    EXPECT_EQ (panel->getSlotWindow (0), window);
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (panel->getSlotWindow (0), nullptr);
    ASSERT_NE (panel->getSlotFrame (0), nullptr);
    EXPECT_EQ (panel->getSlotFrame (0)->getEditor(), editor);

    // Floated again, the title bar's close deletes the window at once, and the editor on the next pass.
    panel->floatSlotEditor (0);
    ASSERT_NE (panel->getSlotWindow (0), nullptr);
    click (*panel->getSlotWindow (0)->getHost(), pills.pin.getCentre());
    EXPECT_FALSE (panel->getSlotWindow (0)->isAlwaysOnTop());
    panel->getSlotWindow (0)->closeButtonPressed();
    EXPECT_EQ (panel->getSlotWindow (0), nullptr);
    EXPECT_NE (slot.plugin->getActiveEditor(), nullptr) << "the editor waits for the calls posted before it went";
    // Opened meanwhile, the new editor is made once the old one has gone.
    panel->openSlotEditor (0);
    EXPECT_EQ (panel->getSlotFrame (0), nullptr);
    ASSERT_TRUE (testenv::waitFor ([&] { return panel->getSlotFrame (0) != nullptr; }));
    EXPECT_EQ (slot.plugin->getActiveEditor(), panel->getSlotFrame (0)->getEditor());
    panel->closeDockedEditor (0);

    // Float and re-dock of a slot without a frame or window do nothing.
    panel->floatSlotEditor (0);
    panel->redockSlotEditor (0);
    EXPECT_EQ (panel->getSlotWindow (0), nullptr);
    EXPECT_EQ (panel->getSlotFrame (0), nullptr);
}

TEST_F (FrameTest, HostPillsAndCaptionFollowThePinState)
{
    const auto pinned = Host::pillsFor (true, 1.0f), autoStack = Host::pillsFor (false, 1.0f);
    EXPECT_EQ (pinned.redock, (juce::Rectangle<float> (6, 5, 58, 20)));
    EXPECT_EQ (pinned.pin, (juce::Rectangle<float> (68, 5, 58, 20)));
    EXPECT_EQ (pinned.midi, (juce::Rectangle<float> (130, 5, 44, 20)));
    EXPECT_EQ (autoStack.pin.getWidth(), 50.0f);
    EXPECT_EQ (autoStack.midi.getX(), 122.0f);
    EXPECT_EQ (Host::captionFor (true), "Stays above all windows");
    EXPECT_EQ (Host::captionFor (false), "Normal stacking");

    // The content sits centred below the header.
    Host host;
    juce::Component content;
    content.setSize (100, 50);
    host.setSize (300, 130);
    host.setContent (&content);
    EXPECT_EQ (content.getPosition(), juce::Point<int> (100, 30 + 25));
    // The pinned pill is drawn in the accent, the others not.
    bool midi = false;
    host.isMidiOn = [&] { return midi; };
    auto image = paintInto (host);
    const auto accentish = [&] (juce::Rectangle<float> r)
    {
        const auto c = image.getPixelAt ((int) r.getX() + 4, (int) r.getCentreY());
        return c.getBrightness() > 0.3f; // the dark pills stay under 0.1
    };
    EXPECT_TRUE (accentish (pinned.pin));
    EXPECT_FALSE (accentish (pinned.redock));
    EXPECT_FALSE (accentish (pinned.midi));
    midi = true;
    image = paintInto (host);
    EXPECT_TRUE (accentish (pinned.midi));
    host.setContent (nullptr);
}

//==================================================================================================
TEST_F (FrameTest, AnExchangeTakesTheFrameAlongAndItsButtonsFollowTheNewSlot)
{
    ASSERT_TRUE (load (0));
    auto& first = chain.getSlot (0);
    auto& second = chain.getSlot (1);
    first.gain = 0.5f;
    const auto* gain = first.plugin.get();
    panel->openSlotEditor (0);
    auto* frame = panel->getSlotFrame (0);
    ASSERT_NE (frame, nullptr);

    panel->exchangeSlots (0, 1);
    EXPECT_EQ (second.plugin.get(), gain);
    EXPECT_EQ (first.plugin, nullptr);
    EXPECT_EQ (second.name, "Test Gain");
    EXPECT_TRUE (first.name.isEmpty());
    EXPECT_EQ (second.gain.load(), 0.5f);
    EXPECT_EQ (second.mix.load(), 1.0f);
    EXPECT_EQ (first.gain.load(), 1.0f);
    EXPECT_EQ (panel->getSlotFrame (1), frame);
    EXPECT_EQ (panel->getSlotFrame (0), nullptr);

    // The frame's MIDI button now works on the slot it sits in, and so does its close.
    paintInto (*frame);
    click (*frame, frame->getButtons().midiButton.getCentre());
    EXPECT_TRUE (second.recvMidi.load());
    EXPECT_FALSE (first.recvMidi.load());
    click (*frame, frame->getButtons().closeButton.getCentre());
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (panel->getSlotFrame (1), nullptr);
    EXPECT_EQ (second.plugin->getActiveEditor(), nullptr);
}

TEST_F (FrameTest, PostedOperationsDoNothingOnceThePanelIsGone)
{
    ASSERT_TRUE (load (0));
    panel->openSlotEditor (0);
    auto* frame = panel->getSlotFrame (0);
    ASSERT_NE (frame, nullptr);
    paintInto (*frame);
    click (*frame, frame->getButtons().floatButton.getCentre());
    panel->postCloseDockedEditor (0);
    panel->postRedockSlotEditor (0);
    panel->postCloseGeneratorWindow();
    panel = nullptr;
    EXPECT_EQ (framesIn (editorArea), 0) << "the frames went with the panel";
    EXPECT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (chain.getSlot (0).plugin->getActiveEditor(), nullptr) << "its editor went behind the calls posted before it";
    makePanel();
}

//==================================================================================================
TEST_F (FrameTest, TheGeneratorOpensInItsOwnWindowOnlyWithAnEditor)
{
    auto& gen = processor.getMidiGenerator();
    bool loaded = false;
    gen.loadPluginFile (testbundles::bundle ("Test Transpose").getFullPathName(), formats,
                        [&] (bool ok, juce::String) { loaded = ok; });
    ASSERT_TRUE (testenv::pumpUntil ([&] { return loaded; }, testenv::waitCeilingMs));

    panel->openGeneratorEditor();
    auto* window = panel->getGeneratorWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), juce::String::fromUTF8 ("Test Transpose \xe2\x80\x94 MIDI GEN"));
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_GE (window->getContentComponent()->getWidth(), 220);
    EXPECT_NE (gen.generator->getActiveEditor(), nullptr);
    panel->openGeneratorEditor();
    EXPECT_EQ (panel->getGeneratorWindow(), window) << "opened again: raised only";

    // Its close is posted; the editor goes after the window, on the next pass.
    window->closeButtonPressed();
    EXPECT_EQ (panel->getGeneratorWindow(), window);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (panel->getGeneratorWindow(), nullptr);
    EXPECT_EQ (gen.generator->getActiveEditor(), nullptr);

    // The generator going closes its window first.
    panel->openGeneratorEditor();
    ASSERT_NE (panel->getGeneratorWindow(), nullptr);
    gen.clear();
    EXPECT_EQ (panel->getGeneratorWindow(), nullptr);

    // Without an editor nothing opens, docked or floating.
    EditorMode none ("none");
    loaded = false;
    gen.loadPluginFile (testbundles::bundle ("Test Transpose").getFullPathName(), formats,
                        [&] (bool ok, juce::String) { loaded = ok; });
    ASSERT_TRUE (testenv::pumpUntil ([&] { return loaded; }, testenv::waitCeilingMs));
    panel->openGeneratorEditor();
    EXPECT_EQ (panel->getGeneratorWindow(), nullptr);
    ASSERT_TRUE (load (2));
    panel->openSlotEditor (2);
    EXPECT_EQ (panel->getSlotFrame (2), nullptr);
    EXPECT_EQ (framesIn (editorArea), 0);
}

//==================================================================================================
// A sketch's effect that is not installed: the status line names it (the file's base name without a
// name, "effect" with neither), and saving again writes the slot as it was read.
TEST_F (FrameTest, AMissingEffectIsReportedAndSavedBackUnchanged)
{
    struct Row
    {
        juce::String file, name, expected;
    };
    const Row rows[] = {
        {"/gone/Foo Bar.vst3", "", "Slot 1: Foo Bar not found - kept, will re-save"},
        {"C:\\Plugins\\Win Fx.vst3", "", "Slot 1: Win Fx not found - kept, will re-save"},
        {"/gone/Other.vst3", "Named Reverb", "Slot 1: Named Reverb not found - kept, will re-save"},
        {"", "", "Slot 1: effect not found - kept, will re-save"},
    };
    for (const auto& r : rows)
    {
        juce::XmlElement sketch ("FxChain");
        sketch.setAttribute ("masterGain", 1.0);
        sketch.setAttribute ("generatorGain", 1.0);
        auto* entry = sketch.createNewChildElement ("Slot");
        entry->setAttribute ("index", 0);
        entry->setAttribute ("file", r.file);
        entry->setAttribute ("name", r.name);
        entry->setAttribute ("bypass", 1);
        entry->setAttribute ("recvMidi", 1);
        entry->setAttribute ("mix", 0.75);
        entry->setAttribute ("gain", 0.5);
        entry->setAttribute ("state", "12.AbCdEfGh");
        panel->setStatus ({});
        chain.readState (sketch, formats, nullptr);
        EXPECT_TRUE (panel->getStatusText().isEmpty()) << "posted, not said during the restore";
        ASSERT_TRUE (testenv::runPostedCalls());
        EXPECT_EQ (panel->getStatusText(), r.expected);
        EXPECT_TRUE (chain.getSlot (0).missing);

        const auto saved = chain.writeState();
        if (r.file.isEmpty())
            EXPECT_EQ (saved->getNumChildElements(), 0) << "nothing to load it from again";
        else
            EXPECT_TRUE (saved->isEquivalentTo (&sketch, false))
                << saved->toString().toStdString() << "\nagainst\n" << sketch.toString().toStdString();
    }
}

//==================================================================================================
namespace
{
    // The plug-in's native window as a fake desktop reports it: one child window at the editor's
    // corner, the keyboard focus inside it or not, and the raises asked for.
    struct FakeChildWindows : PlatformWindowing
    {
        void* const top = reinterpret_cast<void*> (0x10);
        void* const child = reinterpret_cast<void*> (0x20);
        juce::Point<int> childCorner;
        bool focusInChild = false;
        mutable std::vector<void*> raised;

        void* nativeWindowOf (const juce::Component&) const override { return top; }
        std::vector<ChildWindow> descendantWindows (void* window) const override
        {
            return window == top ? std::vector<ChildWindow>{{child, childCorner}} : std::vector<ChildWindow>{};
        }
        void raiseWindow (void* window) const override { raised.push_back (window); }
        void* keyboardFocusWindow() const override { return focusInChild ? child : nullptr; }
        bool windowContains (void* ancestor, void* window) const override { return ancestor == window; }
    };
} // namespace

TEST_F (FrameTest, APressOrTheFocusInThePlugInsWindowLiftsTheFrame)
{
    FakeChildWindows windows;
    PlatformWindowing::setForTesting (&windows);
    juce::Component parent;
    parent.setSize (800, 600);
    auto editor = std::make_unique<juce::Component>();
    editor->setSize (300, 200);
    auto* e = editor.get();
    Frame lower ("Lower", std::move (editor)), other ("Other");
    parent.addAndMakeVisible (lower);
    parent.addAndMakeVisible (other);
    lower.setTopLeftPosition (40, 40);
    windows.childCorner = e->getScreenBounds().getTopLeft();
    paintInto (lower);

    // A press anywhere on the frame raises it and the plug-in's window, without moving either.
    press (lower, {60.0f, 100.0f});
    EXPECT_EQ (parent.getChildren().getLast(), &lower);
    EXPECT_EQ (windows.raised, std::vector<void*>{windows.child});
    EXPECT_EQ (lower.getPosition(), juce::Point<int> (40, 40));

    // The focus moving into the plug-in's window lifts the frame once, on the poll that sees it.
    other.toFront (false);
    windows.raised.clear();
    lower.pollChildFocus();
    EXPECT_TRUE (windows.raised.empty());
    windows.focusInChild = true;
    lower.pollChildFocus();
    EXPECT_EQ (parent.getChildren().getLast(), &lower);
    EXPECT_EQ (windows.raised.size(), 1u);
    other.toFront (false);
    lower.pollChildFocus();
    EXPECT_EQ (parent.getChildren().getLast(), &other) << "focus held: no second lift";
    EXPECT_EQ (windows.raised.size(), 1u);

    // A child window elsewhere is not the editor's.
    windows.childCorner += juce::Point<int> (PlatformWindowing::childCornerSlack + 1, 0);
    windows.raised.clear();
    press (lower, {60.0f, 100.0f});
    EXPECT_TRUE (windows.raised.empty());
    PlatformWindowing::setForTesting (nullptr);
}
