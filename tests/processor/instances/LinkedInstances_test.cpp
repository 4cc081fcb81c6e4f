/*
 * Checks how one instance mirrors another's notes and borrows its synth, and how both links are
 * undone. The first tests pair a fake instrument with a real note sequence and a local registry,
 * so each starts with no instances. The last ones repeat the main paths with real processors on
 * the shared registry. A link saves the copy's own notes or instrument, overwrites them from the
 * source and later either gives them back or drops them. Losing the source counts as a restore.
 */
#include "processor/instances/LinkedInstances.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using quillotone::InstanceRegistry;
    using quillotone::LinkedInstances;
    using quillotone::LinkedMapping;

    // The smallest real owner of a link: its own notes and an instrument whose state the test sees.
    struct FakeInstrument : quillotone::LinkInstrumentSide
    {
        juce::String hostedPlugin; // empty: no hosted synth loaded
        bool hasHostedState = true;
        bool restoreFails = false;
        std::uint8_t kind = 1;
        // Value-initialised, so a slot no test sets compares equal to LinkedMapping{}; the tests
        // use that to recognise an unmapped slot.
        std::array<LinkedMapping, quillotone::kLinkedMappingSlots> mappings{};

        // The state is one element carrying the plugin name, which restoreHostedSynthState reads
        // back from the same attribute. With hasHostedState false it returns null, the case of an
        // instrument with nothing to save.
        std::unique_ptr<juce::XmlElement> writeHostedSynthState() override
        {
            if (!hasHostedState)
                return nullptr;
            auto e = std::make_unique<juce::XmlElement> ("Hosted");
            e->setAttribute ("plugin", hostedPlugin);
            return e;
        }
        // The failure switch is tested before anything is assigned, so a failed restore leaves
        // hostedPlugin as it was.
        bool restoreHostedSynthState (const juce::XmlElement& state) override
        {
            if (restoreFails)
                return false;
            hostedPlugin = state.getStringAttribute ("plugin");
            return true;
        }
        void unloadHostedSynth() override { hostedPlugin = {}; }
        void markHostedStateRestore() override {}
        std::uint8_t getInstrumentKind() override { return kind; }
        void setInstrumentKind (std::uint8_t k) override { kind = k; }
        LinkedMapping getMapping (int slot) override { return mappings[(size_t)slot]; }
        void setMapping (int slot, const LinkedMapping& m) override { mappings[(size_t)slot] = m; }
    };

    // Stands in for a processor: it owns the notes and the instrument, and its links object works
    // on both by reference. Tests change live and instrument directly, as a user's edit would, and
    // then ask links what it does about it.
    struct Owner
    {
        explicit Owner (InstanceRegistry& r, std::vector<int> pitches) : links (this, live, instrument, r)
        {
            // The note count before each add serves as the start beat, so {60, 62} puts 60 on beat
            // 0 and 62 on beat 1. Distinct, rising beats keep the order of pitches() predictable.
            for (int p : pitches)
                live.addNote (p, (double)live.getNoteCount(), 1.0);
            // Attached only once the notes are in place, so the instance joins the registry with
            // its starting content complete.
            links.attach();
        }

        // Pitches in the order the sequence holds its notes; starts and lengths are not compared
        // by the tests that use this.
        std::vector<int> pitches()
        {
            std::vector<int> out;
            for (const auto& n : live.getNotes())
                out.push_back (n.noteNumber);
            return out;
        }

        // Declaration order matters: links holds references to the two members above it. Being
        // last, it is built after them and destroyed before them, so its teardown can still reach
        // the notes and the instrument.
        NoteSequence live;
        FakeInstrument instrument;
        LinkedInstances links;
    };

    using Pitches = std::vector<int>;

    TEST (LinkedNotes, CopyFollowsItsSourceAndEditsOnTheCopyAreReplaced)
    {
        InstanceRegistry r;
        Owner a (r, {60, 62}), b (r, {70, 71, 72});

        ASSERT_TRUE (a.links.linkNotesTo (b.links.getKey()));
        EXPECT_EQ (a.pitches(), (Pitches{70, 71, 72}));
        EXPECT_EQ (a.links.getNotesSource(), b.links.getKey());
        // The return value tells whether anything was copied. With neither side changed since
        // linkNotesTo, the tick must not rewrite the sequence.
        EXPECT_FALSE (a.links.resyncIfNeeded()) << "nothing moved since the copy";

        // An edit on the copy is replaced at the next tick.
        a.live.addNote (40, 9.0, 1.0);
        // The copy briefly holds 70, 71, 72 and 40. The link is one-way, so the resync drops the
        // 40 and does not send it to the source.
        EXPECT_TRUE (a.links.resyncIfNeeded());
        EXPECT_EQ (a.pitches(), (Pitches{70, 71, 72}));

        // So is a change of the source.
        b.live.addNote (73, 5.0, 1.0);
        EXPECT_TRUE (a.links.resyncIfNeeded());
        EXPECT_EQ (a.pitches(), (Pitches{70, 71, 72, 73}));
    }

    TEST (LinkedNotes, RestoringBringsBackTheNotesFromBeforeTheFirstLinkAsOneUndoStep)
    {
        InstanceRegistry r;
        Owner a (r, {60, 62}), b (r, {70}), c (r, {80, 81});

        ASSERT_TRUE (a.links.linkNotesTo (b.links.getKey()));
        ASSERT_TRUE (a.links.linkNotesTo (c.links.getKey())) << "moving the link keeps the first saved notes";
        // The copy now shows C's notes, yet the saved set must still be {60, 62}. Had the second
        // link saved again, it would have stored B's 70 and the restore below would return that.
        EXPECT_EQ (a.pitches(), (Pitches{80, 81}));

        a.links.unlinkNotesRestoringOwn();
        EXPECT_EQ (a.pitches(), (Pitches{60, 62}));
        EXPECT_FALSE (a.links.getNotesSource().has_value());
        // With no notes link and no synth link left there is nothing to give back, so the saved
        // record goes too.
        EXPECT_FALSE (a.links.hasLinkRecord());
        a.live.undo();
        EXPECT_EQ (a.pitches(), (Pitches{80, 81})) << "one undo step takes the restore back";
    }

    TEST (LinkedNotes, UnlinkKeepingCurrentLeavesTheMirroredNotes)
    {
        InstanceRegistry r;
        Owner a (r, {60}), b (r, {70, 71});
        ASSERT_TRUE (a.links.linkNotesTo (b.links.getKey()));
        a.live.addNote (10, 8.0, 1.0); // an edit not yet replaced
        // Keeping the current notes means keeping the source's: a last resync runs before the link
        // is cut, so the stray 10 does not survive.
        a.links.unlinkNotesKeepingCurrent();
        EXPECT_EQ (a.pitches(), (Pitches{70, 71})) << "resynced first";
        EXPECT_FALSE (a.links.getNotesSource().has_value());
        // Zero is the value for no link, so a later link does not start from a stale source
        // version.
        EXPECT_EQ (a.links.getSyncedVersion(), 0u);
        EXPECT_FALSE (a.links.hasLinkRecord());
    }

    TEST (LinkedNotes, LinksDoNotChainAndLoopsAreRefused)
    {
        InstanceRegistry r;
        Owner a (r, {60}), b (r, {70}), c (r, {80});

        ASSERT_TRUE (a.links.linkNotesTo (c.links.getKey()));
        // B asks A, which mirrors C: it gets A's own notes.
        ASSERT_TRUE (b.links.linkNotesTo (a.links.getKey()));
        // Readers of a mirroring instance are given its saved notes, here A's 60 and not C's 80.
        // That keeps a link one step deep.
        EXPECT_EQ (b.pitches(), (Pitches{60}));

        // A mirrors C, so C mirroring A would be a loop.
        const auto before = c.pitches();
        EXPECT_FALSE (c.links.linkNotesTo (a.links.getKey()));
        EXPECT_TRUE (c.links.isLinkRefused());
        EXPECT_EQ (c.pitches(), before);
        EXPECT_FALSE (c.links.getNotesSource().has_value());
        // isLinkRefused only looks at the flag, while takeLinkRefused returns it and clears it, so
        // one refusal is reported once.
        EXPECT_TRUE (c.links.takeLinkRefused());
        EXPECT_FALSE (c.links.isLinkRefused());

        EXPECT_FALSE (a.links.linkNotesTo (a.links.getKey())) << "an instance cannot mirror itself";
    }

    TEST (LinkedNotes, UnlinkingTheCopyOfACopyShowsTheNewNotesToReaders)
    {
        InstanceRegistry r;
        Owner a (r, {60}), b (r, {70});
        ASSERT_TRUE (a.links.linkNotesTo (b.links.getKey()));
        // A's live notes are already B's 70 here, but the registry hands out the saved 60 while
        // the link stands.
        EXPECT_EQ (r.getInstanceNotes (a.links.getKey())->size(), 1u);
        EXPECT_EQ (r.getInstanceNotes (a.links.getKey())->front().noteNumber, 60);
        // After unlinking, A's live notes are B's copy; a reader must not keep the old saved notes.
        a.links.unlinkNotesKeepingCurrent();
        EXPECT_EQ (r.getInstanceNotes (a.links.getKey())->front().noteNumber, 70);
    }

    TEST (LinkedNotes, LinkingToAnUnknownInstanceDoesNothing)
    {
        InstanceRegistry r;
        Owner a (r, {60});
        // No instance in this registry has that key. Both kinds of link must fail before saving
        // anything, which the missing link record shows.
        EXPECT_FALSE (a.links.linkNotesTo (12345));
        EXPECT_FALSE (a.links.borrowSynthFrom (12345));
        EXPECT_EQ (a.pitches(), (Pitches{60}));
        EXPECT_FALSE (a.links.hasLinkRecord());
    }

    TEST (LinkedSynth, BorrowCopiesKindAndMappingsAndRestoreGivesThemBack)
    {
        InstanceRegistry r;
        Owner a (r, {60}), b (r, {70});
        a.instrument.kind = 2;
        // Slot 3 is filled only in A and slot 0 only in B, so the test can tell a full replacement
        // from a merge: borrowing must clear 3 as well as set 0.
        a.instrument.mappings[3] = {11, 0, "Cutoff"};
        b.instrument.kind = 4;
        b.instrument.mappings[0] = {5, 1, "Drive"};

        ASSERT_TRUE (a.links.borrowSynthFrom (b.links.getKey()));
        EXPECT_EQ (a.instrument.kind, 4);
        EXPECT_EQ (a.instrument.mappings[0], (LinkedMapping{5, 1, "Drive"}));
        EXPECT_EQ (a.instrument.mappings[3], LinkedMapping{}) << "unmapped in the source: unmapped here";
        EXPECT_EQ (a.links.getSynthSource(), b.links.getKey());

        a.links.restoreOwnSynth();
        EXPECT_EQ (a.instrument.kind, 2);
        EXPECT_EQ (a.instrument.mappings[3], (LinkedMapping{11, 0, "Cutoff"}));
        // The restore also replaces every slot checked here: slot 0, which A never had mapped,
        // must lose the borrowed entry.
        EXPECT_EQ (a.instrument.mappings[0], LinkedMapping{});
        EXPECT_FALSE (a.links.hasLinkRecord());
    }

    TEST (LinkedSynth, HostedSynthIsRestoredAndAFailedBorrowKeepsOwnInstrument)
    {
        InstanceRegistry r;
        Owner a (r, {60}), b (r, {70});
        a.instrument.kind = 0;
        a.instrument.hostedPlugin = "Mine";
        b.instrument.kind = 0;
        b.instrument.hostedPlugin = "Theirs";

        ASSERT_TRUE (a.links.borrowSynthFrom (b.links.getKey()));
        EXPECT_EQ (a.instrument.hostedPlugin, "Theirs");
        a.links.restoreOwnSynth();
        EXPECT_EQ (a.instrument.hostedPlugin, "Mine");

        // The borrow now fails at the point where the hosted state is applied. The kind stays 0
        // and no source or record may remain, or a later restore would act on a link that never
        // came about.
        a.instrument.restoreFails = true;
        EXPECT_FALSE (a.links.borrowSynthFrom (b.links.getKey()));
        EXPECT_EQ (a.instrument.kind, 0);
        EXPECT_FALSE (a.links.getSynthSource().has_value());
        EXPECT_FALSE (a.links.hasLinkRecord());
    }

    TEST (LinkedSynth, MutualBorrowIsRefusedAndSynthLinkDoesNotTouchNotes)
    {
        InstanceRegistry r;
        Owner a (r, {60}), b (r, {70});
        ASSERT_TRUE (a.links.borrowSynthFrom (b.links.getKey()));
        // A already borrows from B, so the reverse would make each the other's source. The refusal
        // raises the same flag as a refused notes link.
        EXPECT_FALSE (b.links.borrowSynthFrom (a.links.getKey()));
        EXPECT_TRUE (b.links.isLinkRefused());

        // Restoring notes without a notes link must not wipe the notes with the synth record's nothing.
        a.links.unlinkNotesRestoringOwn();
        EXPECT_EQ (a.pitches(), (Pitches{60}));
        EXPECT_TRUE (a.links.hasLinkRecord()) << "the synth link still uses it";
    }

    TEST (LinkedInstancesGoing, SourceGoingAwayRestoresNotesAndSynth)
    {
        InstanceRegistry r;
        Owner a (r, {60, 64});
        a.instrument.kind = 2;
        a.instrument.mappings[7] = {3, 0, "Mine"};
        // Held by pointer so that B can be destroyed in the middle of the test while A and C live
        // on.
        auto b = std::make_unique<Owner> (r, Pitches{70});
        b->instrument.kind = 3;
        Owner c (r, {80});

        ASSERT_TRUE (a.links.linkNotesTo (b->links.getKey()));
        ASSERT_TRUE (a.links.borrowSynthFrom (b->links.getKey()));
        ASSERT_TRUE (c.links.linkNotesTo (a.links.getKey()));
        // Read before the reset, since B can no longer be asked for its key afterwards.
        const auto bKey = b->links.getKey();

        // Destroying B makes A drop both links at once: its notes, kind and mappings return
        // without any call on A.
        b.reset();
        EXPECT_FALSE (r.isRegistered (bKey));
        EXPECT_EQ (a.pitches(), (Pitches{60, 64}));
        EXPECT_EQ (a.instrument.kind, 2);
        EXPECT_EQ (a.instrument.mappings[7], (LinkedMapping{3, 0, "Mine"}));
        EXPECT_FALSE (a.links.hasLinkRecord());
        EXPECT_EQ (c.links.getNotesSource(), a.links.getKey()) << "C's link to A is untouched";
        // A and C remain registered; only B has left.
        EXPECT_EQ (r.getNumInstances(), 2);
    }

    //==============================================================================================
    // The same with real processors on the process-wide registry.
    struct ProcessorPitches
    {
        static Pitches of (QuillotoneAudioProcessor& p)
        {
            Pitches out;
            for (const auto& n : p.getLiveSequence().getNotes())
                out.push_back (n.noteNumber);
            return out;
        }
    };

    TEST (LinkedProcessors, ThreeProcessorsLinkUnlinkAndOneGoesAway)
    {
        auto& registry = InstanceRegistry::get();
        // The registry is shared by the whole process, so counts are compared with this starting
        // value and not with fixed numbers.
        const int before = registry.getNumInstances();

        auto a = std::make_unique<QuillotoneAudioProcessor>();
        auto b = std::make_unique<QuillotoneAudioProcessor>();
        auto c = std::make_unique<QuillotoneAudioProcessor>();
        ASSERT_EQ (registry.getNumInstances(), before + 3);
        const auto keyA = a->getLinks().getKey(), keyB = b->getLinks().getKey(), keyC = c->getLinks().getKey();
        EXPECT_EQ (keyA, InstanceRegistry::keyOf (a.get()));
        EXPECT_NE (registry.getInstanceName (keyA), registry.getInstanceName (keyB));

        a->getLiveSequence().addNote (60, 0.0, 1.0);
        b->getLiveSequence().addNote (70, 0.0, 1.0);
        b->getLiveSequence().addNote (72, 1.0, 1.0);
        c->getLiveSequence().addNote (80, 0.0, 1.0);
        a->setRequestedInstrumentKind (1);
        b->setRequestedInstrumentKind (4);
        // Maps slot 2 in B only, so A's name for that slot shows whether the mappings were
        // borrowed and later given back.
        b->mapParameter (2, 17, "Res", 0);

        ASSERT_TRUE (a->getLinks().linkNotesTo (keyB));
        ASSERT_TRUE (a->getLinks().borrowSynthFrom (keyB));
        EXPECT_EQ (ProcessorPitches::of (*a), (Pitches{70, 72}));
        EXPECT_EQ (a->getRequestedInstrumentKind(), 4);
        EXPECT_EQ (a->getMappedParameterName (2), "Res");

        // C mirrors A and gets A's own notes, not B's.
        ASSERT_TRUE (c->getLinks().linkNotesTo (keyA));
        EXPECT_EQ (ProcessorPitches::of (*c), (Pitches{60}));
        EXPECT_FALSE (b->getLinks().linkNotesTo (keyA)) << "B -> A while A mirrors B is a loop";

        // B goes: A gets its own notes, instrument and mappings back.
        b.reset();
        EXPECT_FALSE (registry.isRegistered (keyB));
        EXPECT_EQ (ProcessorPitches::of (*a), (Pitches{60}));
        EXPECT_EQ (a->getRequestedInstrumentKind(), 1);
        // A had nothing in slot 2 before the borrow, so its restored name is empty.
        EXPECT_EQ (a->getMappedParameterName (2), "");
        EXPECT_FALSE (a->getLinks().getSynthSource().has_value());

        // C unlinks and gets its own notes back.
        c->getLinks().unlinkNotesRestoringOwn();
        // C's saved 80 outlived both A's link to B and the loss of B, because C's record belongs
        // to its own link.
        EXPECT_EQ (ProcessorPitches::of (*c), (Pitches{80}));

        c.reset();
        a.reset();
        EXPECT_FALSE (registry.isRegistered (keyA));
        EXPECT_FALSE (registry.isRegistered (keyC));
        EXPECT_EQ (registry.getNumInstances(), before);
    }

    TEST (LinkedProcessors, TwoProcessorsLinkAndTheCopyGoesFirst)
    {
        auto& registry = InstanceRegistry::get();
        auto a = std::make_unique<QuillotoneAudioProcessor>();
        auto b = std::make_unique<QuillotoneAudioProcessor>();
        b->getLiveSequence().addNote (65, 0.0, 2.0);
        ASSERT_TRUE (a->getLinks().linkNotesTo (b->getLinks().getKey()));
        EXPECT_EQ (ProcessorPitches::of (*a), (Pitches{65}));
        const auto keyA = a->getLinks().getKey();
        a.reset(); // the copy goes; the source keeps its notes and hears of it without harm
        EXPECT_FALSE (registry.isRegistered (keyA));
        // Removing the copy must not reach back into the source: B still has the note it was
        // given.
        EXPECT_EQ (ProcessorPitches::of (*b), (Pitches{65}));
    }
} // namespace
