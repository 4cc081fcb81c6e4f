// The interface loop: a real processor, the editor's tick called directly.
#include "model/ProgramVersion.h"
#include "pianoroll/expression/CcLaneMenus.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/loop/FeedbackCheck.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "model/MusicHelpers.h"
#include "services/WhatsNewStore.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "editor/FakeWindowing.h"
#include "support/TestEnvironment.h"
#include "support/PostedCalls.h"

#include "pianoroll/core/RollSettings.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/paint/NotificationOverlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Two rings of the given entries: newest last.
    struct Rings
    {
        // Entry 0 is the oldest and the last one the newest; both vectors have the same length, so
        // one index names the same moment in each.
        std::vector<float> out, in;
        // The callbacks capture this Rings object and not the data, so it must outlive the
        // readout. That is why the tests hold the rings in a named variable.
        FeedbackReadout readout() const
        {
            FeedbackReadout r;
            // Taken from the output alone, which works because makeRings gives both rings the same
            // size.
            r.count = (std::uint32_t)out.size();
            // The index wraps, so entry 4096 of a 4096-entry ring is entry 0 again. An empty ring
            // reports a count of 0 and must not be read, because the modulo would then divide by
            // zero.
            r.output = [this] (std::uint32_t e) { return out[e % out.size()]; };
            r.input = [this] (std::uint32_t e) { return in[e % in.size()]; };
            return r;
        }
    };

    // Builds noise for the output and an input that is either a scaled, shifted copy of it or, at
    // gain 0, noise of its own. With 4096 entries and a delay of 30, in[0] is 0.8 * out[30] and
    // in[4065] is 0.8 * out[4095].
    Rings makeRings (int entries, int delay, float inputGain, float outputLevel = 0.3f)
    {
        Rings r;
        // The fixed seed gives the same noise in every run, so a score close to the threshold
        // can't make the test pass one time and fail the next.
        juce::Random random (7);
        r.out.resize ((size_t)entries);
        // Starts at zero because the shifted copy doesn't reach the end: the last `delay` entries
        // stay silent.
        r.in.assign ((size_t)entries, 0.0f);
        for (auto& v : r.out)
            v = outputLevel * (random.nextFloat() * 2.0f - 1.0f);
        // The input hears the output again a little later (older entries have lower indices).
        for (int i = delay; i < entries; ++i)
            r.in[(size_t)(i - delay)] = inputGain * r.out[(size_t)i];
        // Exactly 0 is used as a marker for "unrelated input". Leaving the zeros in place would
        // test a silent input, while this case needs one that is loud but doesn't match the
        // output.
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
    // The three cases that must not warn each change one thing about the first: the number of
    // entries, the link between input and output, or the level.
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
    // The watch keeps its tick count and its pause between calls, so one object has to serve the
    // whole run.
    FeedbackWatch watch;
    std::vector<int> warnings;
    // 1350 ticks hold 45 checks, enough for the warnings at ticks 30 and 630 that the lines below
    // look for.
    for (int tick = 1; tick <= 30 * 45; ++tick)
        if (watch.tick (rings.readout()))
            warnings.push_back (tick);
    // An assertion that stops the test, because the next lines index the first two elements.
    ASSERT_GE (warnings.size(), 2u);
    EXPECT_EQ (warnings[0], 30);
    EXPECT_EQ (warnings[1] - warnings[0], 30 * 20);
}

TEST (EditorLoop, RulesOfTheTick)
{
    using E = QuillotoneAudioProcessorEditor;
    // Either of the first two flags is enough for the 16 ms interval, about 60 Hz. A third
    // argument of 1 overrides them both and keeps 33 ms.
    EXPECT_EQ (E::wantedTimerInterval (true, false, 0), 16);
    EXPECT_EQ (E::wantedTimerInterval (false, true, 0), 16);
    EXPECT_EQ (E::wantedTimerInterval (false, false, 0), 33);
    EXPECT_EQ (E::wantedTimerInterval (true, true, 1), 33); // the synth view stays at 30 Hz
    // What counts is a fraction turning up in the number: 120 to 120.5 needs a new layout, while
    // 120.5 to 121.25 had a fraction already and 120 to 121 has none.
    EXPECT_TRUE (E::tempoNeedsRelayout (120.0, 120.5));
    EXPECT_FALSE (E::tempoNeedsRelayout (120.5, 121.25));
    EXPECT_FALSE (E::tempoNeedsRelayout (120.0, 121.0));
    float phase = 6.2f;
    phase = E::advancePulse (phase);
    // 6.2 + 0.25 = 6.45, and less one full turn that leaves about 0.167. The remainder is kept
    // instead of starting again at 0, so the pulse doesn't jump.
    EXPECT_NEAR (phase, 6.45f - 6.2831855f, 1e-5f); // wraps past two pi
    EXPECT_NEAR (E::advancePulse (1.0f), 1.25f, 1e-6f);
}

