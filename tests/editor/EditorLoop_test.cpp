// The interface loop: a real processor, the editor's tick called directly.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/loop/FeedbackCheck.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Two rings of the given entries: newest last.
    struct Rings
    {
        std::vector<float> out, in;
        FeedbackReadout readout() const
        {
            FeedbackReadout r;
            r.count = (std::uint32_t)out.size();
            r.output = [this] (std::uint32_t e) { return out[e % out.size()]; };
            r.input = [this] (std::uint32_t e) { return in[e % in.size()]; };
            return r;
        }
    };

    Rings makeRings (int entries, int delay, float inputGain, float outputLevel = 0.3f)
    {
        Rings r;
        juce::Random random (7);
        r.out.resize ((size_t)entries);
        r.in.assign ((size_t)entries, 0.0f);
        for (auto& v : r.out)
            v = outputLevel * (random.nextFloat() * 2.0f - 1.0f);
        // The input hears the output again a little later (older entries have lower indices).
        for (int i = delay; i < entries; ++i)
            r.in[(size_t)(i - delay)] = inputGain * r.out[(size_t)i];
        if (inputGain == 0.0f)
            for (auto& v : r.in)
                v = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
        return r;
    }
} // namespace

TEST (EditorLoop, FeedbackScoring)
{
    struct Case
    {
        const char* what;
        int entries, delay;
        float gain, level;
        bool warns;
    };
    const Case cases[] = {
        {"own output heard again", 4096, 30, 0.8f, 0.3f, true},
        {"too few entries", 1932, 30, 0.8f, 0.3f, false},
        {"independent input", 4096, 0, 0.0f, 0.3f, false},
        {"near-silent output", 4096, 30, 0.8f, 0.0003f, false},
    };
    for (const auto& c : cases)
    {
        const auto rings = makeRings (c.entries, c.delay, c.gain, c.level);
        EXPECT_EQ (feedbackScore (rings.readout()) > FeedbackWatch::threshold, c.warns) << c.what;
    }
    // One warning, then none before 20 further checks (30 ticks each).
    const auto rings = makeRings (4096, 30, 0.8f);
    FeedbackWatch watch;
    std::vector<int> warnings;
    for (int tick = 1; tick <= 30 * 45; ++tick)
        if (watch.tick (rings.readout()))
            warnings.push_back (tick);
    ASSERT_GE (warnings.size(), 2u);
    EXPECT_EQ (warnings[0], 30);
    EXPECT_EQ (warnings[1] - warnings[0], 30 * 20);
}

TEST (EditorLoop, RulesOfTheTick)
{
    using E = QuillotoneAudioProcessorEditor;
    EXPECT_EQ (E::wantedTimerInterval (true, false, 0), 16);
    EXPECT_EQ (E::wantedTimerInterval (false, true, 0), 16);
    EXPECT_EQ (E::wantedTimerInterval (false, false, 0), 33);
    EXPECT_EQ (E::wantedTimerInterval (true, true, 1), 33); // the synth view stays at 30 Hz
    EXPECT_TRUE (E::tempoNeedsRelayout (120.0, 120.5));
    EXPECT_FALSE (E::tempoNeedsRelayout (120.5, 121.25));
    EXPECT_FALSE (E::tempoNeedsRelayout (120.0, 121.0));
    float phase = 6.2f;
    phase = E::advancePulse (phase);
    EXPECT_NEAR (phase, 6.45f - 6.2831855f, 1e-5f); // wraps past two pi
    EXPECT_NEAR (E::advancePulse (1.0f), 1.25f, 1e-6f);
}

