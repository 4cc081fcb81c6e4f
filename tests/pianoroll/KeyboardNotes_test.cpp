// The computer keyboard as a MIDI keyboard, the arrow-key audition, Space with its count-in and
// host hand-off, Hold to Erase from the key side, focus loss and the Detuned Unison preview, on the
// one roll rig with a real processor whose blocks show what reached the audio thread.

#include "RollRig.h"

#include "model/UnisonNotes.h"
#include "pianoroll/dialogs/KeyboardMidiDialog.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "pianoroll/keys/RollFocus.h"
#include "pianoroll/keys/SpaceTransport.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "support/ProcessorRig.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;
using rollrig::RollRig;
using MK = juce::ModifierKeys;

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // The character is passed both as key code and as typed text, so code that looks at either one
    // sees the same key.
    juce::KeyPress charKey (juce::juce_wchar c, int mods = 0) { return juce::KeyPress ((int) c, MK (mods), c); }

    // The roll around a prepared processor whose interface MIDI stays visible in each block.
    struct KeyboardRoll : testenv::ProcessorBlockTest
    {
        // Held by pointer so that the roll can be destroyed before the processor it was given, or
        // in the middle of a test.
        std::unique_ptr<RollRig> rig;
        std::set<int> down; // keys the fake key state holds
        // Delayed calls are kept here with their delay in milliseconds and run only when a test
        // calls them, so no test using this hook waits for real time.
        std::vector<std::pair<int, std::function<void()>>> timers;
        // The beat passed with each transport call. The hook only records, so Space does not start
        // or stop the processor in these tests; a test that needs it playing or stopped does that
        // itself.
        std::vector<double> transportCalls;
        int forwards = 0;

        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            processor.setInterfaceMidiRouting (2);
            auto& a = AppSettings::instance();
            // The settings outlive the test, so the values some tests change are taken before
            // anything is overwritten.
            saved = { a.followOffset, a.recordCountIn, a.quickDetuneVoices, a.quickDetuneSpread, a.keyboardLayout };
            a.keyboardLayout = 0; // QWERTY, whatever an earlier test chose
            ToolCatalog::instance().resetToDefaults();
            rig = std::make_unique<RollRig> (1000, 600, &processor);
            auto& k = keys();
            k.keyboardMidiOn = true;
            // The roll asks this function whether a key is still down, which puts the test in
            // place of the real keyboard.
            k.isKeyDown = [this] (int code) { return down.count (code) > 0; };
            k.callAfter = [this] (int ms, std::function<void()> f) { timers.emplace_back (ms, std::move (f)); };
            k.transport = [this] (double beat) { transportCalls.push_back (beat); };
            rig->roll->getHooks().postSpaceToHostWindow = [this] { ++forwards; };
        }
        struct Saved
        {
            double followOffset;
            bool recordCountIn;
            int quickDetuneVoices;
            double quickDetuneSpread;
            int keyboardLayout;
        } saved {};

        void TearDown() override
        {
            auto& a = AppSettings::instance();
            a.followOffset = saved.followOffset;
            a.recordCountIn = saved.recordCountIn;
            a.quickDetuneVoices = saved.quickDetuneVoices;
            a.quickDetuneSpread = saved.quickDetuneSpread;
            a.keyboardLayout = saved.keyboardLayout;
            // The roll goes before the base class takes down the processor whose address it holds.
            // After a test that has already dropped the roll this does nothing.
            rig.reset();
            ProcessorBlockTest::TearDown();
        }

        RollKeys& keys() { return rig->roll->getKeys(); }
        // The context is taken by non-const reference, so a caller has to keep it in a named
        // variable and can't pass the result of context() directly.
        KeyTarget target (RollContext& ctx) { return { ctx, rig->roll->getMouse(), keys() }; }

        bool press (juce::juce_wchar c)
        {
            // The key is marked down before the event is sent, so a key-state check made while
            // handling it finds the key held.
            down.insert ((int) c);
            return rig->key (charKey (c));
        }
        void release (juce::juce_wchar c)
        {
            // Lifting a key takes two steps: the fake state forgets it, then the roll is told that
            // something changed and finds out which held keys are no longer down. Without the
            // second step the note would go on sounding.
            down.erase ((int) c);
            rig->roll->keyStateChanged (false);
        }

        // One audio block; the interface MIDI it took, as raw messages.
        std::vector<Bytes> block()
        {
            // Both buffers are reused, so they are emptied first and nothing of the last block is
            // taken for new input. While the transport plays, each call also moves the position on
            // by one block.
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            std::vector<Bytes> out;
            for (const auto meta : processor.getBlockInterfaceMidi())
                out.emplace_back (meta.data, meta.data + meta.numBytes);
            return out;
        }

        // Room left in the live-input ring (filled and so emptied by the next block).
        int liveRoom()
        {
            // Pushes controller messages until the ring refuses one and returns how many fitted.
            // The ring is full afterwards, so a test has to run a block before it sends a key
            // through it.
            int room = 0;
            while (processor.pushLiveInputMidi (juce::MidiMessage::controllerEvent (1, 1, 0)))
                ++room;
            return room;
        }

        void setPlaybackMode (int mode)
        {
            processor.getSketchSettings().playbackMode = mode;
            // Changing the setting alone is not enough here; it is applied before the next key or
            // block relies on it.
            processor.applySketchSettings();
        }
    };

    // The low four bits of the status byte hold the channel less one: on (2, 36, 100) is 0x91, 36,
    // 100.
    Bytes on (int ch, int note, int vel) { return { (juce::uint8) (0x90 | (ch - 1)), (juce::uint8) note, (juce::uint8) vel }; }
    Bytes off (int ch, int note) { return { (juce::uint8) (0x80 | (ch - 1)), (juce::uint8) note, 0 }; }
    // A pitch bend sends its low seven bits first, so 0x00, 0x40 is 64 x 128 = 8192, the middle of
    // the 14-bit range.
    Bytes centre (int ch) { return { (juce::uint8) (0xE0 | (ch - 1)), 0x00, 0x40 }; }
} // namespace