// Each change is made on the processor and followed by one tick, since the tick is where the
// editor picks it up.
TEST (EditorLoop, TickFollowsTheProcessor)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    // Run before the relayout count is read, so that whatever the first tick lays out isn't
    // counted as a result of the tempo change.
    editor.runLoopTickForTests();

    // Tempo: a fraction appearing relays the header out; another fraction only repaints.
    const int before = editor.getRelayoutsForTests();
    // This relies on the new processor's tempo being a whole number; otherwise no fraction would
    // appear here and the count wouldn't move.
    processor.getSketchSettings().tempoBpm = 120.5;
    editor.runLoopTickForTests();
    EXPECT_EQ (editor.getRelayoutsForTests(), before + 1);
    processor.getSketchSettings().tempoBpm = 121.25;
    editor.runLoopTickForTests();
    // Still one more than at the start: 120.5 to 121.25 adds no second relayout.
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
    // Stands in for the machine's MIDI ports. A refused port is just not added to the enabled
    // list, so the code under test has to ask isEnabled afterwards to learn whether opening
    // worked.
    struct FakeInputs : StandaloneMidiInputs
    {
        juce::StringArray names, refused, enabled;
        juce::StringArray availableNames() override { return names; }
        void enable (const juce::String& n) override
        {
            // Both this lookup and the duplicate check below are case-sensitive by default in
            // JUCE, so "Keys" and "keys" count as two ports.
            if (!refused.contains (n))
                enabled.addIfNotAlreadyThere (n);
        }
        bool isEnabled (const juce::String& n) override { return enabled.contains (n); }
    };
} // namespace

TEST (EditorLoop, FirstRunMidiInputs)
{
    // The first four fields are the input to one call of openMidiInputsOnce, and the last three
    // are what must come out of it.
    struct Case
    {
        const char* what;
        juce::StringArray names, refused, chosen;
        bool alreadyChosen;
        juce::StringArray enabledAfter;
        const char* title;
        bool marks;
    };
    // On a first run every port is tried, and the run is marked as done even if all were refused
    // or none exist. Once a choice has been made only the saved names are opened, without a
    // message, and "keys" doesn't match the saved "Keys".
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
        // The outcome's own list is compared only for first runs; for a saved choice the ports
        // that were really opened, checked above, are what counts.
        if (c.chosen.isEmpty() && !c.alreadyChosen)
        {
            EXPECT_EQ (outcome.enabled, c.enabledAfter) << c.what;
        }
    }
    FakeInputs refusedAll;
    refusedAll.names = {"A", "B"};
    refusedAll.refused = {"A", "B"};
    // The number in the text is the number of ports found, here A and B.
    EXPECT_TRUE (openMidiInputsOnce (refusedAll, {}, false).subtitle.startsWith ("2 port(s) found but none could be opened"));
}

// The same first run as in the table above, but started by the editor's tick, which also has to
// show the message and store the result.
TEST (EditorLoop, FirstRunMidiThroughTheEditor)
{
    auto& settings = AppSettings::instance();
    const bool chosenBefore = settings.midiInputsChosen;
    // The settings object is shared by the whole process, so the flag is cleared before the editor
    // exists and put back at the end.
    settings.midiInputsChosen = false;
    QuillotoneAudioProcessor processor;
    processor.getMidiInputPorts().setMidiInputDevices ({});
    auto inputs = std::make_shared<FakeInputs>();
    inputs->names = {"Keys"};
    QuillotoneAudioProcessorEditor editor (processor);
    // Must be set before the first tick, since that tick opens the ports and the editor does so
    // only once.
    editor.midiInputsForTests = inputs;
    editor.runLoopTickForTests();
    EXPECT_EQ (editor.getLastToastTitle(), "MIDI input enabled: Keys");
    EXPECT_TRUE (settings.midiInputsChosen);
    EXPECT_EQ (processor.getMidiInputPorts().getMidiInputDevices(), juce::StringArray ("Keys"));
    // Emptied so that a second opening would show: had the next tick opened the ports again,
    // "Keys" would be back in the list.
    inputs->enabled.clear();
    editor.runLoopTickForTests(); // once per editor
    EXPECT_TRUE (inputs->enabled.isEmpty());
    settings.midiInputsChosen = chosenBefore;
}

namespace
{
    // The loop rig: a real processor and editor, the editor's clock in the test's hands and its tick
    // called directly. The first tick (which ends early) has run when the rig is made.
    struct LoopRig
    {
        AppSettings& settings = AppSettings::instance();
        // These two are initialised before the constructor body changes the settings, so they hold
        // the values found. With two rigs in one test the second is destroyed first and restores
        // what the first had set, then the first restores the original.
        bool whatsNewBefore = settings.showWhatsNewOnStartup;
        juce::String seenBefore = settings.lastSeenWhatsNewVersion;
        QuillotoneAudioProcessor processor;
        // Declared after the processor it refers to, so it is also destroyed before it.
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        juce::uint32 clock = 0;

        explicit LoopRig (bool whatsNew = false)
        {
            settings.showWhatsNewOnStartup = whatsNew;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1400, 850);
            // Starting at the editor's own start time means that the clock minus
            // getEditorStartMs() is the editor's age, which the delayed cards are tested against.
            clock = editor->getEditorStartMs();
            // The callback reads the rig's member through its address, so the rig must stay where
            // it is for as long as the editor lives.
            editor->loopClock = [this] { return clock; };
            editor->runLoopTickForTests();
        }
        ~LoopRig()
        {
            // The editor goes first, so it never sees the settings change back.
            editor = nullptr;
            settings.showWhatsNewOnStartup = whatsNewBefore;
            settings.lastSeenWhatsNewVersion = seenBefore;
        }
        // The clock moves before the tick, so a tick already sees the new time. The default step
        // of 33 ms matches the slow timer rate; tests of delays pass their own step.
        void tick (int n = 1, juce::uint32 stepMs = 33)
        {
            for (int i = 0; i < n; ++i)
            {
                clock += stepMs;
                editor->runLoopTickForTests();
            }
        }
    };
} // namespace

