#include "processor/triggers/TriggerState.h"

namespace quillotone
{
    TriggerStatePublisher::TriggerStatePublisher()
    {
        // The audio thread always finds a snapshot, empty at first.
        publishTriggerCues ({});
        publishTriggerModRoutes ({});
    }

    void TriggerStatePublisher::publishTriggerState (std::vector<TriggerCue>& cues,
                                                     const std::vector<TriggerModRoute>& routes)
    {
        if (cues.size() > (size_t)maxTriggerCues)
            cues.erase (cues.begin() + maxTriggerCues, cues.end());
        publishTriggerCues (cues);
        publishTriggerModRoutes (routes);
    }

    void TriggerStatePublisher::publishTriggerCues (const std::vector<TriggerCue>& cues)
    {
        const uint64_t v = cueSlot.nextVersion();
        cueSlot.publish (std::make_shared<const PublishedTriggerCues> (v, cues));
    }

    void TriggerStatePublisher::publishTriggerModRoutes (const std::vector<TriggerModRoute>& routes)
    {
        const uint64_t v = routeSlot.nextVersion();
        routeSlot.publish (std::make_shared<const PublishedTriggerModRoutes> (v, routes));
    }

    bool TriggerStatePublisher::requestCueNote (int cueIndex, int note, int value, uint64_t token) noexcept
    {
        if (request.pending.load (std::memory_order_acquire))
            return false;
        request.cueIndex = cueIndex;
        request.note = note;
        request.value = value;
        request.token = token;
        request.pending.store (true, std::memory_order_release);
        return true;
    }

    int TriggerStatePublisher::pendingCueNote() const noexcept
    {
        if (!request.pending.load (std::memory_order_acquire))
            return -1;
        const int target = learnTarget.load();
        return target >= 0 && request.cueIndex == target && request.token == learnToken.load() ? request.note : -1;
    }

    bool TriggerStatePublisher::housekeeping (std::vector<TriggerCue>& cues, const std::vector<TriggerModRoute>& routes)
    {
        bool changed = false;
        if (request.pending.load (std::memory_order_acquire))
        {
            const int index = request.cueIndex;
            if (request.token == learnToken.load() && index == learnTarget.load() && index >= 0 &&
                index < (int)cues.size() && request.note >= 0 && request.note < 128)
            {
                cues[(size_t)index].note = request.note;
                cues[(size_t)index].anyKey = 0;
                publishTriggerState (cues, routes);
                learnTarget.exchange (-1);
                changed = true;
            }
            request.pending.store (false, std::memory_order_release);
        }
        if (routeSlot.retiredCount() > 0)
            routeSlot.prune();
        if (cueSlot.retiredCount() > 0)
            cueSlot.prune();
        return changed;
    }
} // namespace quillotone
