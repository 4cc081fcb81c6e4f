// The MIDI routing dialog on a real processor with fake ports: pages, the two loop guards, the port
// lists and the output settings it applies.
#include "editor/EditorRig.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "processor/midi/FakeMidiPorts.h"
#include "settings/AppSettings.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

namespace
{
    using edtest::EditorRig;

    // Puts fake MIDI inputs and outputs under the shared rig, which is built as a plug-in here.
    // The fakes stay reachable as members, so a test can add, remove or break a port while the
    // dialog is open.
    struct RoutingRig : EditorRig
    {
        midiiotest::FakeInputWorld inputs;
        midiiotest::FakeOutputWorld outputs;
        // The names the dialog lists. They are separate from inputs.ports, which is filled from
        // them once in the constructor, so a name added later is listed without a port entry
        // behind it.
        juce::StringArray inputNames {"Keys", "Pads", "Synth Port"};

        RoutingRig() : EditorRig (false)
        {
            // Indexing alone creates the default entry for a name; a test can then change it, as
            // with failOpen on "Pads".
            for (const auto& n : inputNames)
                inputs.ports[n];
            // The base class has already made the processor and the editor, so the fakes go in
            // now, before a test opens the dialog or a port.
            processor.getMidiInputPorts().setProvider (std::make_unique<midiiotest::FakeInputProvider> (inputs));
            processor.getMidiBridgeOut().setProvider (std::make_unique<midiiotest::FakeOutputProvider> (outputs));
            // The names are read at each call, so a change to inputNames shows at the next
            // refreshRoutingPorts().
            editor->listMidiInputs = [this] { return inputNames; };
            editor->listMidiOutputs = [this]
            {
                // The list is built afresh each time, so a name pushed onto outputs.names later is
                // offered as well.
                juce::StringArray names;
                for (const auto& n : outputs.names)
                    names.add (n);
                return names;
            };
        }
        // The members of this struct are destroyed before the processor in the base, so the
        // providers are taken out here, while the worlds they were made with still exist.
        ~RoutingRig()
        {
            processor.getMidiBridgeOut().setProvider (nullptr);
            processor.getMidiInputPorts().setProvider (nullptr);
        }
        // Needs an open dialog: getRoutingDialog() is null until one is opened and again once it
        // has closed. Tests therefore assert on the pointer first or open the dialog themselves.
        RoutingDialog& dialog() { return *editor->getRoutingDialog(); }
    };
} // namespace

TEST (EditorRouting, PageChoice)
{
    // A request of -1 means the last page shown, and the result is held to 0..2. So 5 gives 2, -1
    // after 7 also gives 2, and -1 with no last page (-1 again) gives 0.
    struct Row
    {
        int requested, last, page;
    };
    for (const auto& r : {Row {0, -1, 0}, Row {1, 2, 1}, Row {5, -1, 2}, Row {-1, -1, 0}, Row {-1, 1, 1}, Row {-1, 7, 2}})
        EXPECT_EQ (QuillotoneAudioProcessorEditor::chooseRoutingPage (r.requested, r.last), r.page)
            << r.requested << " after " << r.last;
}

TEST (EditorRouting, PillOpensPageZeroOverTheWholeEditor)
{
    RoutingRig rig;
    auto& pill = rig.e().headerButtons().pill;
    // A single press inside the pill, with no drag and no release, is enough to open the dialog.
    pill.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {4.0f, 4.0f}, {}, 0.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &pill, &pill, juce::Time::getCurrentTime(), {4.0f, 4.0f},
                                      juce::Time::getCurrentTime(), 1, false));
    ASSERT_NE (rig.e().getRoutingDialog(), nullptr);
    EXPECT_EQ (rig.dialog().getPage(), 0);
    EXPECT_EQ (rig.dialog().getBounds(), rig.e().getLocalBounds());
    EXPECT_EQ (rig.dialog().inputNames, rig.inputNames);
    // A later opening with -1 shows the page last shown.
    rig.dialog().setPage (1);
    // Raised by hand with the page just set, so the editor has been told of page 1 before -1 asks
    // for the last one.
    rig.dialog().onPageChanged (1);
    rig.e().openRoutingDialog (-1);
    EXPECT_EQ (rig.dialog().getPage(), 1);
    // The picture is for looking at; no check depends on it.
    auto shot = rig.e().createComponentSnapshot (rig.e().getLocalBounds());
    const auto png = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("routing-ports.png");
    juce::FileOutputStream out (png);
    // A JUCE file stream opens an existing file at its end, so without the rewind and the
    // truncation a second run would append its picture to the first.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (shot, out);
}