TEST (EditorLoop, FeedbackWarningsThroughTheLoop)
{
    LoopRig rig;
    auto rings = makeRings (4096, 30, 0.8f);
    // Set after the rig's first tick. The rings are captured by reference and stay unchanged, so
    // each check scores the same loud echo.
    rig.editor->feedbackRingsForTests = [&rings] { return rings.readout(); };
    const int before = rig.editor->toastsShownForTests;
    std::vector<int> warnedAt;
    // 750 ticks hold exactly two warnings, at the rig's ticks 29 and 629; a third would come at
    // 1229.
    for (int tick = 1; tick <= 30 * 25; ++tick)
    {
        // Comparing the count around each tick gives the tick of the warning, which the title
        // alone couldn't, as both warnings have the same one.
        const int shown = rig.editor->toastsShownForTests;
        rig.tick();
        if (rig.editor->toastsShownForTests != shown)
            warnedAt.push_back (tick);
    }
    // The rig's first tick counted too: the 30th tick of the editor is the rig's 29th.
    ASSERT_EQ (warnedAt.size(), 2u);
    EXPECT_EQ (warnedAt[1] - warnedAt[0], 30 * 20);
    EXPECT_EQ (rig.editor->getLastToastTitle(), "Audio feedback loop detected");
    EXPECT_TRUE (rig.editor->getToast().isShowingToast());
    EXPECT_EQ (rig.editor->toastsShownForTests - before, 2);

    // Too few entries, or silence on either side: no score, no toast.
    for (auto quiet : {makeRings (1932, 30, 0.8f), makeRings (4096, 30, 0.8f, 0.0003f)})
    {
        LoopRig other;
        other.editor->feedbackRingsForTests = [&quiet] { return quiet.readout(); };
        // 90 ticks span three checks, so a warning that came only after the first check would be
        // caught too.
        other.tick (30 * 3);
        // Compared with 0 directly, because this editor is new and has shown nothing yet.
        EXPECT_EQ (other.editor->toastsShownForTests, 0);
    }
}

TEST (EditorLoop, ToastFadesAndDriftsUpwards)
{
    LoopRig rig;
    rig.editor->showToast ("Stuck notes detected", "Press ESC to kill all notes");
    const auto& toast = rig.editor->getToast();
    const int y0 = toast.getY();
    EXPECT_FLOAT_EQ (toast.getOpacity(), 1.0f);
    // The card sits over the roll, below the header, and draws something of its own.
    EXPECT_TRUE (rig.editor->getPianoRoll().getBounds().contains (toast.getBounds()));
    // This first snapshot is taken for its side effect only: painting starts the layout changes
    // that the posted calls then finish. Without it the picture below could show a header that is
    // still moving.
    rig.editor->createComponentSnapshot (rig.editor->getLocalBounds()); // the brand measures itself
    ASSERT_TRUE (testenv::runPostedCalls (2));                           // and the header follows
    const auto shot = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds());
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("loop-snapshots").string()));
    juce::FileOutputStream out (folder.getChildFile ("toast.png"));
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (shot, out);
    const auto centre = toast.getBounds().getCentre();
    // Compares a pixel 3 px inside the card's left edge with one 6 px outside it at the same
    // height. Equal colours would mean that the card drew nothing.
    EXPECT_NE (shot.getPixelAt (toast.getX() + 3, centre.y), shot.getPixelAt (toast.getX() - 6, centre.y));
    // The pump above may have let the editor's own timer tick once: count from where it is.
    const float opacity0 = toast.getOpacity(), drift0 = toast.getDrift();
    rig.tick (10);
    // Each tick takes 0.0055 off the opacity and adds 0.4 to the drift, so ten ticks give 0.055
    // and 4.
    EXPECT_NEAR (toast.getOpacity(), opacity0 - 10 * 0.0055f, 1e-4f);
    EXPECT_NEAR (toast.getDrift(), drift0 + 4.0f, 1e-4f);
    EXPECT_LT (toast.getY(), y0);
    // From full opacity the fade needs 1 / 0.0055, about 182 ticks; 210 in all are past that with
    // room to spare.
    rig.tick (200);
    EXPECT_FALSE (toast.isShowingToast());
    EXPECT_FALSE (toast.isVisible());
}

TEST (EditorLoop, PlaybackHintCounters)
{
    // Stuck notes: voices sounding with nothing playing for more than 90 ticks, then quiet for 300.
    PlaybackHintCounters shared;
    // The voice count is above zero and both flags are false throughout, so only the counters
    // decide when a warning comes.
    std::vector<int> stuck;
    for (int tick = 1; tick <= 500; ++tick)
        if (tickPlaybackHints (shared, 2, false, false).stuckNotes)
            stuck.push_back (tick);
    ASSERT_EQ (stuck.size(), 2u);
    // The limit is "more than 90", so tick 90 is still quiet and tick 91 warns.
    EXPECT_EQ (stuck[0], 91);
    // The next one after 391 would be at 691, beyond the 500 ticks of the loop, hence exactly two.
    EXPECT_EQ (stuck[1], 91 + 300);
    // Playing, or an all-notes-off on its way, restarts the idle count.
    PlaybackHintCounters playing;
    // Playing for a single tick in every 50 leaves runs of at most 49 idle ticks, well short of
    // the 91 a warning needs.
    for (int tick = 1; tick <= 200; ++tick)
        EXPECT_FALSE (tickPlaybackHints (playing, 2, tick % 50 == 0, false).stuckNotes);
    PlaybackHintCounters pendingOff;
    for (int tick = 1; tick <= 200; ++tick)
        EXPECT_FALSE (tickPlaybackHints (pendingOff, 2, false, true).stuckNotes);

    // Polyphony: above 14 voices, at most once every 180 ticks; 14 never.
    PlaybackHintCounters poly;
    // 15 voices sound up to tick 299 and 14 after that. The pause ends again at tick 361, but by
    // then 14 voices are too few, so the list stays at two.
    std::vector<int> warned;
    for (int tick = 1; tick <= 400; ++tick)
        if (tickPlaybackHints (poly, tick < 300 ? 15 : 14, true, false).polyphony)
            warned.push_back (tick);
    ASSERT_EQ (warned.size(), 2u);
    // There is no waiting time before the first warning; the pause of 180 ticks starts with it.
    EXPECT_EQ (warned[0], 1);
    EXPECT_EQ (warned[1], 181);
}

