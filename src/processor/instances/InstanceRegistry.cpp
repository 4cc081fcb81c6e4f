#include "processor/instances/InstanceRegistry.h"

namespace quillotone
{
    InstanceRegistry& InstanceRegistry::get()
    {
        static InstanceRegistry registry;
        return registry;
    }

    void InstanceRegistry::registerInstance (Key key, VersionProvider version, NotesProvider notes, void* peer)
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (instances.count (key) != 0)
        {
            // Dropped after the mutex is released, in case a provider holds something heavy.
            lock.unlock();
            return;
        }

        ++counter;
        Entry entry;
        entry.name = std::make_shared<const juce::String> ("Quillotone " + juce::String (counter));
        entry.colour = palette[instances.size() % 8];
        entry.version = std::move (version);
        entry.notes = std::move (notes);
        entry.peer = peer;
        instances.emplace (key, std::move (entry));

        for (auto& [owner, link] : links)
            if (owner != key && link.autoLink)
                link.linked.insert (key);
    }

    void InstanceRegistry::addGoneListener (Key owner, GoneListener listener)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        listeners.emplace_back (owner, std::move (listener));
    }

    void InstanceRegistry::unregisterInstance (Key key)
    {
        std::vector<GoneListener> others;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::vector<std::pair<Key, GoneListener>> kept;
            for (auto& l : listeners)
                if (l.first != key)
                {
                    others.push_back (l.second);
                    kept.push_back (std::move (l));
                }
            listeners = std::move (kept);
        }

        for (auto& listener : others)
            if (listener)
                listener (reinterpret_cast<void*> ((std::uintptr_t)key));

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
        }
    }

    bool InstanceRegistry::isRegistered (Key key) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return instances.count (key) != 0;
    }

    void InstanceRegistry::renameInstance (Key key, const juce::String& name)
    {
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

    int InstanceRegistry::getNumInstances() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int)instances.size();
    }

    void InstanceRegistry::refreshLocked (Entry& entry)
    {
        if (!entry.version || !entry.notes)
            return;
        const auto now = entry.version();
        if (now == entry.cachedVersion)
            return;
        entry.cachedNotes = entry.notes();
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
            list.push_back ({key, *entry.name, entry.colour, (int)entry.cachedNotes.size(), key == caller});
        }
        return list;
    }

    int InstanceRegistry::countOtherInstances (Key caller) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int)instances.size() - (int)instances.count (caller);
    }

    std::vector<InstanceRegistry::LinkedNote> InstanceRegistry::getInstanceNotes (Key caller, const std::set<Key>& excluded)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<LinkedNote> out;
        for (auto& [key, entry] : instances)
        {
            if (key == caller || excluded.count (key) != 0)
                continue;
            refreshLocked (entry);
            for (const auto& n : entry.cachedNotes)
                out.push_back ({n, entry.colour, *entry.name, key});
        }
        return out;
    }

    std::optional<InstanceRegistry::NoteList> InstanceRegistry::getInstanceNotes (Key key)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = instances.find (key);
        if (it == instances.end())
            return std::nullopt;
        refreshLocked (it->second);
        return it->second.cachedNotes;
    }

    std::optional<std::uint64_t> InstanceRegistry::getInstanceVersion (Key key)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = instances.find (key);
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
        fn (it->second.peer);
        return true;
    }

    void InstanceRegistry::setAutoLink (Key key, bool on)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        links[key].autoLink = on;
    }

    void InstanceRegistry::setLinked (Key key, Key other, bool linked)
    {
        if (key == other)
            return;
        const std::lock_guard<std::mutex> lock (mutex);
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
} // namespace quillotone