// The steps share one rig and build on each other: the output opened first is what the first
// refusal runs into, and it must still be open after the second.
TEST (EditorRouting, LoopGuards)
{
    RoutingRig rig;
    rig.e().openRoutingDialog (1);
    auto& d = rig.dialog();

    // Output first, then the same port as an input: refused.
    d.onMidiOutputChosen ("Synth Port");
    EXPECT_EQ (rig.processor.getMidiBridgeOut().getOutputName(), "Synth Port");
    EXPECT_EQ (d.selectedOutput, "Synth Port");
    EXPECT_EQ (rig.e().getToast().getTitle(), "MIDI out: Synth Port");
    d.onMidiInputToggled ("Synth Port", true);
    EXPECT_EQ (rig.e().getToast().getTitle(), "That port is our MIDI OUTPUT");
    // A refusal has to leave both sides alone: the processor's chosen inputs and the ticks the
    // dialog shows.
    EXPECT_FALSE (rig.processor.getChosenMidiInputs().contains ("Synth Port"));
    EXPECT_FALSE (d.enabledInputs.contains ("Synth Port"));

    // An input, then that input as the output: refused, the old output stays open.
    d.onMidiInputToggled ("Keys", true);
    EXPECT_TRUE (rig.processor.getChosenMidiInputs().contains ("Keys"));
    EXPECT_TRUE (d.enabledInputs.contains ("Keys"));
    EXPECT_TRUE (AppSettings::instance().midiInputsChosen);
    // "Keys" has to exist as an output too, so that the refusal comes from the loop guard and not
    // from a missing port.
    rig.outputs.names.push_back ("Keys");
    d.onMidiOutputChosen ("Keys");
    EXPECT_EQ (rig.e().getToast().getTitle(), "That port is already a MIDI INPUT");
    EXPECT_EQ (rig.processor.getMidiBridgeOut().getOutputName(), "Synth Port");

    // No output: the port closes and nothing is said.
    const int toasts = rig.e().toastsShownForTests;
    d.onMidiOutputChosen ({});
    EXPECT_TRUE (rig.processor.getMidiBridgeOut().getOutputName().isEmpty());
    // The count is compared because an unchanged title would not rule out a second toast with the
    // same text.
    EXPECT_EQ (rig.e().toastsShownForTests, toasts);

    // A port that will not open is listed as failed.
    rig.inputs.ports["Pads"].failOpen = true;
    d.onMidiInputToggled ("Pads", true);
    EXPECT_TRUE (d.failedInputs.contains ("Pads"));
    EXPECT_EQ (rig.e().getToast().getTitle(), "Could not open Pads");
}

// Sixteen ports fill the indices 0 to 15, so the one added later gets index 16 and is the first
// beyond the tracked number.
TEST (EditorRouting, NewPortsAreMarkedAndOnlySixteenTracked)
{
    RoutingRig rig;
    rig.inputNames.clear();
    for (int i = 0; i < 16; ++i)
        rig.inputNames.add ("Port " + juce::String (i));
    rig.e().openRoutingDialog (1);
    auto& d = rig.dialog();
    EXPECT_EQ (d.newPortIndex, -1) << "the first list marks nothing";
    rig.inputNames.add ("Port 16");
    rig.e().refreshRoutingPorts();
    EXPECT_EQ (d.newPortIndex, 16);
    EXPECT_EQ (d.firstVisibleInput, 13) << "scrolled so the new port shows (three rows above it)";
    // The idle list has an entry for every listed port, 17 here, but the last has no activity
    // behind it: its idle time is -1 and both its activity times are 0.
    EXPECT_EQ (d.channelIdleMs.size(), 17u);
    EXPECT_EQ (d.channelIdleMs[16], -1);
    EXPECT_EQ (rig.processor.getMidiInputPorts().getActivityTimes ("Port 16"), (std::pair<std::uint32_t, std::uint32_t> {0, 0}));
    // An unplugged port marks nothing new.
    rig.inputNames.remove (3);
    rig.e().refreshRoutingPorts();
    EXPECT_EQ (d.newPortIndex, 16);
}