TEST (KeyboardNoteMap, RowsOfEachLayout)
{
    struct Row
    {
        int layout;
        juce::juce_wchar key;
        int offset; // -1: no note
    };
    // Offsets count semitones from the lowest key of the layout. AZERTY's upper row takes the
    // digit and also the character the same key types without Shift, so '2' and 0xE9 both give 13.
    // In layout 2 the Y and Z keys change places: 'y' is 0 and 'z' is 21.
    const Row rows[] = {
        { 0, 'z', 0 }, { 0, 'Z', 0 }, { 0, 's', 1 }, { 0, '/', 16 }, { 0, 'q', 12 }, { 0, '2', 13 }, { 0, 'p', 28 },
        { 0, 'f', -1 }, { 0, 'a', -1 },
        { 1, 'w', 0 }, { 1, '!', 16 }, { 1, 'a', 12 }, { 1, 'z', 14 }, { 1, '2', 13 },
        { 1, 0xE9, 13 }, { 1, '"', 15 }, { 1, '(', 18 }, { 1, 0xE8, 22 }, { 1, 0xE7, 25 }, { 1, 0xE0, 27 },
        { 2, 'y', 0 }, { 2, 'z', 21 }, { 2, 'q', 12 },
    };
    // At octave 3 the base note is 3 x 12 = 36, so '/' with offset 16 gives 52. Upper and lower
    // case of a letter give the same note.
    for (const auto& r : rows)
        EXPECT_EQ (computerKeyToNote (r.layout, 3, (int) r.key), r.offset < 0 ? -1 : 36 + r.offset)
            << "layout " << r.layout << " key " << (int) r.key;
    EXPECT_EQ (computerKeyToNote (0, 8, 'z'), 96);
    EXPECT_EQ (computerKeyToNote (0, 8, 'p'), 124);
    EXPECT_EQ (computerKeyToNote (0, 9, 'p'), -1) << "9 x 12 + 28 is above 127";
    // Sweeps every code below 0x300 at octave 8. The offsets run from 0 to 28, so any note found
    // has to lie between 96 and 124.
    for (int layout = 0; layout < 3; ++layout)
        for (int code = 1; code < 0x300; ++code)
        {
            const int note = computerKeyToNote (layout, 8, code);
            EXPECT_TRUE (note == -1 || (note >= 96 && note <= 124)) << layout << " " << code;
        }
}

TEST_F (KeyboardRoll, KeysPlayOnTheirOwnChannelsAndOctaveStepsSilenceThem)
{
    EXPECT_TRUE (press ('z'));
    EXPECT_TRUE (press ('x'));
    EXPECT_TRUE (press ('c'));
    EXPECT_TRUE (press ('z')) << "a held key repeats nothing but is still swallowed";
    // Three new presses give six messages: each takes the next channel from 2 up and centres its
    // bend before the note starts. The second Z adds nothing.
    EXPECT_EQ (block(), (std::vector<Bytes> { centre (2), on (2, 36, 100), centre (3), on (3, 38, 100), centre (4), on (4, 40, 100) }));

    // Setting the octave directly leaves the held notes alone, so the checks that follow can tell
    // whether the key press itself silences them.
    keys().keyboard.octave = 8;
    {
        auto ctx = rig->roll->context();
        auto t = target (ctx);
        // Called directly, because a true result from the whole roll could also come from a
        // shortcut that took the key.
        EXPECT_TRUE (computerKeyDown (t, charKey ('+'))) << "taken, not passed to the shortcuts";
        EXPECT_TRUE (computerKeyDown (t, charKey ('=')));
    }
    EXPECT_EQ (keys().keyboard.held.size(), 3u) << "+ at octave 8 changes nothing";
    EXPECT_EQ (keys().keyboard.octave, 8);
    keys().keyboard.octave = 3;
    EXPECT_TRUE (rig->key (charKey ('-')));
    EXPECT_EQ (keys().keyboard.octave, 2);
    EXPECT_TRUE (keys().keyboard.held.empty());
    // The note-offs come in order of key code, c 99, x 120 and z 122, not in order of playing,
    // which is why channel 4 is first.
    EXPECT_EQ (block(), (std::vector<Bytes> { off (4, 40), off (3, 38), off (2, 36) })) << "no bend reset on an octave step";
    // The lower end follows the same rule as the upper: a step that can't change the octave must
    // not end the held note either.
    keys().keyboard.octave = 0;
    auto ctx = rig->roll->context();
    auto t = target (ctx);
    EXPECT_TRUE (press ('z'));
    block();
    EXPECT_TRUE (computerKeyDown (t, charKey ('-'))) << "taken, not passed to the shortcuts";
    EXPECT_EQ (keys().keyboard.octave, 0);
    EXPECT_EQ (keys().keyboard.held.size(), 1u) << "nothing silenced";
    EXPECT_TRUE (block().empty());
    // A true result alone does not say who took the key; the unchanged zoom shows that it went no
    // further than the keyboard.
    const float zoomBefore = rig->view().zoomX;
    EXPECT_TRUE (rig->key (charKey ('-')));
    EXPECT_EQ (rig->view().zoomX, zoomBefore) << "no zoom shortcut ran";
}

