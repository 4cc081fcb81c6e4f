/*
 * Checks how a requested state number becomes the state that plays and then, with no editor open,
 * the edited one. A request is just a number until a poll on the message thread takes it, and the
 * poll either switches the played notes and leaves a pending marker or drops the request. The
 * audio block that first plays the switched notes reports that marker, and a later poll adopts the
 * state or leaves this to the editor. The tests therefore have to pump messages between a request
 * and its effect. The last two tests cover posted tasks, which do nothing once they are superseded
 * or their owner is gone.
 */
#include "processor/PostedTasks.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/StateSwitchAsync.h"

#include "support/AllocationGuard.h"
#include "support/PostedCalls.h"
#include "support/TimerTicks.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using quillotone::StateSwitchAsync;

    // What was posted has run and the switch's 10 ms poll has come round a few times: the positive
    // signal a "nothing switched" check waits for.
    void settle()
    {
        // An ASSERT in a helper leaves the helper alone: after a failure here the calling test
        // goes on, though it is marked as failed.
        ASSERT_TRUE (testenv::runPostedCalls());
        // Counted after the posted calls have run, so four polls follow whatever those calls did.
        ASSERT_TRUE (testenv::waitTimerTicks (10, 4));
    }

    // A live sequence with n stored states; state i holds one note of pitch 60 + i. The edited notes
    // end up as the last state's.
    void addStates (NoteSequence& live, int n)
    {
        // Counting from 1 matches the state numbers used in requests, while getStates() is indexed
        // from 0. With n = 3 the states hold 61, 62 and 63, and state 2 is getStates()[1].
        // Clearing first keeps the previous state's note out of the next one.
        for (int i = 1; i <= n; ++i)
        {
            live.clearNotes();
            live.addNote (60 + i, 0.0, 1.0);
            live.addState ("");
        }
    }

    // Reads the snapshot that playback takes, not the edited notes, so a switched state shows here
    // before it is adopted. Gives -1 when there are no notes. The snapshot stays a local so that
    // it outlives the notes read from it.
    int playedPitch (NoteSequence& seq)
    {
        const auto snap = seq.acquireNotesSnapshot();
        const auto& notes = snap.notesToPlay();
        return notes.empty() ? -1 : notes.front().noteNumber;
    }

    // A veto whose answer the test sets by hand. It starts busy, so a test that wants its requests
    // to pass has to clear the flag.
    struct BusyVeto : quillotone::StateSwitchVeto
    {
        bool busy = true;
        bool isBusyNow() override { return busy; }
    };

    // A switcher over a plain sequence, with every gate the test can close.
    struct Switcher
    {
        // The context holds pointers to members and lambdas that capture this. Gates set after
        // construction therefore count at the next poll, and the object must stay at the address
        // where it was built.
        Switcher()
        {
            StateSwitchAsync::Context c;
            c.live = &live;
            c.editorOpen = [this] { return editorOpen; };
            c.playlist = &playlist;
            c.previewActive = [this] { return previewActive; };
            // The tests watch this atomic: its return to 0 shows that a poll has taken the
            // request.
            switcher = std::make_unique<StateSwitchAsync> (std::move (c), requested);
        }

        NoteSequence live;
        quillotone::PlaylistFlags playlist;
        std::atomic<int> requested{0};
        bool editorOpen = false, previewActive = false;
        // Declared last and so destroyed first, while the sequence, flags and atomic that it was
        // given still exist.
        std::unique_ptr<StateSwitchAsync> switcher;
    };

    TEST (StateSwitch, HostStateParameterSelectsTheStoredStateOnTheMessageThread)
    {
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        addStates (processor.getLiveSequence(), 5);
        // This is 65, from state 5. The request below is for state 4, so a switch is visible as a
        // change to 64.
        const int editedPitch = playedPitch (processor.getLiveSequence());

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto& state = processor.getStateParameter();
        state.setValueNotifyingHost (0.55f);
        processor.processBlock (buffer, midi);
        EXPECT_EQ (playedPitch (processor.getLiveSequence()), editedPitch) << "nothing switches on the audio thread";

        // The switch's poll on the message thread takes the request.
        testenv::waitFor ([&] { return playedPitch (processor.getLiveSequence()) == 64; });
        EXPECT_EQ (playedPitch (processor.getLiveSequence()), 64) << "0.55 is step 4";
        EXPECT_EQ (processor.getLiveSequence().getPlayingStateId(), (*processor.getLiveSequence().getStates())[3].id);
        // Still pending, because no block has been processed since the poll switched the notes.
        EXPECT_NE (processor.getStateSwitch().getPendingSwitchMarker(), nullptr);

        // 0.5 is step 4 as well: no new request; 0 asks for nothing and the state keeps playing.
        for (float v : {0.5f, 0.0f})
        {
            state.setValueNotifyingHost (v);
            // The first of these blocks plays the switched state, so it is also adopted during
            // settle(). Pitch 64 is heard before and after that.
            processor.processBlock (buffer, midi);
            settle();
            EXPECT_EQ (processor.getStateSwitch().getRequestedState(), 0) << v;
            EXPECT_EQ (playedPitch (processor.getLiveSequence()), 64) << v;
        }
        processor.clearPendingStateSwitch();
        EXPECT_EQ (processor.getStateSwitch().getPendingSwitchMarker(), nullptr);
    }

    // The block that first plays the switched state tells the message thread, which (with no editor
    // open) makes the sounding state the edited one.
    TEST (StateSwitch, BlockThatPlaysTheSwitchedStateHasItAdopted)
    {
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        addStates (processor.getLiveSequence(), 5);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        // Step 2 of the five states, which is index 1 below and pitch 62.
        processor.getStateParameter().setValueNotifyingHost (0.30f);
        processor.processBlock (buffer, midi);
        auto& live = processor.getLiveSequence();
        const int secondId = (*live.getStates())[1].id;
        testenv::waitFor ([&] { return live.getPlayingStateId() == secondId; });
        // waitFor may give up, so the state is asserted before the block that is meant to play it.
        ASSERT_EQ (live.getPlayingStateId(), secondId);
        ASSERT_NE (processor.getStateSwitch().getPendingSwitchMarker(), nullptr);

        // Created after the waiting, which may allocate, so that the count covers just the block
        // that reports the switch.
        testenv::ScopedAllocationGuard guard;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (processor.getStateSwitch().getPendingSwitchMarker(), nullptr) << "the switch is audible now";
        testenv::waitFor ([&] { return live.getCurrentStateId() == secondId; });
        EXPECT_EQ (live.getCurrentStateId(), secondId) << "the sounding state became the edited one";
        // An id of 0 means that the edited notes play. State 2 has become the edited one, so the
        // pitch stays 62 across the adoption.
        EXPECT_EQ (live.getPlayingStateId(), 0);
        EXPECT_EQ (playedPitch (live), 62);
    }

    TEST (StateSwitch, RequestsThatMustNotRunAreDropped)
    {
        // Each row gives one reason to drop a request. The first leaves the gates open and asks
        // for state 5 of 3; the others ask for state 2, which exists, and close a single gate.
        struct Case
        {
            const char* what;
            int number;
            bool playlistMode, playlistPlayback, preview, vetoBusy;
        };
        const Case cases[] = {
            {"beyond the stored states", 5, false, false, false, false},
            {"playlist mode", 2, true, false, false, false},
            {"playlist playback", 2, false, true, false, false},
            {"note preview", 2, false, false, true, false},
            {"veto busy", 2, false, false, false, true},
        };
        for (const auto& c : cases)
        {
            Switcher s;
            addStates (s.live, 3);
            BusyVeto veto;
            veto.busy = c.vetoBusy;
            s.switcher->setVeto (&veto);
            s.playlist.playlistMode = c.playlistMode;
            s.playlist.playlistPlayback = c.playlistPlayback;
            s.previewActive = c.preview;
            // Taken after the states are stored, so a difference later can come only from the
            // request.
            const auto before = s.live.getVersion();

            s.switcher->requestState (c.number);
            // The poll takes the request (and drops it).
            EXPECT_TRUE (testenv::waitFor ([&] { return s.requested.load() == 0; })) << c.what << ": taken, not kept for later";
            EXPECT_EQ (s.live.getPlayingStateId(), 0) << c.what;
            EXPECT_EQ (s.live.getVersion(), before) << c.what;

            // Dropped, not postponed: lifting the gate later changes nothing by itself.
            veto.busy = false;
            s.playlist.playlistMode = false;
            s.playlist.playlistPlayback = false;
            s.previewActive = false;
            settle(); // a postponed request would act on one of these polls
            EXPECT_EQ (s.live.getPlayingStateId(), 0) << c.what;
        }
    }

    TEST (StateSwitch, OnlyTheLatestOfQuickRequestsActs)
    {
        Switcher s;
        addStates (s.live, 4);
        // No messages are pumped inside the loop, so no poll comes between the requests and the
        // last number is the one it finds. State 4 is the edited one, which makes 63 a real
        // switch.
        for (int n : {1, 2, 3})
            s.switcher->requestState (n);
        testenv::waitFor ([&] { return s.live.getPlayingStateId() != 0; });
        EXPECT_EQ (playedPitch (s.live), 63);
    }

    TEST (StateSwitch, RequestingTheEditedStateReturnsToTheEditedNotes)
    {
        Switcher s;
        addStates (s.live, 3); // state 3 is the edited one
        // State 2 has to play first; otherwise the request for state 3 would have nothing to
        // return from.
        s.switcher->requestState (2);
        testenv::waitFor ([&] { return s.live.getPlayingStateId() != 0; });
        ASSERT_EQ (playedPitch (s.live), 62);
        s.switcher->requestState (3);
        testenv::waitFor ([&] { return s.live.getPlayingStateId() == 0; });
        EXPECT_EQ (s.live.getPlayingStateId(), 0);
        EXPECT_EQ (playedPitch (s.live), 63);

        // The edited state with nothing else playing: nothing to do, nothing published.
        const auto version = s.live.getVersion();
        s.switcher->requestState (3);
        settle();
        EXPECT_EQ (s.live.getVersion(), version);
    }

    TEST (StateSwitch, AudibleSwitchIsAdoptedOnlyWithoutAnEditor)
    {
        for (bool editorOpen : {false, true})
        {
            Switcher s;
            s.editorOpen = editorOpen;
            addStates (s.live, 3);
            const int editedId = s.live.getCurrentStateId();
            s.switcher->requestState (1);
            testenv::waitFor ([&] { return s.switcher->getPendingSwitchMarker() != nullptr; });
            const auto marker = s.switcher->getPendingSwitchMarker();
            ASSERT_NE (marker, nullptr);

            // The audio block reports what it played; another state's key is not the switch.
            int unrelated = 0;
            // The address of a local variable cannot equal the marker, so this report must leave
            // the switch pending.
            EXPECT_NO_ALLOCATION (s.switcher->notePlayedSnapshot (&unrelated, true));
            EXPECT_FALSE (s.switcher->isSwitchSounding());
            // The matching report clears the marker at once on the calling thread. The adoption
            // waits for the poll, and isSwitchSounding() tells the two steps apart.
            EXPECT_NO_ALLOCATION (s.switcher->notePlayedSnapshot (marker, true));
            EXPECT_EQ (s.switcher->getPendingSwitchMarker(), nullptr);
            testenv::waitFor ([&] { return !s.switcher->isSwitchSounding(); }); // the poll took it

            const int firstId = (*s.live.getStates())[0].id;
            if (editorOpen)
            {
                EXPECT_EQ (s.live.getCurrentStateId(), editedId) << "the roll adopts it itself";
                // With an editor open the poll leaves the edited state alone and raises this flag
                // for the editor to take.
                EXPECT_TRUE (s.switcher->takeAdoptPlayedState());
            }
            else
            {
                EXPECT_EQ (s.live.getCurrentStateId(), firstId);
                EXPECT_EQ (s.live.getPlayingStateId(), 0);
                EXPECT_FALSE (s.switcher->takeAdoptPlayedState());
            }
        }
    }

    //==============================================================================================
    // Posted tasks.
    struct TaskOwner
    {
        // One counter for each kind of task, so a newer task of one kind does not cancel a waiting
        // one of the other.
        quillotone::TaskGeneration kitGeneration, fontGeneration;
        std::vector<int> ran;
        // Weak references to the owner become null when it is destroyed, so a task that is still
        // queued can find out that it has gone.
        JUCE_DECLARE_WEAK_REFERENCEABLE (TaskOwner)
    };

    TEST (PostedTasks, SupersededTasksDoNothingAndKindsAreIndependent)
    {
        TaskOwner owner;
        const int first = quillotone::postSupersedableTask (owner, &TaskOwner::kitGeneration,
                                                            [] (TaskOwner& o) { o.ran.push_back (1); });
        const int second = quillotone::postSupersedableTask (owner, &TaskOwner::kitGeneration,
                                                             [] (TaskOwner& o) { o.ran.push_back (2); });
        quillotone::postSupersedableTask (owner, &TaskOwner::fontGeneration,
                                          [] (TaskOwner& o) { o.ran.push_back (3); });
        // The returned number is the task's generation, which grows by one with each post of that
        // kind.
        EXPECT_EQ (second, first + 1);
        EXPECT_TRUE (owner.ran.empty()) << "posted, not run";
        ASSERT_TRUE (testenv::runPostedCalls());
        // Task 1 is skipped because task 2 raised the kit generation before either ran. Task 3 has
        // a counter of its own and runs.
        EXPECT_EQ (owner.ran, (std::vector<int>{2, 3}));
    }

    TEST (PostedTasks, TaskAfterItsOwnerIsGoneDoesNothing)
    {
        // Ownership moves into the task below, which then holds the sole shared_ptr. The weak
        // pointer expires only if the task itself is destroyed, not merely skipped.
        auto alive = std::make_shared<int> (0);
        std::weak_ptr<int> payloadWatch = alive;
        bool ran = false;
        {
            TaskOwner owner;
            // A move-only payload rides along and is released with the task.
            auto payload = std::make_unique<std::shared_ptr<int>> (std::move (alive));
            // The unique_ptr capture makes this lambda impossible to copy, so postTask has to move
            // it all the way into the queue. The owner dies at the closing brace, before any
            // message is pumped.
            quillotone::postTask (owner, [&ran, p = std::move (payload)] (TaskOwner&) { ran = true; });
        }
        ASSERT_TRUE (testenv::runPostedCalls());
        EXPECT_FALSE (ran);
        EXPECT_TRUE (payloadWatch.expired());
    }

} // namespace