TEST (EditorLoop, PlaybackHintsThroughTheLoop)
{
    LoopRig rig;
    int voices = 0;
    // Replaces the count of sounding voices, so the test needs no audio to get stuck or crowded
    // notes.
    rig.editor->soundingVoicesForTests = [&voices] { return voices; };
    voices = 3; // sounding, though nothing plays
    rig.tick (90);
    EXPECT_EQ (rig.editor->toastsShownForTests, 0);
    // The warning is due on the 91st idle tick; the second tick is slack.
    rig.tick (2);
    EXPECT_EQ (rig.editor->getLastToastTitle(), "Stuck notes detected");
    EXPECT_EQ (rig.editor->getToast().getSubtitle(), "Press ESC to kill all notes");
    voices = 15;
    // With the transport running the idle count restarts, so the next message can only be the one
    // about polyphony. Its text carries the current voice count.
    rig.processor.startInternalTransport();
    rig.tick();
    EXPECT_EQ (rig.editor->getLastToastTitle(), "Max polyphony reached (15 voices)");
    rig.processor.stopInternalTransport();
}

TEST (EditorLoop, TimerRateFollowsPlayingAndAHeldMouse)
{
    LoopRig rig;
    rig.tick();
    EXPECT_EQ (rig.editor->getLoopIntervalForTests(), 33);
    // Nothing plays in this test, so the held button alone has to bring the faster rate.
    rig.editor->mouseDownOnRollForTests = true; // a button held on the roll, nothing playing
    rig.tick (3);
    EXPECT_EQ (rig.editor->getLoopIntervalForTests(), 16);
    rig.editor->mouseDownOnRollForTests = false;
    rig.tick();
    EXPECT_EQ (rig.editor->getLoopIntervalForTests(), 33);
}

// The synth quick-start card: pending from the roll's start while the setting is on, shown 1400 ms
// after the editor started once no modal panel is up, and only once in the process.
TEST (EditorLoop, QuickStartCardComesUpOnceAfterItsDelay)
{
    auto& settings = AppSettings::instance();
    const bool before = settings.showQuickStartOnOpen;
    settings.showQuickStartOnOpen = true;
    // The accessor returns a reference to a flag for the whole process. It is cleared here because
    // an earlier test may have shown the card already.
    quillotone::quickStartShownInProcess() = false;
    {
        LoopRig rig;
        auto& state = rig.editor->getPianoRoll().getState();
        ASSERT_TRUE (state.showQuickStart);
        // Jumps the clock to 1300 ms, and the two ticks of 10 ms make it 1320, just short of the
        // 1400 ms delay.
        rig.clock = rig.editor->getEditorStartMs() + 1300;
        rig.tick (2, 10);
        EXPECT_FALSE (state.quickStartCardShown) << "too early";

        juce::Component modal;
        modal.enterModalState (false);
        // Ten ticks of 33 ms bring the editor's age to 1650 ms. The delay is over by now, so the
        // open modal component is all that holds the card back.
        rig.tick (10, 33);
        EXPECT_FALSE (state.quickStartCardShown) << "waits while a modal panel is up";
        modal.exitModalState (0);
        // Leaving the modal state is finished by a posted message, so without this the next tick
        // could still find the component modal.
        ASSERT_TRUE (testenv::runPostedCalls()); // the modal manager's posted update
        rig.tick();
        EXPECT_TRUE (state.quickStartCardShown);
        EXPECT_FALSE (state.showQuickStart);
        EXPECT_TRUE (quillotone::quickStartShownInProcess());
        EXPECT_TRUE (rig.editor->getPianoRoll().getPanels().helpOverlayOpen) << "the card is the Help overlay";
    }
    {
        LoopRig rig;
        auto& state = rig.editor->getPianoRoll().getState();
        // The setting is still on; the process flag set by the first rig is what keeps the card
        // from being pending.
        EXPECT_FALSE (state.showQuickStart) << "a later editor of the process";
        // 60 ticks of 33 ms are 1980 ms, well past the delay, so a card that was going to come
        // would have come.
        rig.tick (60);
        EXPECT_FALSE (state.quickStartCardShown);
        EXPECT_FALSE (rig.editor->getPianoRoll().getPanels().helpOverlayOpen);
    }
    // Clears the process flag again, so that in the next block only the setting can be the reason
    // why no card appears.
    quillotone::quickStartShownInProcess() = false;
    settings.showQuickStartOnOpen = false;
    {
        LoopRig rig;
        rig.tick (60);
        EXPECT_FALSE (rig.editor->getPianoRoll().getState().quickStartCardShown) << "the setting off";
    }
    settings.showQuickStartOnOpen = before;
}