TEST_F (KeyboardRoll, ATriggerKeyKeepsItsRouteAfterTheModeChanges)
{
    setPlaybackMode (1);
    block();
    // The room in an empty ring is measured first as the base for the count below. The block that
    // follows has to clear it, or the key's own messages would find no space.
    const int emptyRoom = liveRoom();
    block(); // empties the ring again
    EXPECT_TRUE (press ('z'));
    // The mode changes while the key is down. The route is fixed at the press, so the note-off
    // follows its note-on into the live input even though the new mode would send it elsewhere.
    setPlaybackMode (0);
    release ('z');
    // Two messages use two places. A bend reset sent along with them would have left room for
    // three fewer.
    EXPECT_EQ (liveRoom(), emptyRoom - 2) << "note-on and note-off went to the live input, the bend reset was dropped";
    EXPECT_TRUE (block().empty()) << "nothing of the key reached the interface ring";
}

TEST_F (KeyboardRoll, AShortKeyWhileRecordingBecomesAThirtySecondNote)
{
    // Recording is armed before the transport starts, and the block after the start is what sets
    // the recorder going.
    processor.getTriggerBlock().record.armed = true;
    processor.setInternalPosition (4.0);
    processor.startInternalTransport();
    block();
    ASSERT_TRUE (processor.getTriggerBlock().recorder.isRecording());
    // Read after that block, which has already moved the position past 4.0; the note is expected
    // to start here.
    const double at = processor.getInternalPosition();
    EXPECT_TRUE (press ('q'));
    // Held for 0.01 beats, less than the shortest length kept, 1/32 = 0.03125, so the length is
    // raised to that.
    processor.setInternalPosition (at + 0.01);
    release ('q');
    ASSERT_EQ (processor.getQueuedKeyboardNoteCount(), 1);
    processor.stopInternalTransport();
    block();
    // The released key waits in a queue until the recording is committed, so the sequence is read
    // only after this call.
    processor.commitRecordedNotes();
    const auto notes = processor.getLiveSequence().getNotes();
    ASSERT_FALSE (notes.empty());
    const auto& n = notes.back();
    // Q is 12 semitones above the base note: 3 x 12 + 12 = 48.
    EXPECT_EQ (n.noteNumber, 48);
    EXPECT_NEAR (n.startBeat, at, 1e-9);
    EXPECT_DOUBLE_EQ (n.lengthBeats, 1.0 / 32.0);
}

// The channel each press takes runs 2..15 and round again, whatever releases, octave steps and a
// switch off and on come between.
TEST_F (KeyboardRoll, PressesRotateOverChannelsTwoToFifteenWhateverComesBetween)
{
    rig->roll->openKeyboardMidiDialog();
    auto* dialog = rig->roll->getKeyboardMidiDialog();
    ASSERT_NE (dialog, nullptr);
    // The channel of the one note-on a tap of the key sends.
    const auto tapChannel = [&] (juce::juce_wchar c)
    {
        // Press and release both fall into the one block read below, which leaves nothing over for
        // the next tap. The result is 0 if no note-on arrived.
        EXPECT_TRUE (press (c));
        release (c);
        for (const auto& b : block())
            if ((b[0] & 0xF0) == 0x90)
                return (b[0] & 0x0F) + 1;
        return 0;
    };
    const char* keysTapped = "zxcvbnmqwertyu";
    std::vector<int> channels;
    for (int i = 0; i < 5; ++i)
        channels.push_back (tapChannel ((juce::juce_wchar) keysTapped[i]));
    EXPECT_EQ (channels, (std::vector<int> { 2, 3, 4, 5, 6 }));

    // The octave goes from 3 to 4 and then to 2, with no key held. None of this may start the
    // channel count again.
    EXPECT_TRUE (rig->key (charKey ('='))); // an octave step
    dialog->onOctaveChanged (2);            // and one from the dialog
    dialog->onEnabledChanged (false);
    dialog->onEnabledChanged (true);
    block();
    // Nine more taps take channels 7 to 15. The fourteen channels are then used up, so the final Z
    // is back on 2.
    for (int i = 5; i < 14; ++i)
        channels.push_back (tapChannel ((juce::juce_wchar) keysTapped[i]));
    channels.push_back (tapChannel ('z'));
    EXPECT_EQ (channels, (std::vector<int> { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2 }));
}

