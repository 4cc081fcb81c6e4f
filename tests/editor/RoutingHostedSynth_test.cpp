// The routing dialog's Apply on a processor with the hosted test synth loaded: the member-channel
// count the hosted synth is told, and the play engine's reconfigure flag.
#include "editor/EditorRig.h"

#include <gtest/gtest.h>

namespace
{
    // An editor rig with the test synth in its host. The constructor only starts the load, so a
    // test has to call loaded() before it uses the host.
    struct HostedRig : edtest::EditorRig
    {
        HostedRig() : EditorRig (false)
        {
            setenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM", QUILLOTONE_SCAN_PROGRAM, 1);
            processor.prepareToPlay (48000.0, 512);
            editor->loadHostedSynthFile (
                juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
        }
        ~HostedRig()
        {
            // Runs before the base class takes down its processor and editor, so the plug-in is
            // unloaded while both still exist.
            processor.getSynthHost().unloadPlugin();
            unsetenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM");
        }
        bool loaded()
        {
            // Gives up after 1000 rounds, so a load that fails makes loaded() return false and
            // does not hang the test.
            for (int i = 0; i < 1000 && !processor.getSynthHost().isReady(); ++i)
                edtest::pump (20);
            return processor.getSynthHost().isReady();
        }
    };
} // namespace

// With MPE on one port the synth is told 15 members, which are the 16 MIDI channels less one
// master. Pitch wheel or multi-channel output gives 0.
TEST (RoutingHostedSynth, ApplyTellsTheHostedSynthItsMemberChannels)
{
    HostedRig rig;
    ASSERT_TRUE (rig.loaded());
    auto& host = rig.processor.getSynthHost();
    auto& sketch = rig.processor.getSketchSettings();

    struct Row
    {
        const char* what;
        int modeBefore;
        bool multiBefore;
        int mode;
        bool multi;
        int members; // -1: nothing sent
        bool reconfigure;
    };
    const Row rows[] = {
        {"pitch wheel to MPE, one port", 1, false, 0, false, 15, true},
        {"MPE to pitch wheel", 0, false, 1, false, 0, true},
        {"MPE, multi-channel switched on", 0, false, 0, true, 0, true},
        {"MPE, multi-channel switched off", 0, true, 0, false, 15, true},
        {"pitch wheel to MPE with multi-channel", 1, true, 0, true, 0, true},
        {"nothing changed", 0, false, 0, false, -1, false},
        {"pitch wheel, multi-channel flipped", 1, false, 1, true, -1, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        sketch.midiOutputMode = r.modeBefore;
        sketch.multiChannelOut = r.multiBefore;
        rig.processor.applySketchSettings();
        rig.e().openRoutingDialog (1);
        auto* dialog = rig.e().getRoutingDialog();
        ASSERT_NE (dialog, nullptr);
        // Clears what setting up the row left behind: -1 stands for "nothing sent", and taking the
        // reconfigure flag resets it. Otherwise the "nothing changed" row could see marks of its
        // own preparation.
        host.pendingMpeMembers.store (-1);
        rig.processor.takeOutputReconfigure();

        // Fills in the dialog's values and calls its callback directly, so no button click is
        // needed.
        dialog->values.midiOutputMode = r.mode;
        dialog->values.multiChannelOut = r.multi;
        dialog->onOutputSettingsApplied();
        EXPECT_EQ (host.pendingMpeMembers.load(), r.members);
        EXPECT_EQ (rig.processor.takeOutputReconfigure(), r.reconfigure);
        EXPECT_EQ (sketch.midiOutputMode, r.mode);
        EXPECT_EQ (sketch.multiChannelOut, r.multi);
    }
}
