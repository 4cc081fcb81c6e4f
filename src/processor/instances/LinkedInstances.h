#pragma once

#include "model/NoteSequence.h"
#include "processor/instances/InstanceRegistry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace quillotone
{
    inline constexpr int kLinkedMappingSlots = 128;

    // One host-parameter slot's mapping as a synth link saves and copies it.
    struct LinkedMapping
    {
        int target = -1; // below 0: not mapped
        int kind = 0;
        juce::String name;

        bool operator== (const LinkedMapping&) const = default;
    };

    // What borrowing another instance's instrument needs of an instance. Message thread, except that
    // the reading calls may be made for another instance while the registry's mutex is held, so none
    // of them may call into the registry.
    class LinkInstrumentSide
    {
    public:
        virtual ~LinkInstrumentSide() = default;

        // The hosted synth's state, or null when the instance has none to hand over.
        virtual std::unique_ptr<juce::XmlElement> writeHostedSynthState() = 0;
        // Replaces the hosted synth by the one the state describes; false when it cannot.
        virtual bool restoreHostedSynthState (const juce::XmlElement& state) = 0;
        virtual void unloadHostedSynth() = 0;
        // Tells the hosted side that the next load is a restore (it keeps its editor closed, etc.).
        virtual void markHostedStateRestore() = 0;

        virtual std::uint8_t getInstrumentKind() = 0;
        virtual void setInstrumentKind (std::uint8_t kind) = 0;

        virtual LinkedMapping getMapping (int slot) = 0;
        // A target below 0 unmaps the slot.
        virtual void setMapping (int slot, const LinkedMapping& mapping) = 0;
    };

    // One instance's side of linking: mirroring another instance's notes (a linked copy) and
    // borrowing its instrument with its parameter mappings. Both links keep what they replaced, so
    // unlinking, or the other instance going away, gives the instance its own notes and instrument
    // back. Links do not chain: an instance that mirrors another hands out its own saved notes.
    //
    // Link operations run on the message thread. notesForCopies may be called from any thread (the
    // registry calls it for readers). Another instance is only looked at through the registry while
    // it is registered, and never while this instance's link mutex is held, so two instances
    // linking to each other at once cannot deadlock.
    class LinkedInstances
    {
    public:
        using Key = InstanceRegistry::Key;
        using NoteList = NoteSequence::NoteList;

        // owner is the identity the registry knows this instance by (the processor).
        LinkedInstances (const void* owner, NoteSequence& live, LinkInstrumentSide& instrument,
                         InstanceRegistry& registry = InstanceRegistry::get());
        ~LinkedInstances();

        LinkedInstances (const LinkedInstances&) = delete;
        LinkedInstances& operator= (const LinkedInstances&) = delete;

        // Registers with the registry and listens for instances going away. Once.
        void attach();
        // Unregisters; the others drop their links to this instance. The owner calls it first thing
        // in its destructor, while everything the others may still read is alive. Idempotent.
        void detach();

        Key getKey() const noexcept { return key; }

        // Notes link. False when nothing was linked (unknown instance, or refused as a loop).
        bool linkNotesTo (Key other);
        // Copies the source's notes again; false when there is no source or it is gone.
        bool resyncLinkedNotes();
        // Resyncs when the copy was edited here or the source's notes moved on since the last copy.
        bool resyncIfNeeded();
        void unlinkNotesKeepingCurrent();
        void unlinkNotesRestoringOwn();
        // What a linked copy of this instance shows: its own saved notes while it mirrors another
        // instance, else its live notes. Any thread.
        NoteList notesForCopies();
        // This instance's own notes as they were when it began mirroring another instance; nothing
        // while it mirrors none.
        std::optional<NoteList> savedOwnNotes() const;
        // The name the registry lists this instance under (blank gives the registry's default).
        void setDisplayName (const juce::String& name) { registry.renameInstance (key, name); }

        // Synth link. False when nothing was borrowed.
        bool borrowSynthFrom (Key other);
        void restoreOwnSynth();

        // Another instance went away: links to it end and what they replaced comes back.
        void instanceGone (Key other);

        std::optional<Key> getNotesSource() const;
        std::optional<Key> getSynthSource() const;
        std::uint64_t getSyncedVersion() const;
        bool hasLinkRecord() const;
        // Set when a link would have pointed back at an instance that links to this one.
        bool isLinkRefused() const noexcept { return linkRefused.load(); }
        bool takeLinkRefused() noexcept { return linkRefused.exchange (false); }

        // The version the registry reports for this instance: moves on with every change of the
        // live notes and of what notesForCopies hands out.
        std::uint64_t versionForCopies() const noexcept { return live.getVersion() + copiesEpoch.load(); }

    private:
        struct LinkRecord
        {
            bool synthSaved = false;
            std::unique_ptr<juce::XmlElement> savedSynthState; // may be null: the instance had none
            std::uint8_t savedKind = 0;
            std::array<LinkedMapping, kLinkedMappingSlots> savedMappings{};
            bool notesSaved = false;
            NoteList savedNotes;
        };

        struct PeerLinks
        {
            Key notesSource = 0;
            Key synthSource = 0;
        };

        std::optional<PeerLinks> readPeerLinks (Key other);
        // Whether this instance may take from other by the given link: false for itself, for an
        // instance the registry no longer knows, or for one already taking from this instance by
        // that same link (the loop); itself and the loop also raise the refusal flag.
        bool mayTakeFrom (Key other, Key PeerLinks::*peerSource);
        bool copyFromSource (Key source, bool pushUndo);
        // Puts the source's notes in place of this instance's and records how far they are synced.
        void takeSourceNotes (const NoteList& notes, std::optional<std::uint64_t> sourceVersion, bool pushUndo);
        void unlinkRestoring (bool resyncFirst);
        void dropRecordIfUnusedLocked();
        // Ends the notes link: the saved own notes go, nothing counts as synced. linkMutex held.
        void forgetNotesLinkLocked();
        void restoreOwnSynthLocked (LinkRecord& record);

        const Key key;
        NoteSequence& live;
        LinkInstrumentSide& instrument;
        InstanceRegistry& registry;

        mutable std::mutex linkMutex;
        Key notesSource = 0;
        Key synthSource = 0;
        std::uint64_t syncedVersion = 0;
        std::uint64_t sourceVersionAtSync = 0;
        std::unique_ptr<LinkRecord> record;
        std::atomic<bool> linkRefused{false};
        std::atomic<std::uint64_t> copiesEpoch{0};
        bool attached = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (LinkedInstances)
    };
} // namespace quillotone