// What a recording keeps of the keys: a key held 64 beats records nothing, and keys silenced by an
// octave change (key or dialog) or by switching off record nothing either; a key held under 64
// beats does.
TEST_F (KeyboardRoll, KeysHeldTooLongOrSilencedRecordNothing)
{
    processor.getTriggerBlock().record.armed = true;
    processor.setInternalPosition (4.0);
    processor.startInternalTransport();
    block();
    ASSERT_TRUE (processor.getTriggerBlock().recorder.isRecording());
    rig->roll->openKeyboardMidiDialog();
    auto* dialog = rig->roll->getKeyboardMidiDialog();
    ASSERT_NE (dialog, nullptr);

    const double at = processor.getInternalPosition();
    EXPECT_TRUE (press ('z'));
    // The length is the position at release less the position at the press, so moving the position
    // stands in for waiting 64 beats.
    processor.setInternalPosition (at + 64.0);
    release ('z');
    EXPECT_EQ (processor.getQueuedKeyboardNoteCount(), 0) << "64 beats is too long";

    const auto silenced = [&] (const char* how, const std::function<void()>& silence)
    {
        SCOPED_TRACE (how);
        EXPECT_TRUE (press ('x'));
        // One beat is a length that would be recorded on an ordinary release, so an empty queue
        // afterwards comes from the silencing alone.
        processor.setInternalPosition (processor.getInternalPosition() + 1.0);
        silence();
        EXPECT_TRUE (keys().keyboard.held.empty()) << "the key was silenced";
        // The late release finds the key no longer held. It also clears the fake key state for the
        // next case.
        release ('x');
        EXPECT_EQ (processor.getQueuedKeyboardNoteCount(), 0);
    };
    silenced ("octave key", [&] { EXPECT_TRUE (rig->key (charKey ('-'))); });
    // The step before left the octave at 2, so 3 is a real change.
    silenced ("dialog octave", [&] { dialog->onOctaveChanged (3); });
    silenced ("switched off", [&] { dialog->onEnabledChanged (false); });
    // Keyboard MIDI has to be on again for the last press to play and be recorded.
    dialog->onEnabledChanged (true);

    EXPECT_TRUE (press ('c'));
    processor.setInternalPosition (processor.getInternalPosition() + 63.5);
    release ('c');
    EXPECT_EQ (processor.getQueuedKeyboardNoteCount(), 1) << "63.5 beats is recorded";
}

// In TRIGGER playback a key sends no bend: its note-on reaches the next block's MIDI at offset 0
// through the live input and starts the cue of its note there.
TEST_F (KeyboardRoll, ATriggerKeyStartsItsCueInTheNextBlock)
{
    setPlaybackMode (1);
    TriggerCue cue;
    cue.note = 36;
    cue.beat = 4.0;
    // The list is replaced by a single cue on 36, the note Z plays at octave 3. It has to be
    // published before the block so that the audio side can see it.
    processor.getTriggerCues() = { cue };
    processor.publishTriggerState();
    block();
    ASSERT_FALSE (processor.isInternalTransportPlaying());
    EXPECT_TRUE (press ('z'));
    // This block also takes in the live note-on, so the transport is already running when it
    // returns.
    EXPECT_TRUE (block().empty()) << "no bend, nothing through the interface ring";
    EXPECT_TRUE (processor.isInternalTransportPlaying()) << "the cue on 36 started";
    // Block length in seconds times two beats a second. A block of 480 samples at 48000 would be
    // 0.02 beats.
    constexpr double blockBeats = blockSize / rate * 2.0; // 120 bpm
    // Only a start at the first sample leaves the position a whole block past the cue; a later
    // start would fall short.
    EXPECT_NEAR (processor.getInternalPosition(), 4.0 + blockBeats, 1e-9) << "from the block's first sample";
    release ('z');
    block();
    EXPECT_FALSE (processor.isInternalTransportPlaying()) << "its release stops it";
}