TEST (EditorLoop, WhatsNewWaitsForAModalPanelAndItsTime)
{
    const bool suppressedBefore = quillotone::WhatsNewStore::instance().suppressed;
    {
        LoopRig rig (true);
        // Set after the rig was made, so the rig has already saved the real value and puts it back
        // when it is destroyed.
        rig.settings.lastSeenWhatsNewVersion = "0.9.10.3";
        quillotone::WhatsNewStore::instance().suppressed = false;
        rig.clock = rig.editor->getEditorStartMs() + 1300;
        rig.tick (2, 10); // 1320 ms: too early
        EXPECT_EQ (rig.editor->whatsNewShownForTests, 0);

        juce::Component modal;
        modal.enterModalState (false);
        ASSERT_TRUE (rig.editor->isModalPanelOpen());
        // Goes from 1320 to 1650 ms, past the time at which the panel would open, so the wait seen
        // here is due to the modal component.
        rig.tick (10, 33);
        EXPECT_EQ (rig.editor->whatsNewShownForTests, 0); // waits while the panel is open
        modal.exitModalState (0);
        ASSERT_TRUE (testenv::runPostedCalls()); // the modal manager's posted update
        ASSERT_FALSE (rig.editor->isModalPanelOpen());
        rig.tick();
        EXPECT_EQ (rig.editor->whatsNewShownForTests, 1);
        // Opening the panel also stores the running version as seen, which is what keeps it closed
        // at the next start.
        EXPECT_EQ (rig.settings.lastSeenWhatsNewVersion, quillotone::programVersion);
        rig.tick (30);
        EXPECT_EQ (rig.editor->whatsNewShownForTests, 1); // once per editor
    }
    {
        // Seen already and no news: nothing opens. Unseen news opens it again.
        LoopRig rig (true);
        rig.settings.lastSeenWhatsNewVersion = quillotone::programVersion;
        rig.tick (60);
        EXPECT_EQ (rig.editor->whatsNewShownForTests, 0);
    }
    {
        LoopRig rig (true);
        rig.settings.lastSeenWhatsNewVersion = quillotone::programVersion;
        // The version counts as seen here, so the two unseen items alone must be enough to open
        // the panel.
        quillotone::WhatsNewStore::instance().setUnseenCount (2);
        rig.tick (60);
        EXPECT_EQ (rig.editor->whatsNewShownForTests, 1);
        // The store is shared by the process, so the count goes back to zero before the next block
        // runs.
        quillotone::WhatsNewStore::instance().setUnseenCount (0);
    }
    {
        // Suppressed: recorded as seen, nothing opens.
        LoopRig rig (true);
        rig.settings.lastSeenWhatsNewVersion = "0.9.10.1";
        // The stored version is an earlier one and would open the panel as in the first block;
        // suppressing it must stop the panel but still update the stored version.
        quillotone::WhatsNewStore::instance().suppressed = true;
        rig.tick (60);
        EXPECT_EQ (rig.editor->whatsNewShownForTests, 0);
        EXPECT_EQ (rig.settings.lastSeenWhatsNewVersion, quillotone::programVersion);
    }
    quillotone::WhatsNewStore::instance().suppressed = suppressedBefore;
}

TEST (EditorLoop, UpdateBannerShowsWhenANoticeIsPending)
{
    LoopRig rig;
    const int rollTop = rig.editor->getPianoRoll().getY();
    rig.tick();
    EXPECT_FALSE (rig.editor->getUpdateBanner().isVisible());
    // A static call that isn't tied to an editor, so it has to be undone below or later tests
    // would start with a notice pending.
    quillotone::UpdateBanner::setNoticePending (true, "1.2.0");
    rig.tick();
    EXPECT_TRUE (rig.editor->getUpdateBanner().isVisible());
    // The header is 48 px high at 100 %, so the roll's top divided by 48 is the interface scale. A
    // top of 48 gives scale 1 and a banner of 26 px.
    const int bannerH = quillotone::UpdateBanner::heightFor ((float)rollTop / 48.0f); // 26 at 100 %
    EXPECT_GE (bannerH, 26);
    EXPECT_EQ (rig.editor->getUpdateBanner().getBounds(), juce::Rectangle<int> (0, rollTop, 1400, bannerH));
    // The banner takes the place where the roll began, and the roll moves down by exactly the
    // banner's height instead of being covered.
    EXPECT_EQ (rig.editor->getPianoRoll().getY(), rollTop + bannerH);
    quillotone::UpdateBanner::setNoticePending (false);
    rig.tick();
    EXPECT_TRUE (rig.editor->getUpdateBanner().isVisible()); // the loop never hides it
}

TEST (EditorLoop, SavedMidiInputNamesAreEnabledExactly)
{
    auto& settings = AppSettings::instance();
    const bool chosenBefore = settings.midiInputsChosen;
    {
        // A saved list: exactly those names, case-sensitive, no toast.
        settings.midiInputsChosen = true;
        QuillotoneAudioProcessor processor;
        // "Gone" is saved but not among the available ports; it is passed over without a message.
        processor.getMidiInputPorts().setMidiInputDevices ({"Keys", "Gone"});
        auto inputs = std::make_shared<FakeInputs>();
        inputs->names = {"Keys", "keys", "Pads"};
        QuillotoneAudioProcessorEditor editor (processor);
        editor.midiInputsForTests = inputs;
        editor.runLoopTickForTests();
        EXPECT_EQ (inputs->enabled, juce::StringArray ("Keys"));
        EXPECT_TRUE (editor.getLastToastTitle().isEmpty());
    }
    {
        // First run with every port held elsewhere: the warning, and the choice is still saved.
        settings.midiInputsChosen = false;
        QuillotoneAudioProcessor processor;
        processor.getMidiInputPorts().setMidiInputDevices ({});
        auto inputs = std::make_shared<FakeInputs>();
        inputs->names = {"Keys", "Pads"};
        // Refuses every port that exists, as if another program held them all.
        inputs->refused = inputs->names;
        QuillotoneAudioProcessorEditor editor (processor);
        editor.midiInputsForTests = inputs;
        editor.runLoopTickForTests();
        EXPECT_EQ (editor.getLastToastTitle(), "MIDI ports are in use by another program");
        EXPECT_TRUE (settings.midiInputsChosen);
        // A second settings object loads the stored values itself, which shows that the tick wrote
        // the choice out and didn't only change the shared object in memory.
        AppSettings reread;
        reread.load();
        EXPECT_TRUE (reread.midiInputsChosen);
    }
    settings.midiInputsChosen = chosenBefore;
}