TEST (EditorRouting, ApplyAndNoteExpressions)
{
    RoutingRig rig;
    auto& sketch = rig.processor.getSketchSettings();
    // Set before the dialog opens, and different from the 0 applied below, so that the first apply
    // is a real change of mode.
    sketch.midiOutputMode = 1;
    rig.e().openRoutingDialog (0);
    auto& d = rig.dialog();
    d.values.midiOutputMode = 0;
    d.values.multiChannelOut = false;
    d.values.mpePitchBendRange = 24;
    d.onOutputSettingsApplied();
    EXPECT_EQ (sketch.midiOutputMode, 0);
    EXPECT_EQ (rig.processor.getMidiOutputMode(), 0);
    // Taking the request also clears it. Without that, the check after the second apply would
    // still see the first one pending.
    EXPECT_TRUE (rig.processor.takeOutputReconfigure());
    // The label is made from the applied values: mode 0 with a pitch bend range of 24 reads
    // "24st".
    EXPECT_EQ (rig.e().headerButtons().pill.getLabel(), "MPE: 24st");

    // The same mode again raises nothing.
    d.onOutputSettingsApplied();
    EXPECT_FALSE (rig.processor.isOutputReconfigurePending());

    // The switch only has something to turn off, and later to give back, if Internal Audio is on
    // at this point.
    ASSERT_TRUE (rig.processor.isInternalAudioEnabled());
    d.onClapNoteExpressionsChanged (true);
    EXPECT_FALSE (rig.processor.isInternalAudioEnabled());
    EXPECT_EQ (rig.e().getToast().getTitle(), "Quillotone's own synth is off");
    d.onClapNoteExpressionsChanged (false);
    EXPECT_TRUE (rig.processor.isInternalAudioEnabled());
    EXPECT_EQ (rig.e().getToast().getTitle(), "Quillotone's own synth is back on");
    // The settings are one instance shared by the whole test program, so the switch is put back
    // for the tests that follow.
    AppSettings::instance().clapNoteExpressions = false;

    // Closing deletes the dialog after its callback.
    d.onClosed();
    // The reference d is dangling from here on, so the result is read through the editor.
    EXPECT_EQ (rig.e().getRoutingDialog(), nullptr);
}

// The Preferences row goes through the same switch: it tells where Internal Audio is switched from
// the roll, and only when the switch changed Internal Audio (here switched off by hand before).
TEST (EditorRouting, ThePreferencesPerNoteSwitchToastsOnlyWhenInternalAudioChanged)
{
    // The plain rig is enough, since this path goes through the roll's callback and needs neither
    // the dialog nor any port.
    EditorRig rig;
    auto& roll = rig.e().getPianoRoll();
    ASSERT_TRUE (roll.onNoteExpressions != nullptr);
    auto& sketch = rig.processor.getSketchSettings();
    // Changing the sketch field is not enough by itself; applySketchSettings() carries it into the
    // processor.
    sketch.internalAudioEnabled = false;
    rig.processor.applySketchSettings();
    roll.onNoteExpressions (true);
    EXPECT_TRUE (AppSettings::instance().clapNoteExpressions);
    // An empty title means no toast has been shown by this editor yet, which works as a check only
    // because the rig is new.
    EXPECT_EQ (rig.e().getToast().getTitle(), "") << "Internal Audio was already off";
    roll.onNoteExpressions (false);
    EXPECT_FALSE (rig.processor.isInternalAudioEnabled()) << "what this switch did not turn off stays off";
    EXPECT_EQ (rig.e().getToast().getTitle(), "");

    // Now the switch finds Internal Audio on, so it turns it off itself and may turn it on again
    // afterwards.
    sketch.internalAudioEnabled = true;
    rig.processor.applySketchSettings();
    roll.onNoteExpressions (true);
    EXPECT_FALSE (rig.processor.isInternalAudioEnabled());
    EXPECT_EQ (rig.e().getToast().getTitle(), "Quillotone's own synth is off");
    EXPECT_EQ (rig.e().getToast().getSubtitle(), "The Bitwig device after it plays your notes. Internal Audio: MIDI Settings > MIDI OUT.");
    roll.onNoteExpressions (false);
    EXPECT_TRUE (rig.processor.isInternalAudioEnabled());
    EXPECT_EQ (rig.e().getToast().getTitle(), "Quillotone's own synth is back on");
    EXPECT_EQ (rig.e().getToast().getSubtitle(), "Internal Audio is on again.");
    AppSettings::instance().clapNoteExpressions = false;
    AppSettings::instance().save();
}