TEST_F (KeyboardRoll, ANewTranspositionCutsTheFirstAndItsTimerDoesNothing)
{
    const int id = rig->addNote (60, 0.0, 1.0);
    // The note was added behind the roll's back, so the roll is brought up to date before the note
    // is selected.
    rig->roll->resyncFromSequence();
    rig->roll->getState().selection.noteIds = { id };
    auto ctx = rig->roll->context();
    auto t = target (ctx);
    auditionTransposedNotes (t);
    // The second call comes while the first note still sounds and has to end it itself, without
    // waiting for the timer.
    auditionTransposedNotes (t);
    ASSERT_EQ (timers.size(), 2u);
    EXPECT_EQ (timers[0].first, 250) << "one beat at 120 is 500 ms, limited to 250";
    // The first two messages are the first audition. The note-off and bend after them cut it, and
    // the last two start the same note again on the same channel.
    EXPECT_EQ (block(), (std::vector<Bytes> { centre (2), on (2, 60, 80), off (2, 60), centre (2), centre (2), on (2, 60, 80) }));
    // Had this timer acted, it would have ended the second note early, since both use note 60 on
    // channel 2.
    timers[0].second();
    EXPECT_TRUE (block().empty()) << "the first audition's timer found a newer generation";
    timers[1].second();
    EXPECT_EQ (block(), (std::vector<Bytes> { off (2, 60), centre (2) }));
}

// Without a hook the note-off waits among the keys' own calls: it still ends the note on time, and
// a call still waiting goes with the roll rather than outliving it.
TEST_F (KeyboardRoll, WithoutAHookTheTranspositionsNoteOffIsTheRollsOwnCall)
{
    // SetUp installed the recording hook; taking it away makes the keys schedule the call
    // themselves.
    keys().callAfter = nullptr;
    const int id = rig->addNote (60, 0.0, 1.0);
    rig->roll->resyncFromSequence();
    rig->roll->getState().selection.noteIds = { id };
    auto ctx = rig->roll->context();
    auto t = target (ctx);
    auditionTransposedNotes (t);
    EXPECT_EQ (keys().ownCalls.waiting(), 1u);
    EXPECT_EQ (block(), (std::vector<Bytes> { centre (2), on (2, 60, 80) }));
    std::vector<Bytes> heard;
    // The delay is real here, so blocks are run until both messages have come. They are collected
    // over all the blocks because the two need not fall into the same one.
    ASSERT_TRUE (testenv::waitFor ([&]
    {
        for (auto& b : block())
            heard.push_back (b);
        return heard.size() >= 2;
    }));
    EXPECT_EQ (heard, (std::vector<Bytes> { off (2, 60), centre (2) }));
    EXPECT_EQ (keys().ownCalls.waiting(), 0u);
    EXPECT_TRUE (timers.empty());

    auditionTransposedNotes (t);
    ASSERT_EQ (keys().ownCalls.waiting(), 1u);
    // From here on keys() must not be used, as the roll it reaches through is gone.
    rig.reset(); // the waiting call goes with the roll's keys
}

TEST_F (KeyboardRoll, HidingTheRollOrLosingFocusEndsHeldNotes)
{
    // JUCE reports a change of visibility only when the state really changes, so the roll is shown
    // first to make the hiding count.
    rig->roll->setVisible (true);
    EXPECT_TRUE (press ('z'));
    block();
    rig->roll->setVisible (false);
    EXPECT_EQ (block(), (std::vector<Bytes> { off (2, 36), centre (2) }));

    rig->roll->setVisible (true);
    EXPECT_TRUE (press ('x'));
    block();
    rig->roll->focusLost (juce::Component::focusChangedByMouseClick);
    for (int i = 0; i < 4; ++i)
        rig->tick(); // the ring holds 32; the rest follow on the next ticks
    // A block empties the ring and the tick after it lets the roll pass on what was still waiting,
    // so the two take turns.
    std::vector<Bytes> got;
    for (int i = 0; i < 4; ++i)
    {
        for (auto& b : block())
            got.push_back (b);
        rig->tick();
    }
    // X was the second press, so its note is on channel 3. Its own release comes first, then every
    // keyboard channel gets controller 123, all notes off, and a centred bend: 2 + 14 x 2 = 30
    // messages.
    std::vector<Bytes> expected { off (3, 38), centre (3) };
    for (int ch = 2; ch <= 15; ++ch)
    {
        expected.push_back ({ (juce::uint8) (0xB0 | (ch - 1)), 123, 0 });
        expected.push_back (centre (ch));
    }
    EXPECT_EQ (got, expected);
}

TEST_F (KeyboardRoll, EveryReleaseReachesTheAudioThreadWhenTheRingIsFull)
{
    // The two rows overlap by five notes, so ',' and 'q' both play 48. Each key still owes its own
    // note-on and note-off, so the totals count keys and not notes.
    const char* all = "zsxdcvgbhnjm,l.;/q2w3er5t6y7ui9o0p";
    for (const char* c = all; *c != 0; ++c)
        EXPECT_TRUE (press ((juce::juce_wchar) *c));
    for (const char* c = all; *c != 0; ++c)
        down.erase ((int) *c);
    // One notification ends all 34 keys, since the roll checks each held key against the key
    // state.
    rig->roll->keyStateChanged (false);
    EXPECT_GT (keys().midi.waiting(), 0) << "34 presses and 34 releases overflow a ring of 32";
    int noteOns = 0, noteOffs = 0;
    // Each press and each release is two messages, so 136 have to pass through a ring of 32: more
    // than four full loads, well within twelve rounds.
    for (int i = 0; i < 12; ++i)
    {
        for (const auto& b : block())
        {
            noteOns += (b[0] & 0xF0) == 0x90 ? 1 : 0;
            noteOffs += (b[0] & 0xF0) == 0x80 ? 1 : 0;
        }
        rig->tick();
    }
    EXPECT_EQ (noteOns, 34);
    EXPECT_EQ (noteOffs, 34);
    EXPECT_TRUE (keys().midi.isEmpty());
}

