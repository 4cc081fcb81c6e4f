/*
 * Lets one instance mirror another's notes or borrow its synth, and gives its own back when the
 * link ends. What it had before is kept in a record, made when a link first needs it and dropped
 * once neither link does. Key 0 stands for no source. Peers are reached through the registry,
 * whose mutex is held while it calls the providers and withPeer callbacks here; those then take
 * linkMutex. The order is therefore registry mutex first, and linkMutex must not be held when
 * calling the registry.
 */
#include "processor/instances/LinkedInstances.h"

#include "processor/PostedTasks.h"

namespace quillotone
{
    // Only stores references, so the sequence, the instrument side and the registry must outlive
    // this object. Nothing is registered until attach runs.
    LinkedInstances::LinkedInstances (const void* owner, NoteSequence& liveSequence, LinkInstrumentSide& side,
                                      InstanceRegistry& reg)
        : key (InstanceRegistry::keyOf (owner)), live (liveSequence), instrument (side), registry (reg)
    {
    }

    // The registry holds lambdas that capture this, so the entry has to go before the members they
    // use are destroyed.
    LinkedInstances::~LinkedInstances()
    {
        detach();
    }

    // Repeated calls do nothing while attached. The provider lambdas and the peer pointer use this
    // directly, which holds because detach removes them; the listener takes a weak reference,
    // since unregisterInstance calls copies of listeners outside the mutex and one may run while
    // this object is being detached.
    void LinkedInstances::attach()
    {
        if (attached)
            return;
        attached = true;
        registry.registerInstance (
            key, [this] { return versionForCopies(); }, [this] { return notesForCopies(); }, this);

        // Made here, on the constructing thread, so that no later thread has to create the master.
        juce::WeakReference<LinkedInstances> weak (this);
        registry.addGoneListener (key,
                                  [weak] (void* gone)
                                  {
                                      const auto goneKey = InstanceRegistry::keyOf (gone);
                                      // Link work belongs to the message thread; an instance destroyed
                                      // elsewhere has its news carried over.
                                      if (juce::MessageManager::existsAndIsCurrentThread())
                                      {
                                          // The weak reference gives null once the object is gone,
                                          // and the news is then dropped.
                                          if (auto* self = weak.get())
                                              self->instanceGone (goneKey);
                                      }
                                      else
                                          postWeakTask (weak, [goneKey] (LinkedInstances& self)
                                                        { self.instanceGone (goneKey); });
                                  });
    }

    // Once unregisterInstance returns, no provider of this object is still running or can start,
    // because they are called under the registry mutex and the entry was erased under it.
    // Mirroring or borrowing instances have been told by then, or have a task posted.
    void LinkedInstances::detach()
    {
        if (!attached)
            return;
        attached = false;
        registry.unregisterInstance (key);
    }

    //==============================================================================================
    std::optional<LinkedInstances::PeerLinks> LinkedInstances::readPeerLinks (Key other)
    {
        // Both sources are copied under the peer's linkMutex, so they belong to the same moment. A
        // registered key with a null peer gives an empty PeerLinks, which reads as no links; only
        // an unknown key gives nullopt.
        PeerLinks links;
        const bool known = registry.withPeer (other,
                                              [&links] (void* p)
                                              {
                                                  if (auto* peer = static_cast<LinkedInstances*> (p))
                                                  {
                                                      const std::lock_guard<std::mutex> lock (peer->linkMutex);
                                                      links.notesSource = peer->notesSource;
                                                      links.synthSource = peer->synthSource;
                                                  }
                                              });
        if (!known)
            return std::nullopt;
        return links;
    }

    // Stops two instances from taking the same thing from each other. peerSource selects which
    // link is compared, so B may borrow A's synth while A mirrors B's notes, but B mirroring A's
    // notes refuses A mirroring B's. Linking to oneself or back to a mirroring peer sets
    // linkRefused; an unknown peer just returns false.
    bool LinkedInstances::mayTakeFrom (Key other, Key PeerLinks::*peerSource)
    {
        if (other == key)
        {
            linkRefused.store (true);
            return false;
        }
        const auto peer = readPeerLinks (other);
        if (!peer.has_value())
            return false;
        if ((*peer).*peerSource == key)
        {
            linkRefused.store (true);
            return false;
        }
        return true;
    }

