/*
 * Keeps the tables of registered instances, their links, their panel views and their listeners
 * behind one mutex. Registration stores two providers per instance; readers go through
 * refreshLocked, which asks the version provider first and fetches notes only when that number has
 * changed. Note lists and names are shared immutable objects, so a reader can take a pointer under
 * the mutex and copy the contents later. Unregistering works in phases, because listeners have to
 * run with the mutex released.
 */
#include "processor/instances/InstanceRegistry.h"

namespace quillotone
{
    InstanceRegistry& InstanceRegistry::get()
    {
        // The language initialises this local once, even when several threads make the first call
        // together.
        static InstanceRegistry registry;
        return registry;
    }

    void InstanceRegistry::registerInstance (Key key, VersionProvider version, NotesProvider notes, void* peer)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // A repeated key changes nothing: neither the counter nor any link table moves.
        if (instances.count (key) != 0)
        {
            // Dropped after the mutex is released, in case a provider holds something heavy.
            lock.unlock();
            return;
        }

        // The number in the name only grows, so a name is not handed out again after its instance
        // leaves. The colour follows how many instances are registered now: with two present the
        // next gets palette[2], with eight it wraps round to palette[0].
        ++counter;
        Entry entry;
        entry.name = std::make_shared<const juce::String> ("Quillotone " + juce::String (counter));
        entry.colour = palette[instances.size() % 8];
        entry.version = std::move (version);
        entry.notes = std::move (notes);
        entry.peer = peer;
        instances.emplace (key, std::move (entry));