TEST_F (KeyboardRoll, EscapeSendsTheNoteOffOfAHeldKey)
{
    EXPECT_TRUE (press ('z'));
    block();
    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::escapeKey)));
    block(); // the panic block
    // The note-off is looked for in the second block after Escape, and searched for so that other
    // messages beside it do not matter.
    const auto got = block();
    EXPECT_NE (std::find (got.begin(), got.end(), off (2, 36)), got.end());
    EXPECT_TRUE (keys().keyboard.held.empty());
}

TEST_F (KeyboardRoll, SpaceDecisions)
{
    keys().keyboardMidiOn = false;
    auto space = [this] { return rig->key (juce::KeyPress (juce::KeyPress::spaceKey)); };

    // Output off: a notice, nothing plays.
    processor.getSketchSettings().outputEnabled = false;
    processor.applySketchSettings();
    EXPECT_TRUE (space());
    EXPECT_TRUE (transportCalls.empty());
    EXPECT_EQ (keys().toast.title, "Output is disabled");
    processor.getSketchSettings().outputEnabled = true;
    processor.applySketchSettings();

    // Playing: the callback stops with 0.0.
    processor.startInternalTransport();
    EXPECT_TRUE (space());
    EXPECT_EQ (transportCalls, (std::vector<double> { 0.0 }));
    // The recorded call did not stop the processor, so the test stops it before the next case.
    processor.stopInternalTransport();

    // Follow with a 2-beat offset from beat 1 starts at 0.
    transportCalls.clear();
    // The start is the marker less the offset, 1 - 2 = -1, raised to 0 because there is nothing
    // before the first beat.
    AppSettings::instance().followOffset = 2.0;
    rig->roll->getState().followPlayhead = 1;
    rig->roll->getState().playMarkerBeat = 1.0;
    EXPECT_TRUE (space());
    EXPECT_EQ (transportCalls, (std::vector<double> { 0.0 }));
    rig->roll->getState().followPlayhead = 0;
    rig->roll->getState().playMarkerBeat = 3.0;

    // The host plays and Space belongs to the program: notice and forward, nothing starts.
    transportCalls.clear();
    head.present = true;
    head.playing = true;
    // The processor learns what the host is doing from the play head it reads in a block, so one
    // has to run before Space is pressed.
    block();
    ASSERT_TRUE (processor.isHostPlaying());
    EXPECT_TRUE (space());
    EXPECT_EQ (forwards, 1);
    EXPECT_EQ (keys().toast.title, "Stopped your DAW");
    EXPECT_TRUE (transportCalls.empty());

    // DAW, record-armed with "recordCountIn": a count-in, then Space goes to the host.
    keys().spaceToDaw = true;
    processor.getTriggerBlock().record.armed = true;
    AppSettings::instance().recordCountIn = true;
    EXPECT_TRUE (space());
    EXPECT_TRUE (rig->roll->getState().countInActive);
    EXPECT_EQ (forwards, 1);
    // Four beats of 500 ms at 120 bpm make the count-in. The forward count stays at 1 until the
    // last of them has passed.
    for (int i = 0; i < 4; ++i)
    {
        rig->advance (500);
        rig->tick();
    }
    EXPECT_FALSE (rig->roll->getState().countInActive);
    EXPECT_EQ (forwards, 2);
    EXPECT_TRUE (transportCalls.empty());

    // Space while a count-in runs cancels it and starts nothing.
    EXPECT_TRUE (space());
    EXPECT_TRUE (rig->roll->getState().countInActive);
    EXPECT_TRUE (space());
    EXPECT_FALSE (rig->roll->getState().countInActive);
    // 3000 ms is longer than the whole count-in, so a cancelled one that was still running would
    // show up as a third forward.
    for (int i = 0; i < 6; ++i)
    {
        rig->advance (500);
        rig->tick();
    }
    EXPECT_EQ (forwards, 2);
    EXPECT_TRUE (transportCalls.empty());
}

