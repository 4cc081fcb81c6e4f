/*
 * Keeps the set of watched instances current in two steps meant to run in order: refresh rebuilds
 * the set, publish hands it on.
 */
#include "pianoroll/core/LinkWatchSet.h"

namespace quillotone::linkwatch
{
    bool refreshLinkWatchSet (WatchSet& w, Key self, const std::set<Key>& hidden, InstanceRegistry& registry)
    {
        const int instances = registry.getNumInstances();
        if (w.built && w.builtForInstances == instances && w.hiddenWhenBuilt == hidden)
            return false;
        std::set<Key> watched;
        for (const auto key : registry.listKeys())
            if (key != self && hidden.count (key) == 0)
                watched.insert (key);
        w.built = true;
        w.builtForInstances = instances;
        w.hiddenWhenBuilt = hidden;
        // The build record above is already updated, so an unchanged result still lets the next
        // call return early.
        if (watched == w.watched)
            return false;
        w.watched = std::move (watched);
        return true;
    }

    bool publishLinkWatchSet (WatchSet& w, Key self, InstanceRegistry& registry)
    {
        // The flag lets a first set go out even when it is empty and so equal to lastPublished.
        if (w.published && w.lastPublished == w.watched)
            return false;
        registry.publishWatchedInstances (self, w.watched);
        w.published = true;
        w.lastPublished = w.watched;
        return true;
    }
} // namespace quillotone::linkwatch
