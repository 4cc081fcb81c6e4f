// The window's own keys on a real editor: F10 and its report, Space by who plays and where Space
// belongs, and the computer keyboard's notes in the synth view.
#include "editor/EditorRig.h"
#include "editor/loop/PerfTrace.h"
#include "support/ProcessorRig.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    struct KeysRig : edtest::EditorRig
    {
        testenv::FakePlayHead head;
        juce::AudioBuffer<float> buffer {2, 512};
        juce::MidiBuffer midi;
        int posts = 0;

        explicit KeysRig (bool standalone) : edtest::EditorRig (standalone)
        {
            processor.setPlayHead (&head);
            processor.prepareToPlay (48000.0, 512);
            editor->getPianoRoll().getHooks().postSpaceToHostWindow = [this] { ++posts; };
        }
        ~KeysRig()
        {
            processor.stopInternalTransport();
            processor.setPlayHead (nullptr);
            processor.releaseResources();
        }
        void hostPlays (bool playing)
        {
            head.present = true;
            head.playing = playing;
            processor.processBlock (buffer, midi);
        }
        void sketch (bool spaceToHost, bool outputOn = true, int playbackMode = 0)
        {
            auto& s = processor.getSketchSettings();
            s.spaceBarDAW = spaceToHost;
            s.outputEnabled = outputOn;
            s.playbackMode = playbackMode;
            processor.applySketchSettings();
            editor->getPianoRoll().getViewValues().spaceToHost = spaceToHost; // the roll's own record of it
        }
        bool press (const juce::KeyPress& k) { return editor->keyPressed (k); }
        bool space() { return press (juce::KeyPress (juce::KeyPress::spaceKey)); }
        bool rollPlays() const { return processor.isInternalTransportPlaying(); }
    };
} // namespace

TEST (EditorKeys, F10SwitchesTheTraceAndCCopiesTheReport)
{
    KeysRig rig (true);
    auto& e = rig.e();
    auto& stats = rig.processor.getBlockStatistics();
    struct Step
    {
        const char* what;
        juce::KeyPress key;
        bool used, overlayAfter;
    };
    const Step steps[] = {
        {"Shift+F10 is not F10", juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0), false, false},
        {"c with the overlay off", juce::KeyPress ('c', {}, 'c'), false, false},
        {"F10 on", juce::KeyPress (juce::KeyPress::F10Key), true, true},
        {"F10 off", juce::KeyPress (juce::KeyPress::F10Key), true, false},
        {"F10 on again", juce::KeyPress (juce::KeyPress::F10Key), true, true},
    };
    for (const auto& s : steps)
    {
        EXPECT_EQ (rig.press (s.key), s.used) << s.what;
        EXPECT_EQ (e.isPerfOverlayOn(), s.overlayAfter) << s.what;
        EXPECT_EQ (rig.processor.perfOverlayOn.load(), s.overlayAfter) << s.what;
        EXPECT_EQ (stats.isEnabled(), s.overlayAfter) << s.what;
    }
    // The box over the roll's bottom right, bordered green while nothing loads the audio.
    juce::Image shot (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (shot);
        e.paintEntireComponent (g, true);
    }
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("editor-keys").string()));
    {
        juce::FileOutputStream out (folder.getChildFile ("perf-overlay.png"));
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    const auto box = e.getPerfTrace().overlay.area;
    const auto roll = e.getPianoRoll().getBounds();
    ASSERT_FALSE (box.isEmpty());
    EXPECT_EQ (box.getRight(), roll.getRight() - 10);
    EXPECT_EQ (box.getBottom(), roll.getBottom() - 52);
    const auto edge = shot.getPixelAt (box.getX(), box.getCentreY());
    const auto green = juce::Colour (0xFF22C55Eu);
    EXPECT_LT (std::abs (edge.getRed() - green.getRed()) + std::abs (edge.getGreen() - green.getGreen())
                   + std::abs (edge.getBlue() - green.getBlue()), 40) << edge.toDisplayString (true);
    EXPECT_LT (shot.getPixelAt (box.getCentreX(), box.getY() + 3).getBrightness(), 0.2f) << "the dark fill";

    // Switching on started the trace file with its header.
    EXPECT_TRUE (QuillotoneAudioProcessorEditor::getPerfTraceFile().loadFileAsString().startsWith ("Quillotone perf trace - v"));

    juce::SystemClipboard::copyTextToClipboard ("before");
    EXPECT_TRUE (rig.press (juce::KeyPress ('c', {}, 'c')));
    const auto report = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (report.startsWith ("=== Quillotone perf report ===\n")) << report;
    EXPECT_TRUE (report.contains ("\nTRACE (last 120 s, newest last; full file: "
                                  + QuillotoneAudioProcessorEditor::getPerfTraceFile().getFullPathName() + ")\n"));
    EXPECT_TRUE (report.endsWith (")\n")) << "no trace lines yet: the report ends after its header";
    EXPECT_EQ (e.getStatusMessage(), "Perf report copied to clipboard");
    rig.press (juce::KeyPress (juce::KeyPress::F10Key));
}