// The guard is driven directly with made-up times, so the result does not depend on a clock.
TEST (EditorRouting, EchoGuardTakesOneEchoPerSentMessage)
{
    quillotone::MidiEchoGuard guard;
    const std::uint8_t on[] = {0x90, 60, 100}, other[] = {0x90, 61, 100};
    guard.noteSent (on, 3, 1000);
    EXPECT_FALSE (guard.isEcho ("Synth Port", on, 3, 1010)) << "no output named yet: nothing was ours";
    guard.setOutputName ("Synth Port");
    guard.noteSent (on, 3, 1000);
    struct Row
    {
        const char* port;
        const std::uint8_t* bytes;
        std::uint32_t at;
        bool echo;
    };
    // The order of the rows matters. The message was sent at 1000. Another port, other bytes and a
    // time 300 later do not match and must not use up the record; 100 later on the right port
    // matches and takes it, so the same bytes at 1110 pass as a new note.
    for (const auto& r : {Row {"Keys", on, 1010, false}, Row {"Synth Port", other, 1010, false}, Row {"Synth Port", on, 1300, false},
                          Row {"Synth Port", on, 1100, true}, Row {"Synth Port", on, 1110, false}})
        EXPECT_EQ (guard.isEcho (r.port, r.bytes, 3, r.at), r.echo) << r.port << " at " << r.at;
    EXPECT_EQ (guard.getBlockedCount(), 1u);
}

TEST (EditorRouting, OurOwnMidiComingBackIsDroppedAndWarned)
{
    RoutingRig rig;
    rig.e().openRoutingDialog (1);
    ASSERT_TRUE (rig.processor.setMidiOutputDevice ("Synth Port"));
    juce::MidiBuffer block;
    const auto note = juce::MidiMessage::noteOn (1, 64, (juce::uint8)90);
    block.addEvent (note, 0);
    rig.processor.getMidiBridgeOut().enqueue (block, {});
    // The echo can only be recognised once the note has gone out, so the test waits for the fake
    // output to report it.
    ASSERT_TRUE (rig.outputs.waitForSent (1));
    EXPECT_FALSE (rig.dialog().echoWarning);
    // The same note arrives on an input of that name: dropped, counted, and the dialog warns.
    rig.processor.getMidiInputPorts().pushWithPreciseValue ("Synth Port", note, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (rig.processor.getBlockedEchoCount(), 1u);
    // The dialog learns of the blocked echo during this refresh, not at the moment the note is
    // dropped.
    rig.e().refreshRoutingPorts();
    EXPECT_TRUE (rig.dialog().echoWarning);
    // A different note on that port is let in.
    rig.processor.getMidiInputPorts().pushWithPreciseValue ("Synth Port", juce::MidiMessage::noteOn (1, 65, (juce::uint8)90),
                                                            std::numeric_limits<float>::quiet_NaN());
    // Key 65 was never sent, so it does not match the record for key 64 and the count stays at 1.
    EXPECT_EQ (rig.processor.getBlockedEchoCount(), 1u);
}

TEST (EditorRouting, EachCallerOpensItsPage)
{
    RoutingRig rig;
    auto& e = rig.e();
    // The gear's item with nothing shown before starts on the first page.
    e.settingsMenuResult (6);
    ASSERT_NE (e.getRoutingDialog(), nullptr);
    EXPECT_EQ (rig.dialog().getPage(), 0);

    struct Row
    {
        const char* caller;
        std::function<void()> open;
        int page;
    };
    // The order matters, because the gear asks for the last page shown: it gets 1 after the roll
    // and 2 after the mapping strip. The pill comes last, with page 2 showing, to prove that it
    // goes to page 0 regardless.
    const Row rows[] = {
        {"roll", [&] { e.getPianoRoll().onOpenRouting(); }, 1},
        {"gear after the roll", [&] { e.settingsMenuResult (6); }, 1},
        {"built-in synth panel", [&] { e.getBuiltInSynthPanel().onRouting(); }, 2},
        {"roll again", [&] { e.getPianoRoll().onOpenRouting(); }, 1},
        {"mapping strip", [&] { e.getParamStrip().onRouting(); }, 2},
        {"gear after the synth panel", [&] { e.settingsMenuResult (6); }, 2},
        {"pill", [&] { rig.e().headerButtons().pill.onClick(); }, 0},
    };
    // The dialog is not closed between rows, so each one after the first step also covers opening
    // while a dialog is already there.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.caller);
        r.open();
        ASSERT_NE (e.getRoutingDialog(), nullptr);
        EXPECT_EQ (rig.dialog().getPage(), r.page);
        EXPECT_EQ (rig.dialog().getBounds(), e.getLocalBounds()) << "it covers the editor";
    }
}