TEST (EditorLoop, CcLearnTakesTheNextController)
{
    LoopRig rig;
    auto& notes = rig.processor.getLiveSequence();
    // The lane starts on controller 1. The returned id, not a position or a controller number, is
    // what the learning state and the lookup below use.
    const int lane = notes.addCCLane (1, "Mod Wheel", 0);
    rig.processor.prepareToPlay (48000.0, 256);
    rig.editor->beginCcLearn (lane);
    // Ticks without any MIDI must leave the lane waiting; learning has no end of its own within
    // these three ticks.
    rig.tick (3);
    EXPECT_EQ (rig.editor->getPianoRoll().getNotePass().expression.ccLearnLaneId, lane); // nothing learned yet

    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 74, 90), 10);
    // The controller goes in through the audio block, as it would from a host, and the tick after
    // it binds the lane.
    rig.processor.processBlock (audio, midi);
    rig.tick();
    // -1 means that no lane is learning.
    EXPECT_EQ (rig.editor->getPianoRoll().getNotePass().expression.ccLearnLaneId, -1);
    const auto learned = notes.findCCLane (lane);
    ASSERT_TRUE (learned.has_value());
    EXPECT_EQ (learned->ccNumber, 74);
    EXPECT_EQ (learned->channel, 5);
    // The lane takes the controller's name as well; otherwise it would still say "Mod Wheel" while
    // following controller 74.
    EXPECT_EQ (juce::String (learned->name), juce::String ("Brightness")); // the name MIDI gives controller 74
    rig.processor.releaseResources();
}

// Learning through the audio block: what arrives between two ticks binds the learning lane (the
// last message when several came), bend and pressure with their own codes; a cancelled learn
// leaves the lane's controller as it was.
TEST (EditorLoop, CcLearnBindsTheLastMessageOfAnyLearnableKind)
{
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> messages;
        bool cancel;
        // Controllers use their own number. Pitch bend is stored as -1 and channel pressure as -2,
        // values no controller can have.
        int code, channel;
        const char* laneName; // the controller's name, or the lane's own when cancelled
    };
    // Where two controllers arrive, 71 on channel 7 wins over 10 on channel 2 because it comes
    // later in the block. The cancelled case expects the lane's first values, controller 1 on
    // channel 1.
    const Case cases[] = {
        { "controller", { juce::MidiMessage::controllerEvent (3, 74, 90) }, false, 74, 3, "Brightness" },
        { "two controllers", { juce::MidiMessage::controllerEvent (2, 10, 1), juce::MidiMessage::controllerEvent (7, 71, 2) }, false, 71, 7, "Resonance" },
        { "pressure", { juce::MidiMessage::channelPressureChange (4, 60) }, false, -2, 4, "CC-2" },
        { "bend", { juce::MidiMessage::pitchWheel (16, 9000) }, false, -1, 16, "CC-1" },
        { "cancelled", { juce::MidiMessage::controllerEvent (3, 74, 90) }, true, 1, 1, "Mod Wheel" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case, so that neither the lane nor a message left from the case
        // before can reach this one.
        LoopRig rig;
        auto& notes = rig.processor.getLiveSequence();
        const int lane = notes.addCCLane (1, "Mod Wheel", 0);
        rig.processor.prepareToPlay (48000.0, 256);
        auto& roll = rig.editor->getPianoRoll();
        quillotone::beginCcLearn (roll, lane);
        if (c.cancel)
            quillotone::cancelCcLearn (roll);
        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer midi;
        int at = 10;
        // The position is raised before it is used: the first message sits at sample 30 and the
        // second at 50. Both are inside the 256-sample block, in the order of the list.
        for (const auto& m : c.messages)
            midi.addEvent (m, at += 20);
        rig.processor.processBlock (audio, midi);
        rig.tick();
        EXPECT_EQ (roll.getNotePass().expression.ccLearnLaneId, -1);
        const auto learned = notes.findCCLane (lane);
        ASSERT_TRUE (learned.has_value());
        EXPECT_EQ (learned->ccNumber, c.code);
        EXPECT_EQ (learned->channel, c.channel);
        // Bend and pressure have no controller name, so the lane is called "CC" followed by the
        // code, such as "CC-2".
        EXPECT_EQ (juce::String (learned->name), juce::String (c.laneName));
        rig.processor.releaseResources();
    }
}