// The trace's line reads what the processor counted in that second: its audio blocks and the
// played-list rebuilds an edit caused, and nothing of the seconds before.
TEST (EditorKeys, TheTraceLineCountsTheSecondsBlocksAndRebuilds)
{
    KeysRig rig (true);
    auto& e = rig.e();
    double now = 5000.0;
    e.perfClock = [&] { return now; };
    ASSERT_TRUE (rig.press (juce::KeyPress (juce::KeyPress::F10Key)));
    e.updatePerfTrace(); // starts the first second
    for (int i = 0; i < 3; ++i)
        rig.processor.processBlock (rig.buffer, rig.midi);
    rig.notes().addNote (60, 0.0, 1.0);
    rig.processor.prepareNotePlayback();
    rig.processor.prepareNotePlayback(); // nothing new: no second rebuild
    now += 1000.0;
    e.updatePerfTrace();
    ASSERT_EQ (e.getPerfTrace().history().size(), 1u);
    const auto busy = e.getPerfTrace().history().back();
    EXPECT_TRUE (busy.contains (" ms (3 blocks, min 512) miss ")) << busy;
    EXPECT_TRUE (busy.contains ("| rebuild 1 max ")) << busy;

    now += 1000.0;
    e.updatePerfTrace();
    const auto quiet = e.getPerfTrace().history().back();
    EXPECT_TRUE (quiet.contains ("| blk 0.00/0.00 ms (0 blocks, min 0) miss 0 | rebuild 0 max 0.00 ms")) << quiet;
    rig.press (juce::KeyPress (juce::KeyPress::F10Key));
}

TEST (EditorKeys, SpaceInTheStandaloneAlwaysPlaysTheRoll)
{
    KeysRig rig (true);
    for (bool toHost : {false, true})
    {
        rig.sketch (toHost);
        EXPECT_TRUE (rig.space());
        EXPECT_TRUE (rig.rollPlays()) << toHost;
        EXPECT_TRUE (rig.space());
        EXPECT_FALSE (rig.rollPlays()) << toHost;
    }
    EXPECT_EQ (rig.posts, 0);
}

TEST (EditorKeys, SpaceInAPlugInByWhereSpaceBelongsAndWhoPlays)
{
    KeysRig rig (false);
    // Space given to the host: posted even while the host is stopped; the roll stays still.
    rig.sketch (true);
    rig.hostPlays (false);
    EXPECT_TRUE (rig.space());
    EXPECT_EQ (rig.posts, 1);
    EXPECT_FALSE (rig.rollPlays());
    // Space kept: a playing host is stopped first, with the notice; the next Space plays the roll.
    rig.sketch (false);
    rig.hostPlays (true);
    EXPECT_TRUE (rig.space());
    EXPECT_EQ (rig.posts, 2);
    EXPECT_EQ (rig.toast(), "Stopped your DAW|Space is set to PLUGIN - press Space again to play Quillotone");
    EXPECT_FALSE (rig.rollPlays());
    rig.hostPlays (false);
    EXPECT_TRUE (rig.space());
    EXPECT_TRUE (rig.rollPlays());
    EXPECT_EQ (rig.posts, 2);
    rig.space();
    // Trigger playback: a playing host does not take Space.
    rig.sketch (false, true, 1);
    rig.hostPlays (true);
    rig.e().getPianoRoll().getState().playMarkerBeat = 4.0;
    EXPECT_TRUE (rig.space());
    EXPECT_TRUE (rig.rollPlays());
    EXPECT_EQ (rig.posts, 2);
    rig.processor.stopInternalTransport();
    // Output disabled: the notice, nothing plays.
    rig.hostPlays (false);
    rig.sketch (false, false);
    EXPECT_TRUE (rig.space());
    EXPECT_EQ (rig.toast(), "Output is disabled|Click AUTO or TRIGGER to turn it back on");
    EXPECT_FALSE (rig.rollPlays());
    // The roll's own Space follows the sketch's choice in a plug-in.
    // (The first ticks of an editor end early, at the hosted synth's first look.)
    rig.sketch (true);
    for (int i = 0; i < 3; ++i)
        rig.e().runLoopTickForTests();
    EXPECT_TRUE (rig.e().getPianoRoll().getKeys().spaceToDaw);
    rig.sketch (false);
    for (int i = 0; i < 3; ++i)
        rig.e().runLoopTickForTests();
    EXPECT_FALSE (rig.e().getPianoRoll().getKeys().spaceToDaw);
}