    // Must be called without linkMutex, as it calls the registry and takeSourceNotes locks it
    // again. False means the source is unknown, and the live notes are then untouched.
    bool LinkedInstances::copyFromSource (Key source, bool pushUndo)
    {
        // Version first: the notes read afterwards are at least that new.
        const auto sourceVersion = registry.getInstanceVersion (source);
        auto notes = registry.getInstanceNotes (source);
        if (!notes.has_value())
            return false;
        takeSourceNotes (*notes, sourceVersion, pushUndo);
        return true;
    }

    // Overwrites the live notes and records both versions as the point of agreement that
    // resyncIfNeeded compares against. The undo state has to be pushed before the overwrite to
    // hold the earlier notes.
    void LinkedInstances::takeSourceNotes (const NoteList& notes, std::optional<std::uint64_t> sourceVersion,
                                           bool pushUndo)
    {
        if (pushUndo)
            live.pushUndoState();
        live.setNotesRenumbered (notes);

        const std::lock_guard<std::mutex> lock (linkMutex);
        // Read after the write, so that the copy itself is not taken for a local edit. An absent
        // source version is stored as 0.
        syncedVersion = live.getVersion();
        sourceVersionAtSync = sourceVersion.value_or (0);
    }

    // The caller holds linkMutex. The record stays while either link is set or either half still
    // holds saved data, so ending a notes link does not lose the saved synth.
    void LinkedInstances::dropRecordIfUnusedLocked()
    {
        if (record != nullptr && notesSource == 0 && synthSource == 0 && !record->synthSaved && !record->notesSaved)
            record.reset();
    }

    // Clears the notes half of the link; the caller holds linkMutex and has already taken what it
    // needs from savedNotes. The epoch moves because notesForCopies now hands out the live notes
    // instead of the saved ones. Dropping the record comes last, since it tests the fields cleared
    // above.
    void LinkedInstances::forgetNotesLinkLocked()
    {
        if (record != nullptr)
        {
            record->savedNotes.clear();
            record->notesSaved = false;
        }
        notesSource = 0;
        syncedVersion = 0;
        sourceVersionAtSync = 0;
        copiesEpoch.fetch_add (1);
        dropRecordIfUnusedLocked();
    }

    //==============================================================================================
    bool LinkedInstances::linkNotesTo (Key other)
    {
        if (!mayTakeFrom (other, &PeerLinks::notesSource))
            return false;

        // Both reads happen before linkMutex is taken, keeping the lock order, and before any
        // state changes, so a source that has vanished leaves this instance as it was.
        const auto sourceVersion = registry.getInstanceVersion (other);
        auto notes = registry.getInstanceNotes (other);
        if (!notes.has_value())
            return false;

        {
            const std::lock_guard<std::mutex> lock (linkMutex);
            if (record == nullptr)
                record = std::make_unique<LinkRecord>();
            // Own notes are saved only when no link exists yet. Moving from source A straight to
            // source B keeps the first save; saving again would store A's notes as this instance's
            // own.
            if (!record->notesSaved && notesSource == 0)
            {
                record->savedNotes = live.getNotes();
                record->notesSaved = true;
            }
            // From here on copies of this instance get its own notes, not the mirrored ones.
            notesSource = other;
            copiesEpoch.fetch_add (1);
        }

        // Runs with linkMutex released, because takeSourceNotes locks it itself and the mutex is
        // taken once per thread. The undo state pushed there holds the notes from before the link.
        live.clearPlayingState();
        takeSourceNotes (*notes, sourceVersion, true);
        return true;
    }