        // Owners with autoLink on gain a link to the newcomer. The key itself is skipped because
        // setAutoLink can have made its links entry before it registered.
        for (auto& [owner, link] : links)
            if (owner != key && link.autoLink)
                link.linked.insert (key);
    }

    // The owner need not be registered. One owner may add several listeners, which are kept in
    // order until unregisterInstance is called with that owner's key.
    void InstanceRegistry::addGoneListener (Key owner, GoneListener listener)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        listeners.emplace_back (owner, std::move (listener));
    }

    // Runs in two locked phases with the listener calls between them. The instance is still
    // registered while the listeners run, so isRegistered answers true for it and its providers
    // can still be called; only afterwards do its entry, links and views go. An unknown key goes
    // through the same steps, listener calls included.
    void InstanceRegistry::unregisterInstance (Key key)
    {
        std::vector<GoneListener> others;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::vector<std::pair<Key, GoneListener>> kept;
            for (auto& l : listeners)
                if (l.first != key)
                {
                    // The copy has to come before the move on the next line, which would leave
                    // l.second without its target.
                    others.push_back (l.second);
                    kept.push_back (std::move (l));
                }
            listeners = std::move (kept);
        }

        // Works on the local copies, so a listener that adds or removes listeners does not disturb
        // this loop. Calling an empty std::function would throw, hence the test.
        for (auto& listener : others)
            if (listener)
                listener (reinterpret_cast<void*> ((std::uintptr_t)key));

        // Declared outside the locked block so that the providers and whatever they captured are
        // destroyed after the mutex is released. A captured object whose destructor called the
        // registry would otherwise lock the mutex twice.
        Entry gone;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (auto it = instances.find (key); it != instances.end())
            {
                gone = std::move (it->second);
                instances.erase (it);
            }
            // A later instance may be made at the same address; it must not inherit these links.
            links.erase (key);
            for (auto& [owner, link] : links)
                link.linked.erase (key);
            // Likewise a later instance at this address is met afresh by the others' Link panels.
            views.erase (key);
            for (auto& [owner, view] : views)
            {
                view.seen.erase (key);
                view.hidden.erase (key);
                view.watched.erase (key);
            }
        }
    }

    bool InstanceRegistry::isRegistered (Key key) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return instances.count (key) != 0;
    }

    void InstanceRegistry::renameInstance (Key key, const juce::String& name)
    {
        // Built before the lock. After the swap it holds the old name, and being declared before
        // the guard it is released after the mutex is; lists from shareInstanceNotes may still
        // share that old string.
        auto text = std::make_shared<const juce::String> (name.isEmpty() ? juce::String ("Quillotone") : name);
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto it = instances.find (key); it != instances.end())
            std::swap (it->second.name, text);
    }

    juce::String InstanceRegistry::getInstanceName (Key key) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto it = instances.find (key); it != instances.end())
            return *it->second.name;
        return {};
    }

    std::optional<std::uint32_t> InstanceRegistry::getInstanceColour (Key key) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto it = instances.find (key); it != instances.end())
            return it->second.colour;
        return std::nullopt;
    }

    std::vector<InstanceRegistry::Key> InstanceRegistry::listKeys() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<Key> keys;
        keys.reserve (instances.size());
        for (const auto& [key, entry] : instances)
            keys.push_back (key);
        return keys;
    }

    int InstanceRegistry::getNumInstances() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int)instances.size();
    }

    // The caller must hold the mutex. With cachedVersion 5, a provider reporting 5 costs one call
    // and keeps the list, while 6 fetches a new one. An entry lacking either provider keeps its
    // empty list.
    void InstanceRegistry::refreshLocked (Entry& entry)
    {
        if (!entry.version || !entry.notes)
            return;
        // Read before the notes: if they change between the two calls, the stored version is the
        // older one and the next refresh fetches again instead of missing the change.
        const auto now = entry.version();
        if (now == entry.cachedVersion)
            return;
        // A new list replaces the pointer and the old one is left unaltered, so readers still
        // holding it see a consistent set of notes.
        entry.cachedNotes = std::make_shared<const NoteList> (entry.notes());
        entry.cachedVersion = now;
    }

    std::vector<InstanceRegistry::InstanceInfo> InstanceRegistry::listInstances (Key caller)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<InstanceInfo> list;
        list.reserve (instances.size());
        for (auto& [key, entry] : instances)
        {
            refreshLocked (entry);
            // cachedNotes is never null here: it starts as an empty list and is only replaced by
            // another list.
            list.push_back ({key, *entry.name, entry.colour, (int)entry.cachedNotes->size(), key == caller});
        }
        return list;
    }

    int InstanceRegistry::countOtherInstances (Key caller) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // count is 0 or 1 for a map. With three registered the result is 2 for a registered caller
        // and 3 for one that is not.
        return (int)instances.size() - (int)instances.count (caller);
    }

    std::vector<InstanceRegistry::SharedInstanceNotes> InstanceRegistry::shareInstanceNotes (Key caller,
                                                                                            const std::set<Key>& excluded)
    {
        std::vector<SharedInstanceNotes> taken;
        const std::lock_guard<std::mutex> lock (mutex);
        taken.reserve (instances.size());
        for (auto& [key, entry] : instances)
        {
            if (key == caller || excluded.count (key) != 0)
                continue;
            refreshLocked (entry);
            taken.push_back ({key, entry.colour, entry.name, entry.cachedNotes});
        }
        return taken;
    }

    std::vector<InstanceRegistry::LinkedNote> InstanceRegistry::getInstanceNotes (Key caller, const std::set<Key>& excluded)
    {
        // Returns with the mutex already released; the shared pointers keep names and lists alive
        // even if an instance unregisters during the copying.
        const auto taken = shareInstanceNotes (caller, excluded);
        size_t total = 0;
        for (const auto& t : taken)
            total += t.notes->size();
        std::vector<LinkedNote> out;
        out.reserve (total);
        for (const auto& t : taken)
            for (const auto& n : *t.notes)
                out.push_back ({n, t.colour, *t.name, t.key});
        return out;
    }

    std::optional<InstanceRegistry::NoteList> InstanceRegistry::getInstanceNotes (Key key)
    {
        std::shared_ptr<const NoteList> notes;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto it = instances.find (key);
            if (it == instances.end())
                return std::nullopt;
            refreshLocked (it->second);
            notes = it->second.cachedNotes;
        }
        return *notes; // copied with the mutex released
    }

    std::optional<std::uint64_t> InstanceRegistry::getInstanceVersion (Key key)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = instances.find (key);
        // An instance without a version provider gives the same answer as an unknown key. The
        // cached notes and version are not touched.
        if (it == instances.end() || !it->second.version)
            return std::nullopt;
        return it->second.version();
    }

    bool InstanceRegistry::withPeer (Key key, const std::function<void (void*)>& fn)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = instances.find (key);
        if (it == instances.end())
            return false;
        // unregisterInstance needs the same mutex, so a peer that is unregistering waits until fn
        // returns.
        fn (it->second.peer);
        return true;
    }

    void InstanceRegistry::setAutoLink (Key key, bool on)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Creates the entry when missing, so this may be set before the key registers. Only later
        // registrations are linked by it; instances already present are not added.
        links[key].autoLink = on;
    }

    void InstanceRegistry::setLinked (Key key, Key other, bool linked)
    {
        if (key == other)
            return;
        const std::lock_guard<std::mutex> lock (mutex);
        // Linking may create the table entry, whereas unlinking looks it up first and leaves no
        // empty one behind.
        if (linked)
            links[key].linked.insert (other);
        else if (auto it = links.find (key); it != links.end())
            it->second.linked.erase (other);
    }

    InstanceRegistry::LinkEntry InstanceRegistry::getLinkEntry (Key key) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto it = links.find (key); it != links.end())
            return it->second;
        return {};
    }

    std::set<InstanceRegistry::Key> InstanceRegistry::meetNewInstances (Key caller)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& view = views[caller];
        view.initialised = true;
        // insert reports true only the first time a key is met, so newcomers start hidden once. If
        // instance 7 is met and then left out of storeHiddenInstances, the next call finds 7 in
        // seen and does not hide it again.
        for (const auto& [key, entry] : instances)
            if (key != caller && view.seen.insert (key).second)
                view.hidden.insert (key);
        return view.hidden;
    }

    void InstanceRegistry::storeHiddenInstances (Key caller, const std::set<Key>& hidden)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& view = views[caller];
        view.initialised = true;
        // seen is left as it is, so storing a choice does not count as meeting anyone.
        view.hidden = hidden;
    }

    InstanceRegistry::LinkViewState InstanceRegistry::getLinkViewState (Key caller) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto it = views.find (caller); it != views.end())
            return it->second;
        return {};
    }

    void InstanceRegistry::publishWatchedInstances (Key caller, const std::set<Key>& watched)
    {
        auto copy = watched; // made before the lock
        const std::lock_guard<std::mutex> lock (mutex);
        // May create the view state but leaves initialised alone, so publishing does not pass for
        // a stored choice of hidden instances.
        auto& view = views[caller];
        // The previous set moves into copy, which was declared before the guard and is freed after
        // the mutex is released. The count below rises even when the set is unchanged.
        std::swap (view.watched, copy);
        ++view.watchedPublications;
    }
} // namespace quillotone
