#pragma once

#include "processor/instances/InstanceRegistry.h"

#include <cstdint>
#include <set>

// The other instances whose notes the roll shows as ghosts: every open instance but this one and
// those whose eye is closed in the Link panel. The registry gets the set only when it changed, so
// the roll's timer can bring it up to date on every tick without writing the registry each time.
// Message thread.
namespace quillotone::linkwatch
{
    using Key = InstanceRegistry::Key;

    struct WatchSet
    {
        bool built = false;
        int builtForInstances = -1;  // open instances when it was last built
        std::set<Key> hiddenWhenBuilt; // the hidden choice it was built from
        std::set<Key> watched;
        bool published = false;
        std::set<Key> lastPublished;
    };

    // Rebuilt when it was never built, when the number of open instances changed since, or when the
    // hidden choice changed; true when the watched set changed.
    bool refreshLinkWatchSet (WatchSet&, Key self, const std::set<Key>& hidden, InstanceRegistry&);
    // Hands the set to this instance's registry record when it differs from what was handed last (or
    // nothing was handed yet); true when it was handed.
    bool publishLinkWatchSet (WatchSet&, Key self, InstanceRegistry&);
} // namespace quillotone::linkwatch