TEST (EditorKeys, TheSynthViewPlaysTheComputerKeyboard)
{
    KeysRig rig (true);
    auto& e = rig.e();
    auto& keys = e.getPianoRoll().getKeys();
    const juce::KeyPress a ('z', {}, 'z'); // the lowest note of the keyboard's rows
    EXPECT_FALSE (rig.press (a)) << "the roll's view: not this handler's key";
    e.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_FALSE (rig.press (a)) << "keyboard play off";
    keys.keyboardMidiOn = true;
    bool aDown = true;
    keys.isKeyDown = [&] (int code) { return aDown && code == 'z'; };
    EXPECT_TRUE (rig.press (a));
    EXPECT_EQ (keys.keyboard.held.size(), 1u) << "a note sounds";
    EXPECT_FALSE (e.keyStateChanged (true));
    aDown = false;
    EXPECT_TRUE (e.keyStateChanged (false));
    EXPECT_TRUE (keys.keyboard.held.empty()) << "its release ends it";
    keys.keyboardMidiOn = false;
    EXPECT_FALSE (e.keyStateChanged (false));
}

// A window that gains the focus while nothing inside it held the keys keeps them itself until the
// editor's tick hands them to the roll. A key typed in that moment reaches the roll all the same;
// one that a component beside the editor holds is not taken from it.
TEST (EditorKeys, AKeyTheWindowItselfHoldsReachesTheRoll)
{
    edtest::EditorRig rig (true);
    for (int i = 0; i < 3; ++i)
        rig.notes().addNote (60 + 4 * i, 1.0 + i, 1.0);
    juce::Component window, beside;
    window.setWantsKeyboardFocus (true);
    beside.setWantsKeyboardFocus (true);
    window.setBounds (0, 0, 1400, 900);
    beside.setBounds (0, 850, 1400, 50);
    window.addAndMakeVisible (rig.e());
    window.addAndMakeVisible (beside);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);
    auto& roll = rig.e().getPianoRoll();
    const juce::KeyPress ctrlA ('a', juce::ModifierKeys::ctrlModifier, 'a');

    // The window is mapped a moment after it is shown; focus given before then is refused.
    const auto focus = [] (juce::Component& c)
    {
        return edtest::pumpUntil ([&c]
        {
            if (!c.hasKeyboardFocus (false))
                c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
    };
    ASSERT_TRUE (focus (beside));
    window.getPeer()->handleKeyPress (ctrlA);
    EXPECT_TRUE (roll.getState().selection.noteIds.empty()) << "the component beside the editor held the key";
    EXPECT_TRUE (beside.hasKeyboardFocus (false));

    ASSERT_TRUE (focus (window)); // what the framework does when the window gains the focus
    EXPECT_TRUE (window.getPeer()->handleKeyPress (ctrlA));
    EXPECT_EQ (roll.getState().selection.noteIds.size(), 3u);
    EXPECT_TRUE (roll.hasKeyboardFocus (false)) << "the keys that follow take the usual way";

    window.removeAllChildren();
    EXPECT_EQ (rig.e().getParentComponent(), nullptr);
}

// A click on a header control leaves the keys with the editor itself. While the roll shows they
// still reach it (its shortcuts and keyboard notes), and the roll holds the focus from then on; in
// the synth view the editor keeps them.
TEST (EditorKeys, AKeyTheEditorItselfHoldsReachesTheRoll)
{
    edtest::EditorRig rig (true);
    for (int i = 0; i < 3; ++i)
        rig.notes().addNote (60 + 4 * i, 1.0 + i, 1.0);
    auto& e = rig.e();
    e.addToDesktop (0);
    e.setVisible (true);
    ASSERT_NE (e.getPeer(), nullptr);
    auto& roll = e.getPianoRoll();
    const auto focusEditor = [&]
    {
        return edtest::pumpUntil ([&e]
        {
            if (!e.hasKeyboardFocus (false))
                e.grabKeyboardFocus();
            return e.hasKeyboardFocus (false);
        });
    };
    const juce::KeyPress ctrlA ('a', juce::ModifierKeys::ctrlModifier, 'a');

    e.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    ASSERT_TRUE (focusEditor());
    EXPECT_FALSE (e.getPeer()->handleKeyPress (ctrlA)) << "the roll is not showing";
    EXPECT_TRUE (roll.getState().selection.noteIds.empty());

    e.setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    ASSERT_TRUE (focusEditor());
    EXPECT_TRUE (e.getPeer()->handleKeyPress (ctrlA));
    EXPECT_EQ (roll.getState().selection.noteIds.size(), 3u) << "the roll's Ctrl+A";
    EXPECT_TRUE (roll.hasKeyboardFocus (false));

    auto& keys = roll.getKeys();
    keys.keyboardMidiOn = true;
    keys.isKeyDown = [] (int code) { return code == 'z'; };
    ASSERT_TRUE (focusEditor());
    EXPECT_TRUE (e.getPeer()->handleKeyPress (juce::KeyPress ('z', {}, 'z')));
    EXPECT_EQ (keys.keyboard.held.size(), 1u) << "a keyboard note";
    keys.isKeyDown = [] (int) { return false; };
    e.getPeer()->handleKeyUpOrDown (false);
    EXPECT_TRUE (keys.keyboard.held.empty()) << "the roll, holding the focus now, saw the release";
    keys.keyboardMidiOn = false;
    e.removeFromDesktop();
}
