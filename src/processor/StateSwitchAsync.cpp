#include "processor/StateSwitchAsync.h"

namespace quillotone
{
    StateSwitchAsync::StateSwitchAsync (Context c, std::atomic<int>& requested, int pollIntervalMs)
        : context (std::move (c)), requestedState (requested)
    {
        requestedState.store (0);
        startTimer (juce::jmax (1, pollIntervalMs));
    }

    StateSwitchAsync::~StateSwitchAsync()
    {
        stopTimer();
        cancelPendingUpdate();
    }

    void StateSwitchAsync::requestState (int stateNumber) noexcept
    {
        if (stateNumber > 0)
            requestedState.store (stateNumber);
    }

    void StateSwitchAsync::notePlayedSnapshot (const void* playingStateKey, bool stateNumberSelected) noexcept
    {
        const void* marker = pendingMarker.load();
        if (marker == nullptr || marker != playingStateKey)
            return;
        if (!pendingMarker.compare_exchange_strong (marker, nullptr))
            return;
        adoptPlayedState.store (true);
        if (stateNumberSelected)
            switchSounding.store (true);
    }

    void StateSwitchAsync::timerCallback()
    {
        if (requestedState.load() != 0 || switchSounding.load())
            handleAsyncUpdate();
    }

    void StateSwitchAsync::handleAsyncUpdate()
    {
        auto* live = context.live;
        if (live == nullptr)
            return;

        // A switch that has become audible: with no editor open, the sounding state also becomes the
        // edited one (an open piano roll takes the adopt flag itself).
        if (switchSounding.exchange (false))
        {
            const bool editorOpen = context.editorOpen && context.editorOpen();
            if (!editorOpen && adoptPlayedState.exchange (false))
                live->editPlayingState();
        }

        const int n = requestedState.exchange (0);
        if (n < 1)
            return;
        if (context.playlist != nullptr && context.playlist->playlistMode.load())
            return;
        // Dropped, not postponed: the host asks again when it wants to.
        if (stateVeto != nullptr && stateVeto->isBusyNow())
            return;
        if (context.playlist != nullptr && context.playlist->playlistPlayback.load())
            return;
        if (context.previewActive && context.previewActive())
            return;

        const auto states = live->getStates();
        if (states == nullptr || states->empty() || n > (int)states->size())
            return;

        const auto& s = (*states)[(size_t)(n - 1)];
        const int current = live->getCurrentStateId();
        if (s.id != current || live->getPlayingStateId() != 0)
        {
            // The edited state itself plays through the snapshot's own notes (no stored-state key).
            pendingMarker.store (s.id != current ? static_cast<const void*> (s.notes.get()) : nullptr);
            live->playState (s.id);
        }
    }
} // namespace quillotone