TEST (EditorLoop, TheRollShowsTheProcessorsPlaybackModeAndOutputSwitch)
{
    LoopRig rig;
    auto& bar = rig.editor->getPianoRoll().getPanels().topBar;
    // Compares addresses: the bar has to point at the processor's own flag, since a copy would
    // change on screen without switching the output.
    ASSERT_EQ (bar.playbackEnabled, &rig.processor.getOutputEnabledFlag()) << "OFF reaches the processor";
    EXPECT_EQ (bar.playbackMode, 0);
    // A loaded sketch (or any other writer) sets the processor's mode: the next tick shows it.
    rig.processor.setPlaybackMode (1);
    rig.tick();
    EXPECT_EQ (bar.playbackMode, 1);
    // Switching back is tested too, so a bar that only ever moved to mode 1 would fail.
    rig.processor.setPlaybackMode (0);
    rig.tick();
    EXPECT_EQ (bar.playbackMode, 0);
}

TEST (EditorLoop, ScopeGuardsMeasureTheTick)
{
    LoopRig rig;
    // Both values are cleared because the rig's first tick may have left its own measurement in
    // them.
    rig.processor.tickDurationPeak.store (0.0f);
    rig.processor.tickDurationMax.store (0.0f);
    rig.tick();
    EXPECT_GT (rig.processor.tickDurationPeak.load(), 0.0f);
    EXPECT_EQ (rig.processor.tickDurationMax.load(), 0.0f); // only while the timing overlay is on
    // The peak decays by 0.995 a tick toward the tick's own time.
    rig.processor.tickDurationPeak.store (1000.0f);
    rig.tick();
    EXPECT_NEAR (rig.processor.tickDurationPeak.load(), 995.0f, 0.01f);
}

TEST (EditorLoop, ShrinksAPluginWindowLargerThanItsDisplayOnce)
{
    // Declared before the rig, so it is in place when the editor is made and outlives it.
    FakeWindowing windowing;
    windowing.setUserArea (1280, 720);
    windowing.screen = {0, 0, 800, 600};
    LoopRig rig;
    rig.editor->setSize (1400, 850);
    // 60 ticks of 33 ms are 1980 ms, which is less than the 2.5 s that must pass after a resize.
    rig.tick (60, 33); // under 2.5 s since the last resize: nothing
    EXPECT_EQ (rig.editor->getWidth(), 1400);
    // Moves the time without a tick, so the next tick is the first one after the waiting time.
    rig.clock += 2500;
    rig.tick (1, 10); // the first check too large counts as a miss
    EXPECT_EQ (rig.editor->getWidth(), 1400);
    rig.tick (1, 510); // two in a row: shrink to the usable size
    EXPECT_EQ (rig.editor->getBounds().getWidth(), 800);
    EXPECT_EQ (rig.editor->getHeight(), 600);
    // The log records both sizes of the one shrink; a second shrink would change this text.
    EXPECT_EQ (rig.editor->getLoopState().fitLog, "fit 1400x850 -> view 800x600; ");
    // Once per editor.
    rig.editor->setSize (1400, 850);
    // Well past the waiting time, and the four ticks give more than the two misses that shrank the
    // window before. It keeps its size because the editor has used its one correction.
    rig.clock += 5000;
    rig.tick (4, 510);
    EXPECT_EQ (rig.editor->getWidth(), 1400);
}

TEST (EditorLoop, ThemeMenusAndSoundingKeys)
{
    LoopRig rig;
    // Pop-up menus take the theme's colours: the raised background on a dark theme, light grey on
    // a light one.
    auto& registry = ThemeRegistry::instance();
    const int before = registry.current;
    auto& lnf = rig.editor->getLookAndFeel();
    for (int index = 0; index < ThemeRegistry::numThemes; ++index)
    {
        // Changes only the registry; the menu colours are expected to follow at the next tick, so
        // the tick must come before the checks.
        registry.setCurrent (index);
        rig.tick();
        const bool dark = juce::Colour (PianoColors::background()).getBrightness() <= 0.5f;
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId).getARGB(),
                   dark ? PianoColors::backgroundRaised() : 0xFFF0F0F0u)
            << index;
        EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    }
    // The registry is shared by the process, so the theme found at the start is put back for later
    // tests.
    registry.setCurrent (before);

    // The key strip follows the keys the built-in synth sounds.
    rig.processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
    rig.processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 100, 0.8f), 0);
    // The two note-ons go in with the first block only, as the buffer is cleared after use. The
    // later blocks let the notes sound on without a note-off.
    for (int block = 0; block < 3; ++block)
    {
        audio.clear();
        rig.processor.processBlock (audio, midi);
        midi.clear();
    }
    rig.tick();
    const auto mask = rig.editor->getLoopState().activeNoteMask;
    // The first word holds keys 0 to 63 and the second 64 to 127, one bit for each key. Key 60 is
    // bit 60 of the first, key 100 is bit 36 of the second, and comparing whole words shows that
    // no other key is lit.
    EXPECT_EQ (mask.first, (std::uint64_t)1 << 60);
    EXPECT_EQ (mask.second, (std::uint64_t)1 << (100 - 64));
    rig.processor.releaseResources();
}