    // Gives the notes put aside by linkNotesTo, and nothing when no notes link is active, even if
    // a record exists for a borrowed synth.
    std::optional<LinkedInstances::NoteList> LinkedInstances::savedOwnNotes() const
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        if (notesSource == 0 || record == nullptr || !record->notesSaved)
            return std::nullopt;
        return record->savedNotes;
    }

    // Copies without comparing versions, so local edits are replaced even when the source has not
    // moved. The source is read under the lock and used after it, because the registry must be
    // called without linkMutex.
    bool LinkedInstances::resyncLinkedNotes()
    {
        Key source = 0;
        {
            const std::lock_guard<std::mutex> lock (linkMutex);
            source = notesSource;
        }
        if (source == 0 || !registry.isRegistered (source))
            return false;
        return copyFromSource (source, true);
    }

    bool LinkedInstances::resyncIfNeeded()
    {
        Key source = 0;
        std::uint64_t synced = 0, sourceSynced = 0;
        {
            const std::lock_guard<std::mutex> lock (linkMutex);
            source = notesSource;
            synced = syncedVersion;
            sourceSynced = sourceVersionAtSync;
        }
        if (source == 0)
            return false;
        const auto sourceVersion = registry.getInstanceVersion (source);
        if (!sourceVersion.has_value())
            return false;
        // Either side moving triggers a copy. With 12 recorded for the live notes and 40 for the
        // source, 12 and 40 do nothing, while 13 and 40 (a local edit) or 12 and 41 (a source
        // change) copy again. Edits replaced this way are kept in the pushed undo state.
        if (live.getVersion() == synced && *sourceVersion == sourceSynced)
            return false;
        return copyFromSource (source, true);
    }

    void LinkedInstances::unlinkNotesKeepingCurrent()
    {
        Key source = 0;
        std::uint64_t synced = 0;
        {
            const std::lock_guard<std::mutex> lock (linkMutex);
            source = notesSource;
            synced = syncedVersion;
        }
        if (source == 0)
            return;
        // Only the live version is compared. Live notes that changed since the last sync are
        // replaced by the source's once more, if it is still registered; a change in the source
        // alone copies nothing.
        if (live.getVersion() != synced && registry.isRegistered (source))
            copyFromSource (source, true);

        const std::lock_guard<std::mutex> lock (linkMutex);
        // The own notes saved at link time are discarded here, and the live ones take their place
        // as this instance's notes.
        forgetNotesLinkLocked();
    }

    void LinkedInstances::unlinkNotesRestoringOwn()
    {
        unlinkRestoring (true);
    }

    // With resyncFirst the source's latest notes go into live before the own ones replace them, so
    // the undo state pushed below holds the mirrored notes as the source last had them.
    // instanceGone passes false: the source is normally still registered while its listeners run,
    // so the registered test alone would not prevent that copy.
    void LinkedInstances::unlinkRestoring (bool resyncFirst)
    {
        Key source = 0;
        {
            const std::lock_guard<std::mutex> lock (linkMutex);
            // Only a notes link has own notes to give back; a record kept for a borrowed synth
            // holds none, and restoring from it would wipe the notes.
            if (record == nullptr || notesSource == 0)
                return;
            source = notesSource;
        }
        if (resyncFirst && registry.isRegistered (source))
            copyFromSource (source, true);

        const std::lock_guard<std::mutex> lock (linkMutex);
        // linkMutex was released for the copy, so the record is looked at again before it is read.
        if (record == nullptr)
            return;
        live.pushUndoState();
        // Has to come before forgetNotesLinkLocked, which empties savedNotes and may destroy the
        // record.
        live.setNotesRenumbered (record->savedNotes);
        forgetNotesLinkLocked();
    }

    // Called by the registry with its mutex held, so it must not call back into it. A mirroring
    // instance hands out its saved own notes: if A mirrors B and B mirrors C, A receives B's own
    // notes and not C's.
    LinkedInstances::NoteList LinkedInstances::notesForCopies()
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        if (notesSource != 0 && record != nullptr)
            return record->savedNotes;
        return live.getNotes();
    }

    //==============================================================================================
    bool LinkedInstances::borrowSynthFrom (Key other)
    {
        if (!mayTakeFrom (other, &PeerLinks::synthSource))
            return false;

        // What the other instance plays, read while the registry vouches for it.
        std::unique_ptr<juce::XmlElement> otherState;
        std::uint8_t otherKind = 0;
        std::array<LinkedMapping, kLinkedMappingSlots> otherMappings{};
        const bool known = registry.withPeer (other,
                                              [&] (void* p)
                                              {
                                                  if (auto* source = static_cast<LinkedInstances*> (p))
                                                  {
                                                      // Everything is read in one callback, while the
                                                      // source cannot finish unregistering. State, kind
                                                      // and mappings are copied out so that the slower
                                                      // work of applying them happens after the registry
                                                      // mutex is released.
                                                      otherState = source->instrument.writeHostedSynthState();
                                                      otherKind = source->instrument.getInstrumentKind();
                                                      for (int i = 0; i < kLinkedMappingSlots; ++i)
                                                          otherMappings[(size_t)i] = source->instrument.getMapping (i);
                                                  }
                                              });
        if (!known)
            return false;

        {
            const std::lock_guard<std::mutex> lock (linkMutex);
            if (record == nullptr)
                record = std::make_unique<LinkRecord>();
            // Saved on the first borrow only. Borrowing from A and then from B leaves this
            // instance's own synth in the record, not A's, so restoring skips the borrowed ones.
            if (!record->synthSaved)
            {
                record->synthSaved = true;
                record->savedSynthState = instrument.writeHostedSynthState();
                record->savedKind = instrument.getInstrumentKind();
                for (int i = 0; i < kLinkedMappingSlots; ++i)
                {
                    auto m = instrument.getMapping (i);
                    // A negative target marks an unassigned slot, which is stored as a default
                    // mapping so that no leftover fields come back on restore.
                    record->savedMappings[(size_t)i] = m.target >= 0 ? m : LinkedMapping{};
                }
            }
        }

        if (otherState != nullptr)
        {
            instrument.setInstrumentKind (otherKind);
            instrument.unloadHostedSynth();
            // Only kind 0 is given a hosted state; for another kind the hosted synth stays
            // unloaded.
            if (otherKind == 0)
            {
                instrument.markHostedStateRestore();
                if (!instrument.restoreHostedSynthState (*otherState))
                {
                    // Unloading already took this instance's own synth away: give it back whole.
                    const std::lock_guard<std::mutex> lock (linkMutex);
                    restoreOwnSynthLocked (*record);
                    return false;
                }
            }
        }

        for (int i = 0; i < kLinkedMappingSlots; ++i)
        {
            const auto& m = otherMappings[(size_t)i];
            instrument.setMapping (i, m.target >= 0 ? m : LinkedMapping{});
        }

        // Set last, so getSynthSource reports the peer only after its synth and mappings are in
        // place. A failed restore above returns earlier with the source at 0.
        const std::lock_guard<std::mutex> lock (linkMutex);
        synthSource = other;
        return true;
    }

    // The caller holds linkMutex and passes the current record. The kind is set and the hosted
    // synth unloaded before the saved state is loaded, in the same order as when borrowing, and
    // the mappings follow once the synth is back.
    void LinkedInstances::restoreOwnSynthLocked (LinkRecord& r)
    {
        instrument.setInstrumentKind (r.savedKind);
        instrument.unloadHostedSynth();
        if (r.savedKind == 0 && r.savedSynthState != nullptr)
        {
            instrument.markHostedStateRestore();
            instrument.restoreHostedSynthState (*r.savedSynthState);
        }
        for (int i = 0; i < kLinkedMappingSlots; ++i)
            instrument.setMapping (i, r.savedMappings[(size_t)i]);

        r.synthSaved = false;
        r.savedSynthState.reset();
        r.savedMappings = {};
        synthSource = 0;
        // Comes last because the record is dropped only when synthSaved and synthSource are
        // already cleared. With no notes link left this destroys r, so nothing after it may use r.
        dropRecordIfUnusedLocked();
    }

    void LinkedInstances::restoreOwnSynth()
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        // Tests for a saved synth, so a record kept only for a notes link is left alone and a
        // second call does nothing.
        if (record == nullptr || !record->synthSaved)
            return;
        restoreOwnSynthLocked (*record);
    }

    // Called for every other instance that leaves, so both sources are compared with the key and
    // an unrelated one changes nothing. When the same instance supplied both, the synth is
    // restored first; the record survives that because notesSource is still set, and the notes can
    // then be restored from it.
    void LinkedInstances::instanceGone (Key other)
    {
        Key notes = 0, synth = 0;
        {
            const std::lock_guard<std::mutex> lock (linkMutex);
            notes = notesSource;
            synth = synthSource;
        }
        if (synth != 0 && synth == other)
            restoreOwnSynth();
        // The source is on its way out: its notes are not copied once more.
        if (notes != 0 && notes == other)
            unlinkRestoring (false);
    }

    //==============================================================================================
    std::optional<LinkedInstances::Key> LinkedInstances::getNotesSource() const
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        return notesSource != 0 ? std::optional<Key> (notesSource) : std::nullopt;
    }

    std::optional<LinkedInstances::Key> LinkedInstances::getSynthSource() const
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        return synthSource != 0 ? std::optional<Key> (synthSource) : std::nullopt;
    }

    std::uint64_t LinkedInstances::getSyncedVersion() const
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        return syncedVersion;
    }

    // True while either link, or anything saved for one, still needs the record, so it does not
    // tell which link is active.
    bool LinkedInstances::hasLinkRecord() const
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        return record != nullptr;
    }
} // namespace quillotone
