#pragma once

#include "processor/ProcessorRecords.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillotone
{
    // The route list as the audio thread sees it: a frozen copy.
    struct PublishedTriggerModRoutes
    {
        PublishedTriggerModRoutes (uint64_t v, const std::vector<TriggerModRoute>& r) : version (v), routes (r) {}

        uint64_t version = 0;
        std::vector<TriggerModRoute> routes;
    };

    // One published, immutable snapshot with its retire list. The message thread publishes and prunes;
    // the audio thread pins the snapshot it uses through the in-use pointer, so a prune never frees it.
    template <typename Snapshot> class PublishedSnapshotSlot
    {
    public:
        // Message thread: makes snapshot current, retires the previous one and prunes.
        void publish (std::shared_ptr<const Snapshot> snapshot)
        {
            if (current != nullptr)
                retired.push_back (std::move (current));
            current = std::move (snapshot);
            published.exchange (current.get());
            prune();
        }

        // Message thread: releases every retired snapshot the audio thread does not hold.
        void prune()
        {
            const Snapshot* held = inUse.load();
            std::vector<std::shared_ptr<const Snapshot>> kept;
            for (auto& s : retired)
                if (s.get() == held)
                    kept.push_back (std::move (s));
            retired = std::move (kept);
        }

        // Audio thread: the snapshot to use for the block; stays alive until unpin.
        const Snapshot* pin() noexcept
        {
            const Snapshot* p = published.load();
            for (;;)
            {
                inUse.store (p);
                const Snapshot* again = published.load();
                if (again == p)
                    return p;
                p = again;
            }
        }
        void unpin() noexcept { inUse.store (nullptr); }

        uint64_t nextVersion() noexcept { return ++version; }
        uint64_t getVersion() const noexcept { return version; }
        const std::shared_ptr<const Snapshot>& getCurrent() const noexcept { return current; }
        size_t retiredCount() const noexcept { return retired.size(); }
        bool isRetired (const Snapshot* s) const noexcept
        {
            for (const auto& r : retired)
                if (r.get() == s)
                    return true;
            return false;
        }

    private:
        uint64_t version = 0;
        std::shared_ptr<const Snapshot> current;
        std::vector<std::shared_ptr<const Snapshot>> retired;
        std::atomic<const Snapshot*> published{nullptr};
        std::atomic<const Snapshot*> inUse{nullptr};
    };

    // Trigger cues and modulation routes handed from the message thread to the audio thread, and the
    // cue note the audio thread learned from played MIDI.
    class TriggerStatePublisher
    {
    public:
        TriggerStatePublisher();

        // Message thread: cuts the cue list to maxTriggerCues (the rest is destroyed), then publishes
        // the cues and the routes.
        void publishTriggerState (std::vector<TriggerCue>& cues, const std::vector<TriggerModRoute>& routes);
        void publishTriggerCues (const std::vector<TriggerCue>& cues);
        void publishTriggerModRoutes (const std::vector<TriggerModRoute>& routes);

        // Audio thread: pin for the block, release when done.
        const PublishedTriggerCues* pinCues() noexcept { return cueSlot.pin(); }
        const PublishedTriggerModRoutes* pinRoutes() noexcept { return routeSlot.pin(); }
        void releaseCues() noexcept { cueSlot.unpin(); }
        void releaseRoutes() noexcept { routeSlot.unpin(); }

        // Interface: the cue whose note is being learned (-1 none) and the token of this learning.
        void setCueLearnTarget (int cueIndex, uint64_t token) noexcept
        {
            learnToken.store (token);
            learnTarget.store (cueIndex);
        }
        int getCueLearnTarget() const noexcept { return learnTarget.load(); }
        uint64_t getCueLearnToken() const noexcept { return learnToken.load(); }

        // Audio thread: stores a learned note; false (and nothing changed) while one is pending.
        bool requestCueNote (int cueIndex, int note, int value, uint64_t token) noexcept;
        bool isCueNoteRequestPending() const noexcept { return request.pending.load (std::memory_order_acquire); }
        // Message thread: the note waiting for the learning in progress (-1 when none fits it).
        int pendingCueNote() const noexcept;
        // Message thread: forgets a waiting note (a new learning starts, or the wait is cancelled).
        void dropCueNoteRequest() noexcept { request.pending.store (false, std::memory_order_release); }

        // Message thread, from the editor's timer: applies a pending learned note when it still fits
        // the learning in progress (republishing the cues), then prunes both retire lists. True when a
        // cue's note changed.
        bool housekeeping (std::vector<TriggerCue>& cues, const std::vector<TriggerModRoute>& routes);

        // Inspection (tests, the interface).
        const PublishedSnapshotSlot<PublishedTriggerCues>& cues() const noexcept { return cueSlot; }
        const PublishedSnapshotSlot<PublishedTriggerModRoutes>& routes() const noexcept { return routeSlot; }

    private:
        PublishedSnapshotSlot<PublishedTriggerCues> cueSlot;
        PublishedSnapshotSlot<PublishedTriggerModRoutes> routeSlot;

        struct LearnRequest
        {
            std::atomic<bool> pending{false};
            int cueIndex = -1;
            int note = -1;
            int value = 0;
            uint64_t token = 0;
        } request;
        std::atomic<int> learnTarget{-1};
        std::atomic<uint64_t> learnToken{0};
    };
} // namespace quillotone