TEST_F (KeyboardRoll, CountInClicksEachBeatOnTheMillisecondCounterThenPlays)
{
    keys().keyboardMidiOn = false;
    rig->roll->getState().currentTool = 6; // Perform counts in
    rig->roll->getState().playMarkerBeat = 2.0;
    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::spaceKey)));
    // Time for the count-in comes from rig->advance and ticks; blocks only render the clicks and
    // do not move the count on.
    block();
    EXPECT_GT (processor.getMetronome().getAccentVoicePosition(), 0) << "the first beat clicks at once";
    // One millisecond short of the second beat. A voice position of -1 means that the normal click
    // is not sounding.
    rig->advance (499);
    rig->tick();
    block();
    EXPECT_EQ (processor.getMetronome().getNormalVoicePosition(), -1);
    for (int beat = 1; beat <= 3; ++beat)
    {
        // The first round adds the missing millisecond to reach 500; the next two reach 1000 and
        // 1500.
        rig->advance (beat == 1 ? 1 : 500);
        rig->tick();
        block();
        EXPECT_GT (processor.getMetronome().getNormalVoicePosition(), 0) << "beat " << beat;
        EXPECT_TRUE (transportCalls.empty());
        // The click is played out to its end, so a positive position in the next round can only
        // belong to a new one.
        while (processor.getMetronome().getNormalVoicePosition() >= 0)
            block();
    }
    // At 2000 ms the fourth beat is over and playback starts from the marker.
    rig->advance (500);
    rig->tick();
    EXPECT_EQ (transportCalls, (std::vector<double> { 2.0 }));
}

TEST_F (KeyboardRoll, HoldToEraseFromTheKeySide)
{
    keys().keyboardMidiOn = false;
    const juce::KeyPress x = charKey ('x');
    rig->roll->getPanels().preferencesOpen = true;
    // Marked down by hand because the key stays held through all the attempts below; only the
    // state of the panels changes between them.
    down.insert ('x');
    EXPECT_TRUE (rig->key (x));
    EXPECT_FALSE (keys().holdEraseActive) << "not under a modal panel";
    rig->roll->getPanels().preferencesOpen = false;
    rig->roll->getPanels().shortcutsOpen = true; // the shortcut list takes the keys
    EXPECT_TRUE (rig->key (x));
    EXPECT_FALSE (keys().holdEraseActive) << "the overlay takes the key";
    rig->roll->getPanels().shortcutsOpen = false;

    rig->roll->getState().currentTool = 3; // Cut
    EXPECT_TRUE (rig->key (x));
    EXPECT_TRUE (keys().holdEraseActive);
    // The eraser cursor is set by hand so that the release has something to put back.
    rig->roll->setMouseCursor (eraserCursor());
    down.erase ('x');
    rig->roll->keyStateChanged (false);
    EXPECT_FALSE (keys().holdEraseActive);
    EXPECT_TRUE (rig->roll->getMouseCursor() == rig->roll->getCursors().cursorForTool (3))
        << "the Cut tool's cursor is back";
}

TEST (UnisonNotes, OffsetsSpreadEvenlyOverTheDepth)
{
    EXPECT_EQ (unisonOffsets (2, 0.5), (std::vector<double> { -0.5, 0.5 }));
    EXPECT_EQ (unisonOffsets (3, 0.5), (std::vector<double> { -0.5, 0.0, 0.5 }));
    // Four voices over a depth of 0.3 lie 0.6 / 3 = 0.2 apart: -0.3, -0.1, 0.1 and 0.3.
    const auto four = unisonOffsets (4, 0.3);
    ASSERT_EQ (four.size(), 4u);
    EXPECT_NEAR (four[1], -0.1, 1e-12);
    EXPECT_NEAR (four[3], 0.3, 1e-12);

    NoteData n;
    n.noteNumber = 60;
    // The points are pairs of position and depth, which scale each voice's offset along the note.
    // The outer voices start together at 0 and end at -0.5 and 0.5.
    const auto voices = buildUnisonNotes (n, 3, 0.5, { { 0.0, 0.0 }, { 1.0, 1.0 } });
    ASSERT_EQ (voices.size(), 3u);
    EXPECT_NEAR (voices[0].pitchOffsetAtFraction (0.0), 0.0, 1e-9) << "the depth curve starts at 0";
    EXPECT_NEAR (voices[0].pitchOffsetAtFraction (1.0), -0.5, 1e-9);
    EXPECT_NEAR (voices[2].pitchOffsetAtFraction (1.0), 0.5, 1e-9);
    // With a spread this close to zero the voices would all coincide, so one note is made whatever
    // the count asked for.
    EXPECT_EQ (buildUnisonNotes (n, 5, 0.00005, {}).size(), 1u);
}