// The status bar sits in the strip's free area right of the EXPRESSION tab, clear of the tab, and
// goes while the expression panel is open.
TEST (EditorLoop, TheStatusBarSitsRightOfTheExpressionTabAndGoesWhileThePanelIsOpen)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& roll = editor.getPianoRoll();
    auto& bar = editor.headerButtons().status;
    // One frame: paint, then tick. The tab's rectangle is read from the roll's paint-side state,
    // so a tick that places something next to the tab needs a paint before it.
    const auto paint = [&]
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        editor.runLoopTickForTests();
        return image;
    };
    paint();
    paint();
    // The tab's rectangle is in the roll's coordinates; adding the roll's position turns it into
    // the editor's, in which the bar is compared.
    const auto tab = roll.getNotePass().expression.expressionTabRect.toNearestInt() + roll.getPosition();
    ASSERT_FALSE (tab.isEmpty());
    ASSERT_TRUE (bar.isVisible());
    EXPECT_GE (bar.getX(), tab.getRight()) << "the bar starts right of the tab";
    EXPECT_LE (bar.getBottom(), roll.getBottom() + 2);
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::PNGImageFormat png;
    // The picture is only there to be looked at. If the file can't be opened the test goes on
    // without it.
    juce::FileOutputStream out (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("status-bar.png"));
    if (out.openedOk())
        png.writeImageToStream (shot, out);

    roll.getState().expressionPanelOpen = true;
    for (int i = 0; i < 12; ++i) // the panel slides open over a few ticks
        paint();
    EXPECT_FALSE (bar.isVisible()) << "the open panel takes the strip";
    // Closing is tested as well, since the bar has to come back and again stand clear of the tab.
    roll.getState().expressionPanelOpen = false;
    for (int i = 0; i < 12; ++i)
        paint();
    EXPECT_TRUE (bar.isVisible());
    EXPECT_GE (bar.getX(), tab.getRight());
}

TEST (EditorLoop, TwoEditorsKeepTheirOwnHintCounters)
{
    // One editor's sounding voices neither reset nor hurry the other's run of quiet ticks.
    LoopRig a, b;
    int voicesA = 3, voicesB = 0;
    a.editor->soundingVoicesForTests = [&voicesA] { return voicesA; };
    b.editor->soundingVoicesForTests = [&voicesB] { return voicesB; };
    // Ticking the two in turn would expose a shared counter: B's silence would reset A's run, or
    // A's voices would push B's forward.
    for (int i = 0; i < 60; ++i)
    {
        a.tick();
        b.tick();
    }
    EXPECT_EQ (a.editor->toastsShownForTests, 0);
    voicesB = 3; // B starts its own run now
    // A now has 100 idle ticks and passes the limit of 90, while B has only the 40 since its
    // voices began.
    for (int i = 0; i < 40; ++i)
    {
        a.tick();
        b.tick();
    }
    EXPECT_EQ (a.editor->getLastToastTitle(), "Stuck notes detected") << "A: more than 90 quiet ticks of its own";
    EXPECT_EQ (b.editor->toastsShownForTests, 0) << "B: only 40 of its own";
    // Brings B to 100 idle ticks of its own. A isn't ticked here, so its count of toasts has to
    // stay at one.
    for (int i = 0; i < 60; ++i)
        b.tick();
    EXPECT_EQ (b.editor->getLastToastTitle(), "Stuck notes detected");
    EXPECT_EQ (a.editor->toastsShownForTests, 1) << "A's cooldown is A's";

    // The roll shows the same notice: posted at full opacity, fading with the editor's ticks.
    const auto& t = b.editor->getPianoRoll().getStatusToast();
    EXPECT_TRUE (t.visible);
    EXPECT_EQ (t.subtitle, "Press ESC to kill all notes");
}

// A host that bypasses the plug-in darkens the roll under the "disabled" card, which goes again
// once the host plays it; the editor's loop repaints the roll at each change.
TEST (EditorLoop, TheRollShowsTheDisabledCardWhileTheHostBypasses)
{
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& roll = editor.getPianoRoll();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Tells from the picture whether the card is shown: it counts the reddish pixels, as in the
    // card's title, inside the rectangle where the card belongs.
    const auto titlePixels = [&]
    {
        const auto image = roll.createComponentSnapshot (roll.getLocalBounds(), true, 1.0f);
        const auto area = quillotone::overlays::noteAreaOf (roll.getView());
        // The card's bounds are fractional; the smallest whole-pixel rectangle around them makes
        // sure that no edge pixel is missed.
        const auto card = quillotone::overlays::hostBypassCardBounds (area, quillotone::readRollSettings().uiScale).getSmallestIntegerContainer();
        int n = 0;
        for (int y = card.getY(); y < card.getBottom(); ++y)
            for (int x = card.getX(); x < card.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getRed() > 200 && c.getGreen() < 140 && c.getBlue() < 140 ? 1 : 0;
            }
        return n;
    };

    // A normal block first, as the starting point: without a bypass there must be no card and not
    // a single matching pixel.
    processor.processBlock (buffer, midi);
    editor.runLoopTickForTests();
    EXPECT_FALSE (roll.isHostBypassed());
    EXPECT_EQ (titlePixels(), 0);

    // JUCE hosts call this in place of processBlock while the plug-in is bypassed, so the bypass
    // is known from which of the two was called last.
    processor.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (roll.isHostBypassed());
    // Taking the change also clears it, so a caller repaints once for each change and not on every
    // tick. No tick has run since the bypassed block, so the change is still there to be taken.
    EXPECT_TRUE (roll.takeHostBypassChange());
    EXPECT_FALSE (roll.takeHostBypassChange()) << "once per change";
    // A lower bound and not an exact count, because the number of matching pixels depends on how
    // the text is drawn.
    EXPECT_GT (titlePixels(), 40);

    // One normal block is enough to end the bypass; the pixel count going back to 0 shows that the
    // card is really gone from the roll.
    processor.processBlock (buffer, midi);
    editor.runLoopTickForTests();
    EXPECT_FALSE (roll.isHostBypassed());
    EXPECT_EQ (titlePixels(), 0);
    processor.releaseResources();
}