TEST (EditorLoop, TickFollowsTheProcessor)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    editor.runLoopTickForTests();

    // Tempo: a fraction appearing relays the header out; another fraction only repaints.
    const int before = editor.getRelayoutsForTests();
    processor.getSketchSettings().tempoBpm = 120.5;
    editor.runLoopTickForTests();
    EXPECT_EQ (editor.getRelayoutsForTests(), before + 1);
    processor.getSketchSettings().tempoBpm = 121.25;
    editor.runLoopTickForTests();
    EXPECT_EQ (editor.getRelayoutsForTests(), before + 1);

    // 60 Hz while the roll plays, 30 Hz otherwise.
    processor.startInternalTransport();
    editor.runLoopTickForTests();
    EXPECT_EQ (editor.getLoopIntervalForTests(), 16);
    processor.stopInternalTransport();
    editor.runLoopTickForTests();
    EXPECT_EQ (editor.getLoopIntervalForTests(), 33);
}

namespace
{
    struct FakeInputs : StandaloneMidiInputs
    {
        juce::StringArray names, refused, enabled;
        juce::StringArray availableNames() override { return names; }
        void enable (const juce::String& n) override
        {
            if (!refused.contains (n))
                enabled.addIfNotAlreadyThere (n);
        }
        bool isEnabled (const juce::String& n) override { return enabled.contains (n); }
    };
} // namespace

TEST (EditorLoop, FirstRunMidiInputs)
{
    struct Case
    {
        const char* what;
        juce::StringArray names, refused, chosen;
        bool alreadyChosen;
        juce::StringArray enabledAfter;
        const char* title;
        bool marks;
    };
    const Case cases[] = {
        {"one port", {"Keys"}, {}, {}, false, {"Keys"}, "MIDI input enabled: Keys", true},
        {"two ports", {"Keys", "Pads"}, {}, {}, false, {"Keys", "Pads"}, "2 MIDI inputs enabled", true},
        {"all refused", {"Keys", "Pads"}, {"Keys", "Pads"}, {}, false, {}, "MIDI ports are in use by another program", true},
        {"no ports", {}, {}, {}, false, {}, "", true},
        {"chosen before, none saved", {"Keys"}, {}, {}, true, {}, "", false},
        {"saved names only", {"Keys", "Pads", "keys"}, {}, {"Keys", "Gone"}, true, {"Keys"}, "", false},
    };
    for (const auto& c : cases)
    {
        FakeInputs inputs;
        inputs.names = c.names;
        inputs.refused = c.refused;
        const auto outcome = openMidiInputsOnce (inputs, c.chosen, c.alreadyChosen);
        EXPECT_EQ (inputs.enabled, c.enabledAfter) << c.what;
        EXPECT_EQ (outcome.title, c.title) << c.what;
        EXPECT_EQ (outcome.markChosen, c.marks) << c.what;
        if (c.chosen.isEmpty() && !c.alreadyChosen)
        {
            EXPECT_EQ (outcome.enabled, c.enabledAfter) << c.what;
        }
    }
    FakeInputs refusedAll;
    refusedAll.names = {"A", "B"};
    refusedAll.refused = {"A", "B"};
    EXPECT_TRUE (openMidiInputsOnce (refusedAll, {}, false).subtitle.startsWith ("2 port(s) found but none could be opened"));
}

TEST (EditorLoop, FirstRunMidiThroughTheEditor)
{
    auto& settings = AppSettings::instance();
    const bool chosenBefore = settings.midiInputsChosen;
    settings.midiInputsChosen = false;
    QuillotoneAudioProcessor processor;
    processor.getMidiInputPorts().setMidiInputDevices ({});
    QuillotoneAudioProcessorEditor editor (processor);
    FakeInputs inputs;
    inputs.names = {"Keys"};
    editor.midiInputsForTests = &inputs;
    editor.runLoopTickForTests();
    EXPECT_EQ (editor.getLastToastTitle(), "MIDI input enabled: Keys");
    EXPECT_TRUE (settings.midiInputsChosen);
    EXPECT_EQ (processor.getMidiInputPorts().getMidiInputDevices(), juce::StringArray ("Keys"));
    inputs.enabled.clear();
    editor.runLoopTickForTests(); // once per editor
    EXPECT_TRUE (inputs.enabled.isEmpty());
    settings.midiInputsChosen = chosenBefore;
}