TEST_F (KeyboardRoll, UnisonPreviewKeepsOneGenerationAndApplyStoresItsSettings)
{
    const int id = rig->addNote (64, 1.0, 2.0);
    rig->roll->resyncFromSequence();
    auto ctx = rig->roll->context();
    auto t = target (ctx);
    ASSERT_TRUE (openUnisonPreview (t, id));
    auto& u = keys().unison;
    ASSERT_EQ (u.previewIds.size(), 1u) << "spread 0: one unchanged copy";
    auto copy = rig->sequence.findNote (u.previewIds[0]);
    ASSERT_TRUE (copy);
    EXPECT_EQ (copy->noteNumber, 64);
    EXPECT_TRUE (copy->pitchPoints.empty());

    u.spread = 0.4;
    u.voices = 9;
    // Writing the fields does not touch the notes; the rebuild removes the last preview and adds a
    // new one with new ids.
    rebuildUnisonPreview (t);
    // A copy, as the next rebuild replaces the list it is compared with.
    const auto nine = u.previewIds;
    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (u.voices, 9);
    EXPECT_NE (u.previewIds, nine) << "rebuilt all the same";
    // Nine and not ten: the source note is out of the model while its preview stands in for it.
    EXPECT_EQ (rig->sequence.getNotes().size(), 9u) << "only the last generation is in the model";

    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (u.active);
    const auto& sel = rig->roll->getState().selection;
    EXPECT_EQ (sel.noteIds.size(), 9u);
    EXPECT_EQ (AppSettings::instance().quickDetuneVoices, 9);
    EXPECT_DOUBLE_EQ (AppSettings::instance().quickDetuneSpread, 0.4);

    // Down at 2 keeps 2 and rebuilds; Esc brings the source back.
    ASSERT_TRUE (openUnisonPreview (t, *sel.noteIds.begin()));
    u.voices = 2;
    u.spread = 0.2;
    rebuildUnisonPreview (t);
    const auto two = u.previewIds;
    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (u.voices, 2);
    EXPECT_NE (u.previewIds, two);
    EXPECT_TRUE (rig->key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (u.active);
    // The two preview voices are gone and the source is back: 8 + 1 = 9.
    EXPECT_EQ (rig->sequence.getNotes().size(), 9u);
}

TEST_F (KeyboardRoll, SpaceInTheStampToolIsTakenOnceIn200Milliseconds)
{
    keys().keyboardMidiOn = false;
    rig->roll->getState().currentTool = 5;
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    // Each press let go before the roll's next tick, as taps are (a Space still down could become
    // a hold).
    rig->roll->getPlumbing().keyIsDown = [] (int) { return false; };
    EXPECT_TRUE (rig->key (space));
    rig->advance (150);
    rig->tick();
    EXPECT_TRUE (rig->key (space));
    rig->advance (100);
    rig->tick();
    // 250 ms after the first press but only 100 after the second. It counts because the 200 ms run
    // from the last press that was taken, not from one that was ignored.
    EXPECT_TRUE (rig->key (space));
    EXPECT_EQ (transportCalls, (std::vector<double> { 0.0, 0.0 })) << "the press 150 ms after the first did nothing";
}

// The Computer Keyboard dialog's switch and octave, through the callbacks the roll gives it: a key
// held then ends with its note-off and a centred bend, and the octave stays within 0..8.
TEST_F (KeyboardRoll, TheDialogsSwitchAndOctaveEndAHeldKeyWithANoteOffAndACentredBend)
{
    struct Row
    {
        const char* name;
        std::function<void (KeyboardMidiDialog&)> act;
        bool onAfter;
        int octaveAfter;
    };
    // Read once before the loop, as each row changes the octave and has to start from the same
    // one.
    const int octave = keys().keyboard.octave;
    const std::vector<Row> rows {
        { "switched off", [] (KeyboardMidiDialog& d) { d.onEnabledChanged (false); }, false, octave },
        { "octave 12", [] (KeyboardMidiDialog& d) { d.onOctaveChanged (12); }, true, 8 },
        { "octave -3", [] (KeyboardMidiDialog& d) { d.onOctaveChanged (-3); }, true, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        keys().keyboardMidiOn = true;
        keys().keyboard.octave = octave;
        rig->roll->openKeyboardMidiDialog();
        auto* d = rig->roll->getKeyboardMidiDialog();
        ASSERT_NE (d, nullptr);
        ASSERT_TRUE (press ('z'));
        ASSERT_FALSE (keys().keyboard.held.empty());
        // Note and channel are read while the key is held, because the action empties the map. The
        // channel differs from row to row as the presses move on through the channels.
        const int note = keys().keyboard.held.begin()->second;
        ASSERT_EQ (keys().keyboard.channels.count ((int) 'z'), 1u);
        const int channel = keys().keyboard.channels.at ((int) 'z');
        // Takes the press's own messages out first. They include a centred bend on the same
        // channel, which would otherwise satisfy the check below.
        block();
        row.act (*d);
        const auto got = block();
        EXPECT_NE (std::find (got.begin(), got.end(), off (channel, note)), got.end()) << "the note-off";
        EXPECT_NE (std::find (got.begin(), got.end(), centre (channel)), got.end()) << "the bend centred";
        EXPECT_TRUE (keys().keyboard.held.empty());
        EXPECT_EQ (keys().keyboardMidiOn, row.onAfter);
        EXPECT_EQ (keys().keyboard.octave, row.octaveAfter);
        // The key is already silenced, so forgetting it here is enough and no release needs to be
        // sent.
        down.erase ((int) 'z');
        d->onClose();
        // The dialog may go a little after the callback, so this waits until the roll has let go
        // of it; the next row then opens a new one.
        ASSERT_TRUE (testenv::waitFor ([&] { return rig->roll->getKeyboardMidiDialog() == nullptr; }));
    }
}