// The roll's recording settings panel ("Recording Settings..." in the gear menu) leads into the
// dialog on its ports page through its "MIDI Settings" button.
TEST (EditorRouting, RecordingPanelButtonOpensThePortsPage)
{
    RoutingRig rig;
    auto& e = rig.e();
    auto& roll = e.getPianoRoll();
    e.settingsMenuResult (4);
    ASSERT_TRUE (roll.getPanels().midiSettingsOpen);
    roll.createComponentSnapshot (roll.getLocalBounds()); // the paint records the panel's controls

    // Stays empty if no zone matches, which the assertion after the loop catches before a click
    // lands in the wrong place.
    juce::Rectangle<float> button;
    for (const auto& z : roll.getHitZones().all())
        if (z.region == quillotone::HitRegion::panel && z.index == quillotone::midirecord::panelIndex
            && z.sub == quillotone::midirecord::midiSettingsButton)
            button = z.rect;
    ASSERT_FALSE (button.isEmpty());
    // Rules out a dialog left from an earlier step, so the one found after the click must come
    // from the button.
    ASSERT_EQ (e.getRoutingDialog(), nullptr);

    const auto p = button.getCentre();
    const auto now = juce::Time::getCurrentTime();
    roll.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                      juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                                      now, p, now, 1, false));
    // The press closes the panel as well as opening the dialog, so the two are not shown together.
    EXPECT_FALSE (roll.getPanels().midiSettingsOpen);
    ASSERT_NE (e.getRoutingDialog(), nullptr);
    EXPECT_EQ (rig.dialog().getPage(), 1);
}

// A paint that finds the content taller posts one whole repaint; the same height posts none, and
// a posted repaint that finds the dialog gone does nothing.
TEST (EditorRouting, TallerContentPostsOneRepaint)
{
    // Two counters are followed: repaintsPosted rises during a paint, repaintsDelivered only when
    // the posted call runs on the message loop.
    RoutingRig rig;
    rig.e().openRoutingDialog (1);
    auto& dialog = rig.dialog();
    // Paints straight into an image, so the test decides exactly how many paints happen and when.
    auto paintOnce = [&dialog] {
        juce::Image shot (juce::Image::ARGB, dialog.getWidth(), dialog.getHeight(), true);
        juce::Graphics g (shot);
        dialog.paintEntireComponent (g, false);
    };
    // The first paint finds content where there was none.
    const int first = dialog.repaintsPosted;
    paintOnce();
    EXPECT_EQ (dialog.repaintsPosted, first + 1);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    const int posted = dialog.repaintsPosted, delivered = dialog.repaintsDelivered;
    // Only a lower bound, since a repaint posted before the count began may be delivered in the
    // same turn.
    EXPECT_GE (delivered, 1);
    paintOnce();
    paintOnce();
    EXPECT_EQ (dialog.repaintsPosted, posted) << "the same height asks for nothing";

    // The output page holds more rows than the ports page: one repaint, delivered once.
    const float before = dialog.getContentHeight();
    dialog.setPage (0);
    paintOnce();
    // Makes sure the output page really is the taller one; otherwise the repaint counted next
    // would prove nothing.
    ASSERT_GT (dialog.getContentHeight(), before + 1.0f);
    EXPECT_EQ (dialog.repaintsPosted, posted + 1);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (dialog.repaintsDelivered, delivered + 1);
    // Back to the shorter page asks for nothing.
    dialog.setPage (1);
    paintOnce();
    // Only growth posts a repaint, so the total is still the one added by the output page.
    EXPECT_EQ (dialog.repaintsPosted, posted + 1);

    // A dialog of its own, painted and deleted before its posted repaint runs.
    {
        // Stands alone without an editor, so its lifetime ends with this block while its repaint
        // is still waiting.
        auto own = std::make_unique<RoutingDialog>();
        own->setSize (700, 560);
        juce::Image shot (juce::Image::ARGB, 700, 560, true);
        juce::Graphics g (shot);
        own->paintEntireComponent (g, false);
        EXPECT_EQ (own->repaintsPosted, 1);
    }
    // The waiting repaint runs here, after its dialog has been destroyed. No counter is left to
    // read, so getting through this call is the check.
    ASSERT_TRUE (testenv::runPostedCalls (2));
}
