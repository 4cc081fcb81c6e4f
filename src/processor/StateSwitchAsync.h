#pragma once

#include "model/NoteSequence.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace quillotone
{
    // Flags the playlist sets while it owns playback; state switches and auditions respect them.
    struct PlaylistFlags
    {
        std::atomic<bool> playlistMode{false};     // the playlist plays patterns
        std::atomic<bool> playlistPlayback{false}; // the flattened playlist sequence plays
    };

    // Asked on the message thread before a host's state switch runs; an editor that is in the middle
    // of something answers busy and the request is dropped.
    class StateSwitchVeto
    {
    public:
        virtual ~StateSwitchVeto() = default;
        virtual bool isBusyNow() = 0;
    };

    // Carries a host's "State" choice from the audio thread to the message thread, where the stored
    // state starts playing (switching takes the sequence mutex and publishes, which the audio
    // thread may not do).
    //
    // The audio side only writes atomics. Waking the message thread from the audio thread through
    // the framework's message queue would lock and allocate, so the message side looks at the
    // atomics on a short timer and hands the work to its asynchronous update; message-thread
    // callers may trigger the update directly. A request that arrives while an earlier one waits
    // replaces it: only the latest number is acted on, once.
    class StateSwitchAsync : public juce::AsyncUpdater, private juce::Timer
    {
    public:
        struct Context
        {
            NoteSequence* live = nullptr;
            // True while an editor is open (read under the framework's editor lock by the owner).
            std::function<bool()> editorOpen;
            const PlaylistFlags* playlist = nullptr;
            // True while a note audition plays.
            std::function<bool()> previewActive;
        };

        // requested is the 1-based state number the audio block writes (0 = nothing asked); the
        // message side takes it by exchanging it with 0. It is usually the owner's own atomic.
        StateSwitchAsync (Context context, std::atomic<int>& requested, int pollIntervalMs = 10);
        ~StateSwitchAsync() override;

        // ---- Audio thread (lock-free, no allocation) ----
        void requestState (int stateNumber) noexcept;
        // The snapshot that plays this block carries playingStateKey (the notes of the stored state
        // it plays, or null). When that is the state asked for last, the switch has become audible:
        // the played state is to be adopted, and while a "State" number is selected the message
        // side hears of it.
        void notePlayedSnapshot (const void* playingStateKey, bool stateNumberSelected) noexcept;

        // ---- Any thread ----
        // The state reader forgets a pending switch when a sketch is loaded.
        void clearPendingSwitch() noexcept { pendingMarker.store (nullptr); }
        // A user's own choice replaces what the host asked for: the host's request is dropped and
        // the played state to wait for becomes marker (the state's notes; null: none).
        void awaitUserChoice (const void* marker) noexcept
        {
            requestedState.store (0);
            adoptPlayedState.store (false);
            pendingMarker.store (marker);
        }
        const void* getPendingSwitchMarker() const noexcept { return pendingMarker.load(); }
        bool isSwitchSounding() const noexcept { return switchSounding.load(); }
        // The piano roll takes this while the editor is open.
        bool takeAdoptPlayedState() noexcept { return adoptPlayedState.exchange (false); }
        int getRequestedState() const noexcept { return requestedState.load(); }

        // ---- Message thread ----
        void setVeto (StateSwitchVeto* veto) noexcept { stateVeto = veto; }
        // Runs what is pending now (what the update would do).
        void handleAsyncUpdate() override;

    private:
        void timerCallback() override;

        Context context;
        std::atomic<int>& requestedState;
        std::atomic<const void*> pendingMarker{nullptr};
        std::atomic<bool> switchSounding{false};
        std::atomic<bool> adoptPlayedState{false};
        StateSwitchVeto* stateVeto = nullptr;
    };
} // namespace quillotone
