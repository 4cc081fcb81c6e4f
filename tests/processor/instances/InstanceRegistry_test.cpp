/*
 * Checks a registry in which instances of the plugin, identified by key, find one another and read
 * one another's notes. An instance registers callbacks for a version number and for its notes;
 * queries compare the version and fetch the notes again when it has moved, so the tests count
 * provider calls to tell a cached answer from a fresh one. Names, colours, links, view states and
 * gone-listeners hang on the same keys, and unregistering a key has to clear it out of the other
 * instances' sets too. Most tests build a registry of their own, so names start at 1 and nothing
 * carries over.
 */
#include "processor/instances/InstanceRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
    using quillotone::InstanceRegistry;
    using Key = InstanceRegistry::Key;

    // Sets the number and leaves the other fields at their defaults, since the tests tell notes
    // apart by number alone.
    NoteData noteAt (int number)
    {
        NoteData n;
        n.noteNumber = number;
        return n;
    }

    // A registered stand-in whose version and notes the test controls, counting provider calls.
    struct Stub
    {
        // A test must change this by hand after editing the notes; the registry has no other sign
        // that they changed.
        std::uint64_t version = 1;
        std::vector<NoteData> notes;
        int notesCalls = 0;

        // Both callbacks hold the stub's address, so a stub must stay where it is while it can
        // still be queried. A vector of stubs is therefore given its full size before the first
        // one registers.
        void registerWith (InstanceRegistry& r, Key key)
        {
            r.registerInstance (
                key, [this] { return version; },
                [this]
                {
                    // Counts fetches of the notes and not version queries, which are expected to
                    // happen far more often.
                    ++notesCalls;
                    return notes;
                });
        }
    };

    TEST (InstanceRegistry, NamesCountUpAndColoursFollowTheLiveCount)
    {
        InstanceRegistry r;
        Stub a, b, c, d;
        a.registerWith (r, 10);
        b.registerWith (r, 20);
        c.registerWith (r, 30);

        EXPECT_EQ (r.getInstanceName (10), "Quillotone 1");
        EXPECT_EQ (r.getInstanceName (20), "Quillotone 2");
        EXPECT_EQ (r.getInstanceName (30), "Quillotone 3");
        EXPECT_EQ (r.getInstanceColour (10), 0xFF6366F1u);
        EXPECT_EQ (r.getInstanceColour (20), 0xFFEC4899u);
        EXPECT_EQ (r.getInstanceColour (30), 0xFF14B8A6u);

        // The counter never goes back; the colour is picked by how many are registered now (two).
        r.unregisterInstance (20);
        // Instances 10 and 30 remain, so the colour index is 2, the one 30 already holds. Colours
        // can thus repeat among live instances, while the names stay distinct.
        d.registerWith (r, 40);
        EXPECT_EQ (r.getInstanceName (40), "Quillotone 4");
        EXPECT_EQ (r.getInstanceColour (40), InstanceRegistry::palette[2]);
        EXPECT_FALSE (r.isRegistered (20));
        EXPECT_EQ (r.getInstanceName (20), "");
        // A key that is not registered gives an empty name but no colour value at all, so a caller
        // must test the colour before using it.
        EXPECT_FALSE (r.getInstanceColour (20).has_value());
    }

    TEST (InstanceRegistry, ColoursWrapAfterEightInstances)
    {
        InstanceRegistry r;
        std::vector<Stub> stubs (10);
        for (size_t i = 0; i < stubs.size(); ++i)
            stubs[i].registerWith (r, 100 + i);
        // The tenth stub has i = 9 and takes palette[9 % 8], the second colour again.
        for (size_t i = 0; i < stubs.size(); ++i)
            EXPECT_EQ (r.getInstanceColour (100 + i), InstanceRegistry::palette[i % 8]) << i;
    }

    TEST (InstanceRegistry, RegisteringTwiceKeepsTheFirstEntry)
    {
        InstanceRegistry r;
        Stub first, second;
        first.notes = {noteAt (60)};
        second.notes = {noteAt (70), noteAt (71)};
        first.registerWith (r, 5);
        second.registerWith (r, 5);
        EXPECT_EQ (r.getNumInstances(), 1);
        EXPECT_EQ (r.getInstanceName (5), "Quillotone 1");
        auto notes = r.getInstanceNotes (5);
        ASSERT_TRUE (notes.has_value());
        ASSERT_EQ (notes->size(), 1u) << "the first providers stay";
        // The refused provider is not called even once, so its two notes cannot have reached the
        // cache.
        EXPECT_EQ (second.notesCalls, 0);

        Stub third;
        third.registerWith (r, 6);
        EXPECT_EQ (r.getInstanceName (6), "Quillotone 2") << "a refused registration does not count";
    }

    TEST (InstanceRegistry, RenameCases)
    {
        struct Case
        {
            Key key;
            juce::String name;
            juce::String expected;
        };
        // The rows run in order on one registry. The second follows "Lead" and shows that an empty
        // name falls back to the plain product name, without a number, instead of keeping the
        // previous one.
        const Case cases[] = {
            {1, "Lead", "Lead"}, {1, "", "Quillotone"}, {99, "Ghost", ""}, // not registered: nothing happens
        };
        InstanceRegistry r;
        Stub s;
        s.registerWith (r, 1);
        for (const auto& c : cases)
        {
            r.renameInstance (c.key, c.name);
            EXPECT_EQ (r.getInstanceName (c.key), c.expected) << c.name;
        }
        // Renaming an unknown key must not create an entry for it.
        EXPECT_FALSE (r.isRegistered (99));
    }

    TEST (InstanceRegistry, NotesAreFetchedOnlyWhenTheVersionMoves)
    {
        InstanceRegistry r;
        Stub s;
        s.notes = {noteAt (60)};
        s.registerWith (r, 1);

        ASSERT_EQ (r.getInstanceNotes (1)->size(), 1u);
        ASSERT_EQ (r.getInstanceNotes (1)->size(), 1u);
        EXPECT_EQ (s.notesCalls, 1) << "the first read fills the cache, the second uses it";

        // An edit without a version change stays invisible. Whoever supplies the notes has to move
        // the version with every edit, or readers go on seeing the old list.
        s.notes.push_back (noteAt (62));
        EXPECT_EQ (r.getInstanceNotes (1)->size(), 1u) << "same version: the cached copy";
        s.version = 2;
        EXPECT_EQ (r.getInstanceNotes (1)->size(), 2u);
        EXPECT_EQ (s.notesCalls, 2);
        // An unknown key gives no value, which keeps it distinct from a registered instance that
        // has no notes.
        EXPECT_FALSE (r.getInstanceNotes (2).has_value());
    }

    TEST (InstanceRegistry, ListingRefreshesEveryEntryAndMarksTheCaller)
    {
        InstanceRegistry r;
        Stub me, other;
        me.notes = {noteAt (1)};
        other.notes = {noteAt (2), noteAt (3)};
        me.registerWith (r, 1);
        other.registerWith (r, 2);

        // The argument is the caller's key, used to mark its own row; the listing still includes
        // that row.
        const auto list = r.listInstances (1);
        ASSERT_EQ (list.size(), 2u);
        EXPECT_EQ (list[0].key, 1u);
        EXPECT_TRUE (list[0].isSelf);
        EXPECT_FALSE (list[1].isSelf);
        EXPECT_EQ (list[0].cachedNoteCount, 1) << "the caller's own entry is refreshed too";
        EXPECT_EQ (list[1].cachedNoteCount, 2);
        EXPECT_EQ (list[1].name, "Quillotone 2");
        EXPECT_EQ (me.notesCalls, 1);
        EXPECT_EQ (other.notesCalls, 1);
    }

    TEST (InstanceRegistry, AloneThereAreNoOthersAndNoLinkedNotes)
    {
        InstanceRegistry r;
        Stub me;
        me.notes = {noteAt (60), noteAt (61)};
        me.registerWith (r, 7);

        // One registered instance less the caller makes 0. Key 8 is not registered, so there is
        // nothing to leave out and the count stays 1.
        EXPECT_EQ (r.countOtherInstances (7), 0);
        EXPECT_EQ (r.countOtherInstances (8), 1) << "an unregistered caller counts everyone";
        const auto list = r.listInstances (7);
        ASSERT_EQ (list.size(), 1u);
        EXPECT_TRUE (list[0].isSelf);
        // This overload takes the caller and a set of keys to leave out, and gathers the notes of
        // the others into one list. The one with a single key returns that instance's own notes as
        // an optional.
        EXPECT_TRUE (r.getInstanceNotes (7, {}).empty());
        EXPECT_EQ (r.getInstanceName (123), "");
    }

    TEST (InstanceRegistry, LinkedNotesComeInIdentityOrderWithTheirOwners)
    {
        InstanceRegistry r;
        Stub me, low, high;
        me.notes = {noteAt (1)};
        low.notes = {noteAt (10), noteAt (11)};
        high.notes = {noteAt (20)};
        // Registered out of key order: the answer follows the keys, not the registrations.
        high.registerWith (r, 30);
        me.registerWith (r, 20);
        low.registerWith (r, 10);
        r.renameInstance (10, "Bass");

        const auto notes = r.getInstanceNotes (20, {});
        // Two notes from key 10 and one from key 30; the caller's single note is left out.
        ASSERT_EQ (notes.size(), 3u);
        // The two arrays run in parallel, one element per note: key 10 gives 10 and 11 in their
        // stored order, then key 30 gives 20.
        const int expectedNumbers[] = {10, 11, 20};
        const Key expectedKeys[] = {10, 10, 30};
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].note.noteNumber, expectedNumbers[i]) << i;
            EXPECT_EQ (notes[i].key, expectedKeys[i]) << i;
            // Owner details are repeated on every note, so a reader can draw one without asking
            // the registry again. The colour is dereferenced directly because these keys are all
            // registered.
            EXPECT_EQ (notes[i].colour, *r.getInstanceColour (expectedKeys[i])) << i;
            EXPECT_EQ (notes[i].name, r.getInstanceName (expectedKeys[i])) << i;
        }
        EXPECT_EQ (notes[0].name, "Bass");
        EXPECT_EQ (me.notesCalls, 0) << "the caller's own entry is neither read nor reported";
    }

    TEST (InstanceRegistry, ExcludedInstanceIsListedButNotReadForNotes)
    {
        InstanceRegistry r;
        Stub me, excluded, shown;
        excluded.notes = {noteAt (40)};
        shown.notes = {noteAt (50)};
        me.registerWith (r, 1);
        excluded.registerWith (r, 2);
        shown.registerWith (r, 3);

        // The set holds the keys to leave out, so key 3 is the one remaining source.
        const auto notes = r.getInstanceNotes (1, {2});
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].key, 3u);
        EXPECT_EQ (excluded.notesCalls, 0) << "an excluded entry is not refreshed";

        const auto list = r.listInstances (1);
        ASSERT_EQ (list.size(), 3u);
        EXPECT_EQ (list[1].key, 2u);
        EXPECT_EQ (list[1].cachedNoteCount, 1) << "the listing still refreshes it";
        // This single fetch comes from the listing; the notes query before it made none.
        EXPECT_EQ (excluded.notesCalls, 1);
    }

    TEST (InstanceRegistry, AnEditElsewhereShowsAtTheNextQueryAndOnlyThen)
    {
        InstanceRegistry r;
        Stub me, other;
        other.notes = {noteAt (60)};
        me.registerWith (r, 1);
        other.registerWith (r, 2);

        ASSERT_EQ (r.getInstanceNotes (1, {}).size(), 1u);
        // With the query above, this makes 1 + 5 * 2 = 11 queries of both kinds, answered by one
        // fetch.
        for (int i = 0; i < 5; ++i)
        {
            r.getInstanceNotes (1, {});
            r.listInstances (1);
        }
        EXPECT_EQ (other.notesCalls, 1) << "no edit: the cached copy serves every query";

        other.notes.push_back (noteAt (62));
        other.version = 2;
        // The listing meets the new version first and fetches. The notes query after it finds the
        // cache already current, so the total rises to 2 and not to 3.
        EXPECT_EQ (r.listInstances (1)[1].cachedNoteCount, 2);
        EXPECT_EQ (r.getInstanceNotes (1, {}).size(), 2u);
        EXPECT_EQ (other.notesCalls, 2);
    }

    TEST (InstanceRegistry, AnEntryWithoutVersionProviderKeepsAnEmptyCache)
    {
        InstanceRegistry r;
        Stub me;
        me.registerWith (r, 1);
        int calls = 0;
        // Without a version there is nothing to compare, so the notes provider is never asked. The
        // entry is still listed and counted, with a note count of 0.
        r.registerInstance (2, nullptr,
                            [&calls]
                            {
                                ++calls;
                                return std::vector<NoteData> {noteAt (70)};
                            });

        const auto list = r.listInstances (1);
        ASSERT_EQ (list.size(), 2u);
        EXPECT_EQ (list[1].cachedNoteCount, 0);
        EXPECT_TRUE (r.getInstanceNotes (1, {}).empty());
        EXPECT_EQ (calls, 0);
        EXPECT_EQ (r.countOtherInstances (1), 1);
    }

    TEST (InstanceRegistry, AutoLinkReachesOnlyLaterInstances)
    {
        InstanceRegistry r;
        Stub a, b, c, d;
        a.registerWith (r, 1);
        b.registerWith (r, 2);
        // Switched on after 1 and 2 have registered and before 3 and 4, so the link set shows
        // which side of that moment an instance came from.
        r.setAutoLink (2, true);
        c.registerWith (r, 3);
        d.registerWith (r, 4);

        const auto links = r.getLinkEntry (2);
        EXPECT_TRUE (links.autoLink);
        EXPECT_EQ (links.linked, (std::set<Key>{3, 4}));
        // Instance 1 did not ask for automatic links, so the later arrivals leave its set empty.
        EXPECT_TRUE (r.getLinkEntry (1).linked.empty());

        // An instance that goes leaves nobody's link set pointing at its address.
        r.unregisterInstance (3);
        EXPECT_EQ (r.getLinkEntry (2).linked, (std::set<Key>{4}));
        // Linking an instance to itself is ignored without an error, and the existing link to 4
        // stays.
        r.setLinked (2, 2, true);
        EXPECT_EQ (r.getLinkEntry (2).linked, (std::set<Key>{4})) << "no link to itself";
    }

    TEST (InstanceRegistry, GoneListenersHearOthersAndMayCallBack)
    {
        InstanceRegistry r;
        Stub a, b, c;
        a.registerWith (r, 1);
        b.registerWith (r, 2);
        c.registerWith (r, 3);

        std::vector<std::pair<Key, Key>> heard; // (listener owner, gone key)
        std::vector<bool> goneStillKnown;
        // The owner is captured by value because the loop variable is gone by the time a listener
        // runs; the two vectors are captured by reference and outlive the calls made below.
        for (Key owner : {Key{1}, Key{2}, Key{3}})
            r.addGoneListener (owner,
                               [&, owner] (void* gone)
                               {
                                   // The pointer serves as an identity here. It is turned back
                                   // into a key and not dereferenced, as these small numeric keys
                                   // are not addresses of real objects.
                                   const auto key = InstanceRegistry::keyOf (gone);
                                   heard.emplace_back (owner, key);
                                   // Listeners run with the mutex released, so this must not deadlock.
                                   goneStillKnown.push_back (r.isRegistered (key));
                               });

        r.unregisterInstance (2);
        // Listeners 1 and 3 hear of 2, in the order of their keys; 2 is not told about its own
        // departure.
        EXPECT_EQ (heard, (std::vector<std::pair<Key, Key>>{{1, 2}, {3, 2}}));
        EXPECT_FALSE (r.isRegistered (2));

        heard.clear();
        r.unregisterInstance (1);
        EXPECT_EQ (heard, (std::vector<std::pair<Key, Key>>{{3, 1}})) << "the listener of 2 left with it";
    }

    TEST (InstanceRegistry, PeersAreOnlyVisitedWhileRegistered)
    {
        InstanceRegistry r;
        int peerObject = 7;
        // The last argument is the object handed to visitors. The stubs leave it out, as their
        // tests never visit a peer.
        r.registerInstance (
            1, [] { return std::uint64_t{0}; }, [] { return std::vector<NoteData>{}; }, &peerObject);
        void* seen = nullptr;
        // The result tells whether the callback was run, so a caller can notice that the peer is
        // gone.
        EXPECT_TRUE (r.withPeer (1, [&] (void* p) { seen = p; }));
        EXPECT_EQ (seen, &peerObject);
        r.unregisterInstance (1);
        // Cleared first, since the pointer from the first visit would otherwise hide whether the
        // callback ran again.
        seen = nullptr;
        EXPECT_FALSE (r.withPeer (1, [&] (void* p) { seen = p; }));
        EXPECT_EQ (seen, nullptr);
    }

    TEST (InstanceRegistry, ProcessWideRegistryIsOneObject)
    {
        EXPECT_EQ (&InstanceRegistry::get(), &InstanceRegistry::get());
    }
    TEST (InstanceRegistry, AViewMeetsNewcomersHiddenKeepsItsChoicesAndForgetsTheGone)
    {
        InstanceRegistry r;
        Stub a, b, c;
        a.registerWith (r, 10);
        b.registerWith (r, 20);
        // A view that has not met anyone yet is marked as such, which keeps it distinct from one
        // whose hidden set was emptied by choice.
        EXPECT_FALSE (r.getLinkViewState (10).initialised);

        EXPECT_EQ (r.meetNewInstances (10), (std::set<Key> {20}));
        EXPECT_TRUE (r.getLinkViewState (10).initialised);
        // Shown by choice: meeting again does not hide it.
        r.storeHiddenInstances (10, {});
        // The stored choice emptied the hidden set, but 20 is still among those seen. The next
        // meeting therefore answers with 30 alone.
        c.registerWith (r, 30);
        EXPECT_EQ (r.meetNewInstances (10), (std::set<Key> {30}));
        // The seen set gathers everyone met so far and leaves out the view's own key.
        EXPECT_EQ (r.getLinkViewState (10).seen, (std::set<Key> {20, 30}));

        // An instance that goes away leaves the others' views; one made at its address is new.
        r.unregisterInstance (30);
        EXPECT_EQ (r.getLinkViewState (10).seen, (std::set<Key> {20}));
        // The departed key has to leave the hidden set as well as the seen one, or a newcomer
        // under the same key would inherit the old choice.
        EXPECT_TRUE (r.getLinkViewState (10).hidden.empty());
        c.registerWith (r, 30);
        EXPECT_EQ (r.meetNewInstances (10), (std::set<Key> {30}));
        // Its own view goes with it.
        r.unregisterInstance (10);
        // Asking for the view of an unregistered key is allowed and gives a fresh, uninitialised
        // state.
        EXPECT_FALSE (r.getLinkViewState (10).initialised);
    }

    TEST (InstanceRegistry, SharedNotesAreTheCachedListsAndOutliveTheirInstance)
    {
        InstanceRegistry r;
        Stub a, b;
        b.notes = {noteAt (60), noteAt (62)};
        a.registerWith (r, 10);
        b.registerWith (r, 20);
        // Returns one element per other instance, with pointers to its name and note list, where
        // the flat query returns one element per note.
        const auto shared = r.shareInstanceNotes (10, {});
        ASSERT_EQ (shared.size(), 1u);
        EXPECT_EQ (shared[0].key, 20u);
        EXPECT_EQ (*shared[0].name, "Quillotone 2");
        EXPECT_EQ (shared[0].notes->size(), 2u);
        EXPECT_TRUE (r.shareInstanceNotes (10, {20}).empty());
        // Unchanged version: the same list, no provider call.
        const int calls = b.notesCalls;
        // Compares the pointers and not the contents: an unchanged version must hand out the very
        // same list.
        EXPECT_EQ (r.shareInstanceNotes (10, {})[0].notes, shared[0].notes);
        EXPECT_EQ (b.notesCalls, calls);
        r.unregisterInstance (20);
        // The element still holds the list after its owner has left, so a reader may finish with
        // it; here the second note is read back.
        EXPECT_EQ ((*shared[0].notes)[1].noteNumber, 62);
    }

    // What one instance's roll shows is kept for the others to read; a closed instance leaves it.
    TEST (InstanceRegistry, WatchedInstancesAreStoredPerCallerAndLoseAClosedInstance)
    {
        InstanceRegistry r;
        Stub a, b, c;
        a.registerWith (r, 10);
        b.registerWith (r, 30);
        c.registerWith (r, 20);
        // Registered as 10, 30, 20, yet listed in ascending order.
        EXPECT_EQ (r.listKeys(), (std::vector<Key> {10, 20, 30}));
        r.publishWatchedInstances (10, {20, 30});
        EXPECT_EQ (r.getLinkViewState (10).watched, (std::set<Key> {20, 30}));
        // One publication has been made, so the count is 1.
        EXPECT_EQ (r.getLinkViewState (10).watchedPublications, 1u);
        // The set belongs to the instance that published it; being watched by 10 changes nothing
        // in the state of 20.
        EXPECT_TRUE (r.getLinkViewState (20).watched.empty());
        r.unregisterInstance (30);
        // Removal reaches into the published set without a new publication by its owner.
        EXPECT_EQ (r.getLinkViewState (10).watched, (std::set<Key> {20}));
        EXPECT_EQ (r.listKeys(), (std::vector<Key> {10, 20}));
    }
} // namespace
