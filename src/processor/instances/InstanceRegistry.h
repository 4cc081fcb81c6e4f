#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace quillotone
{
    // The process-wide list of live processor instances: their display names and colours, the
    // notes they show to linked copies, the link table of the Link panel and the listeners told
    // when an instance goes away.
    //
    // Keys are instance identities (an object's address); the registry never dereferences them.
    // Every operation takes one non-recursive mutex. Providers are called with that mutex held and so
    // must not call into the registry; listeners are called with it released and may.
    class InstanceRegistry
    {
    public:
        using Key = std::uint64_t;
        using NoteList = std::vector<NoteData>;
        using VersionProvider = std::function<std::uint64_t()>;
        using NotesProvider = std::function<NoteList()>;
        // Called with the key (as an opaque pointer) of an instance that goes away.
        using GoneListener = std::function<void (void*)>;

        static constexpr std::uint32_t palette[8] = {0xFF6366F1, 0xFFEC4899, 0xFF14B8A6, 0xFFF97316,
                                                     0xFF8B5CF6, 0xFF22D3EE, 0xFFA3E635, 0xFFFBBF24};

        struct InstanceInfo
        {
            Key key = 0;
            juce::String name;
            std::uint32_t colour = 0;
            int cachedNoteCount = 0;
            bool isSelf = false; // the caller's own entry
        };

        // One note of another instance as a linked view shows it, with its owner's colour and name.
        struct LinkedNote
        {
            NoteData note;
            std::uint32_t colour = 0;
            juce::String name;
            Key key = 0;
        };

        // Which other instances one instance's Link panel hides (their ghosts are not drawn) and which
        // it has met, kept here so that the choice outlives the editor window.
        struct LinkViewState
        {
            bool initialised = false;
            std::set<Key> hidden, seen;
            // The other instances whose notes its roll shows, as the roll last handed them over, and
            // how many times it did.
            std::set<Key> watched;
            std::uint64_t watchedPublications = 0;
        };

        struct LinkEntry
        {
            bool autoLink = false;
            std::set<Key> linked;
        };

        // The process-wide registry, made on first use and destroyed at process exit.
        static InstanceRegistry& get();

        // A registry of its own, for tests that want a clean table.
        InstanceRegistry() = default;
        InstanceRegistry (const InstanceRegistry&) = delete;
        InstanceRegistry& operator= (const InstanceRegistry&) = delete;

        static Key keyOf (const void* instance) noexcept { return (Key) reinterpret_cast<std::uintptr_t> (instance); }

        // Registers a new instance; a key that is already registered keeps its entry and the new
        // providers are dropped. peer is an opaque pointer handed back by withPeer (may be null).
        void registerInstance (Key key, VersionProvider version, NotesProvider notes, void* peer = nullptr);
        // Removes the instance: its own listeners go first, the other instances' listeners are called
        // (mutex released) with its key, then its entry and its links are erased.
        void unregisterInstance (Key key);
        void addGoneListener (Key owner, GoneListener listener);

        bool isRegistered (Key key) const;
        // An empty name gives "Quillotone"; an unknown key is ignored.
        void renameInstance (Key key, const juce::String& name);
        // Empty for an unknown key.
        juce::String getInstanceName (Key key) const;
        std::optional<std::uint32_t> getInstanceColour (Key key) const;
        int getNumInstances() const;

        // The keys of every registered instance, in key order (only reads).
        std::vector<Key> listKeys() const;
        // Registered instances other than the caller (only reads: no provider is called).
        int countOtherInstances (Key caller) const;
        // Every instance in key order, the caller's own marked; each entry's cached notes are brought
        // up to date first (one version call for an unchanged one).
        std::vector<InstanceInfo> listInstances (Key caller = 0);
        // The notes of every other instance not in excluded, instance by instance in key order; only
        // the entries reported are refreshed. The copies are made after the mutex is released.
        std::vector<LinkedNote> getInstanceNotes (Key caller, const std::set<Key>& excluded);
        // What getInstanceNotes copies, handed out as shared lists: all the work done with the
        // mutex held (the refreshes aside, a pointer per instance).
        struct SharedInstanceNotes
        {
            Key key = 0;
            std::uint32_t colour = 0;
            std::shared_ptr<const juce::String> name;
            std::shared_ptr<const NoteList> notes;
        };
        std::vector<SharedInstanceNotes> shareInstanceNotes (Key caller, const std::set<Key>& excluded);
        // The notes an instance shows to linked copies, refreshed through its providers only when its
        // version moved on. Nothing for an unknown key.
        std::optional<NoteList> getInstanceNotes (Key key);
        // The instance's version as its provider reports it now.
        std::optional<std::uint64_t> getInstanceVersion (Key key);

        // Runs fn (peer) with the registry mutex held, only while the key is registered, so the peer
        // cannot go away meanwhile. fn must not call into the registry. False for an unknown key.
        bool withPeer (Key key, const std::function<void (void*)>& fn);

        // The Link panel's table.
        void setAutoLink (Key key, bool on);
        void setLinked (Key key, Key other, bool linked);
        LinkEntry getLinkEntry (Key key) const;

        // The caller's view state (made empty when missing) with every registered instance it has
        // not met yet added to both its seen and hidden sets; returns the hidden set.
        std::set<Key> meetNewInstances (Key caller);
        // Replaces the caller's hidden set and marks its view state initialised.
        void storeHiddenInstances (Key caller, const std::set<Key>& hidden);
        LinkViewState getLinkViewState (Key caller) const;
        // Stores the instances whose notes the caller's roll shows, for the others to read.
        void publishWatchedInstances (Key caller, const std::set<Key>& watched);

    private:
        struct Entry
        {
            std::shared_ptr<const juce::String> name;
            std::uint32_t colour = 0;
            VersionProvider version;
            NotesProvider notes;
            void* peer = nullptr;
            // Shared, so readers take the list under the mutex and copy it after releasing it.
            std::shared_ptr<const NoteList> cachedNotes = std::make_shared<const NoteList>();
            std::uint64_t cachedVersion = ~std::uint64_t{0};
        };

        void refreshLocked (Entry& entry);

        mutable std::mutex mutex;
        std::map<Key, LinkEntry> links;
        std::map<Key, LinkViewState> views;
        std::map<Key, Entry> instances;
        int counter = 0;
        std::vector<std::pair<Key, GoneListener>> listeners;
    };
} // namespace quillotone
