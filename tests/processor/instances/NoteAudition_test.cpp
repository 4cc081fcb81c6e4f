/*
 * Checks two ways of letting notes be heard without putting them in the sketch. NoteAudition plays
 * prepared copies from a sequence of its own and moves a transport to them, with flags deciding
 * whether a start is allowed. NotePreviewOverlay merges generated notes with the sketch, or with
 * the playlist, into a separate sequence that is republished only when something changed. Both are
 * wired to plain local objects, so the tests read the results straight from the shared state.
 */
#include "processor/instances/NoteAudition.h"
#include "processor/instances/NotePreviewOverlay.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using quillotone::NoteAudition;
    using quillotone::NotePreviewOverlay;

    // Sets only pitch, start and length; the remaining fields keep NoteData's defaults, so two
    // calls with equal arguments give identical notes.
    NoteData note (int number, double start, double length = 1.0)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }

    // An audition over its own sequence and transports, as the processor wires it.
    struct AuditionRig
    {
        // The player at the end is built from references to these members, so they must be
        // declared before it.
        NoteSequence sequence;
        quillotone::AuditionTransport audition;
        quillotone::InternalTransport transport;
        std::atomic<bool> hostPlaying{false};
        quillotone::PlaylistFlags playlist;
        NoteAudition player{sequence, audition, transport, hostPlaying, playlist};
    };

    // Reads the log from disk as separate entries. Empty strings are removed so that the line
    // break ending the last entry does not count as a line.
    juce::StringArray breadcrumbLines()
    {
        juce::StringArray lines;
        lines.addLines (quillotone::breadcrumbLogFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    TEST (NoteAudition, StartPlaysPreparedCopiesFromTheStartBeat)
    {
        AuditionRig r;
        auto a = note (60, 4.0);
        // Stack group, ghosting and id are set to values the prepared copy must not carry over: a
        // ghosted or stacked note would otherwise keep its sketch role in the audition.
        a.stackGroup = 3;
        a.ghosted = true;
        a.id = 77;
        ASSERT_TRUE (r.player.startPreview ({a, note (64, 4.5)}, 4.0, 0.1, false, NoteAudition::editorPreview));

        EXPECT_TRUE (r.audition.active.load());
        EXPECT_DOUBLE_EQ (r.audition.start, 4.0);
        // The requested 0.1 beats is raised to 0.25, so the end is 4.0 + 0.25 = 4.25.
        EXPECT_DOUBLE_EQ (r.audition.end, 4.25) << "a length below a quarter beat plays a quarter beat";
        EXPECT_TRUE (r.transport.playing.load());
        EXPECT_DOUBLE_EQ (r.transport.position.load(), 4.0);
        // The generation counts starts, which lets a reader tell a restarted audition from one
        // that is still running.
        EXPECT_EQ (r.audition.generation.load(), 1u);

        const auto notes = r.sequence.getNotes();
        ASSERT_EQ (notes.size(), 2u);
        for (const auto& n : notes)
        {
            EXPECT_EQ (n.stackGroup, 0);
            EXPECT_FALSE (n.ghosted);
            EXPECT_TRUE (n.solo);
        }
        EXPECT_NE (notes[0].id, 77) << "fresh ids";

        // A second start replaces the first: one generation further, the old notes gone.
        ASSERT_TRUE (r.player.startPreview ({note (50, 0.0)}, 0.0, 2.0, true, NoteAudition::chordStampAudition));
        EXPECT_EQ (r.audition.generation.load(), 2u);
        EXPECT_EQ (r.sequence.getNoteCount(), 1);
        EXPECT_TRUE (r.audition.loop);
    }

    TEST (NoteAudition, StartIsRefusedWhenItMustNot)
    {
        struct Case
        {
            // Printed when a check fails, to name the row.
            const char* what;
            bool empty, hostPlaying, playlistMode, auditionRunning;
            bool expected;
        };
        const Case cases[] = {
            {"empty list", true, false, false, false, false},
            {"host transport playing", false, true, false, false, false},
            {"playlist mode, nothing auditioning", false, false, true, false, false},
            {"playlist mode with an audition running", false, false, true, true, true},
            {"plain start", false, false, false, false, true},
        };
        for (const auto& c : cases)
        {
            AuditionRig r;
            if (c.auditionRunning)
            {
                // Started before the flags below are set, since with playlist mode on and nothing
                // auditioning this start would itself be refused.
                ASSERT_TRUE (r.player.startPreview ({note (40, 0.0)}, 0.0, 1.0, false, 1));
            }
            r.hostPlaying = c.hostPlaying;
            r.playlist.playlistMode = c.playlistMode;
            // Not the same for every row: the one with a running audition begins at 1 and must
            // reach 2, while a plain start goes from 0 to 1.
            const auto generation = r.audition.generation.load();
            const NoteSequence::NoteList list =
                c.empty ? NoteSequence::NoteList{} : NoteSequence::NoteList{note (60, 0)};

            EXPECT_EQ (r.player.startPreview (list, 2.0, 1.0, false, 1), c.expected) << c.what;
            EXPECT_EQ (r.audition.generation.load(), generation + (c.expected ? 1u : 0u)) << c.what;
            if (!c.expected)
            {
                // A refused start must leave the state alone, so active still says whether an
                // audition was running before.
                EXPECT_EQ (r.audition.active.load(), c.auditionRunning) << c.what << ": nothing changed";
            }
        }
    }

    TEST (NoteAudition, StartStopsTheSketchPlayingOnTheProcessorTransport)
    {
        AuditionRig r;
        // The transport is stopped, so the toggle starts it at beat 8. The audition must then move
        // the same transport to beat 2.
        r.player.toggleTransport (8.0);
        ASSERT_TRUE (r.transport.playing.load());
        ASSERT_TRUE (r.player.startPreview ({note (60, 0.0)}, 2.0, 1.0, false, 0));
        EXPECT_TRUE (r.transport.stopRequest.load()) << "the sketch's notes are silenced";
        // The stop request only ends the notes already sounding; the transport itself goes on, now
        // for the audition.
        EXPECT_TRUE (r.transport.playing.load());
        EXPECT_DOUBLE_EQ (r.transport.position.load(), 2.0);
    }

    TEST (NoteAudition, StopFiltersBySource)
    {
        struct Case
        {
            int started, filter;
            bool stops;
        };
        // A filter of 0 or 1 stops only an audition started with that source, and -1 stops either.
        // An editor closing its preview therefore leaves a chord stamp audition running, and the
        // reverse.
        const Case cases[] = {{0, 1, false}, {0, 0, true}, {0, -1, true}, {1, 0, false}, {1, 1, true}, {1, -1, true}};
        for (const auto& c : cases)
        {
            AuditionRig r;
            ASSERT_TRUE (r.player.startPreview ({note (60, 0.0)}, 0.0, 1.0, false, c.started));
            // Cleared so that the request checked below can only come from stopPreview.
            r.transport.stopRequest = false;
            r.player.stopPreview (c.filter);
            EXPECT_EQ (r.audition.active.load(), !c.stops) << c.started << " " << c.filter;
            // A stop that matches ends the transport along with the audition and asks for silence;
            // one that doesn't match changes none of the three.
            EXPECT_EQ (r.transport.playing.load(), !c.stops);
            EXPECT_EQ (r.transport.stopRequest.load(), c.stops);
        }
    }

    TEST (NoteAudition, UpdateOnlyChangesARunningChordStampAudition)
    {
        AuditionRig r;
        EXPECT_FALSE (r.player.updatePreview ({note (60, 0)}, 0.0, 1.0)) << "nothing running";
        ASSERT_TRUE (r.player.startPreview ({note (60, 0)}, 0.0, 1.0, false, NoteAudition::editorPreview));
        EXPECT_FALSE (r.player.updatePreview ({note (61, 0)}, 0.0, 1.0)) << "an editor preview";

        ASSERT_TRUE (r.player.startPreview ({note (60, 0)}, 0.0, 1.0, false, NoteAudition::chordStampAudition));
        // Taken after the start, to show that the update below swaps the notes without counting as
        // a new start.
        const auto generation = r.audition.generation.load();
        EXPECT_FALSE (r.player.updatePreview ({}, 0.0, 1.0)) << "an empty list";
        // A length of 0.0 gets the same quarter-beat minimum as a start: the range becomes 1.0 to
        // 1.25.
        ASSERT_TRUE (r.player.updatePreview ({note (62, 1), note (65, 1)}, 1.0, 0.0));
        EXPECT_EQ (r.sequence.getNoteCount(), 2);
        EXPECT_TRUE (r.sequence.getNotes()[0].solo);
        EXPECT_DOUBLE_EQ (r.audition.start, 1.0);
        EXPECT_DOUBLE_EQ (r.audition.end, 1.25);
        EXPECT_EQ (r.audition.generation.load(), generation) << "not restarted";
        // The version stored by the update equals the sequence's own, so a later change to the
        // sequence by someone else can be told apart from it.
        EXPECT_EQ (r.player.getVersionAtLastUpdate(), r.sequence.getVersion());
    }

    TEST (NoteAudition, ToggleTransportStartsOrStopsEverything)
    {
        AuditionRig r;
        r.player.toggleTransport (3.0);
        EXPECT_TRUE (r.transport.playing.load());
        EXPECT_DOUBLE_EQ (r.transport.position.load(), 3.0);
        // The start position is also kept as the place to return to.
        EXPECT_DOUBLE_EQ (r.transport.returnPosition, 3.0);
        ASSERT_TRUE (r.player.startPreview ({note (60, 0)}, 0.0, 1.0, false, 1));
        // Something is playing, so this call stops the transport and the audition together. The
        // beat passed matters only when a toggle starts playback.
        r.player.toggleTransport (0.0);
        EXPECT_FALSE (r.transport.playing.load());
        EXPECT_FALSE (r.audition.active.load());
        EXPECT_TRUE (r.transport.stopRequest.load());
    }

    TEST (NoteAudition, EditorPreviewsLeaveBreadcrumbs)
    {
        getAppDataFolder().createDirectory();
        // The log is a real file that outlives a test run; without the delete, older entries would
        // shift the indexes and the count below.
        quillotone::breadcrumbLogFile().deleteFile();
        AuditionRig r;
        r.hostPlaying = true;
        EXPECT_FALSE (r.player.startPreview ({note (61, 0)}, 1.0, 2.0, false, 0));
        r.hostPlaying = false;
        ASSERT_TRUE (r.player.startPreview ({note (61, 0), note (62, 0)}, 1.0, 2.0, false, 0));
        r.player.stopPreview (-1);
        ASSERT_TRUE (r.player.startPreview ({note (61, 0)}, 1.0, 2.0, false, 1)); // chord stamps: no lines

        const auto lines = breadcrumbLines();
        // The refused start leaves one line, the accepted one two (the state before and STARTED),
        // and the stop one: 1 + 2 + 1 = 4.
        ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("|");
        // The first eight characters are the time of day, which differs per run, so they are cut
        // off here and checked separately for digits and colons.
        EXPECT_TRUE (lines[0].substring (8).startsWith (
            "startPreview: notes=1 first=61 start=1.00 len=2.00 | before: active=0 local=0 host=1 beat=0.00 "
            "pendingStop=0"))
            << lines[0];
        EXPECT_TRUE (lines[0].substring (0, 8).containsOnly ("0123456789:"));
        EXPECT_TRUE (lines[2].substring (8).startsWith ("startPreview: STARTED, previewSeq notes=2 gen="));
        EXPECT_EQ (lines[3].substring (8), "stopPreview: active=1 local=1");
        EXPECT_TRUE (quillotone::breadcrumbLogFile().loadFileAsString().contains ("\r\n"));
    }

    //==============================================================================================
    struct OverlayRig
    {
        // Three sequences: the merged result, the sketch, and the flattened playlist that can
        // replace the sketch as the base. The overlay object below refers to all of them, so it is
        // declared last.
        NoteSequence overlay, live, playlistSeq;
        quillotone::PlaylistFlags playlist;
        NotePreviewOverlay preview{overlay, live, playlistSeq, playlist};

        // Ids from kFirstPreviewId upwards mark preview notes, which separates them from the base
        // notes in the merged sequence.
        std::vector<int> previewIds()
        {
            std::vector<int> ids;
            for (const auto& n : overlay.getNotes())
                if (n.id >= NotePreviewOverlay::kFirstPreviewId)
                    ids.push_back (n.id);
            return ids;
        }
    };

    TEST (NotePreviewOverlay, SameNotesOverAnUnchangedSketchKeepIdsAndDoNotRepublish)
    {
        OverlayRig r;
        r.live.addNote (48, 0.0, 1.0);
        auto bent = note (67, 1.0);
        // Gives the third note a pitch curve, so that a change to one curve value can be tried
        // further down.
        bent.pitchPoints = {{0.0, 0.0}, {1.0, 2.0}};
        const NoteSequence::NoteList generated{note (60, 0.0), note (64, 0.5), bent};

        r.preview.setNotePreview (generated);
        ASSERT_TRUE (r.preview.isActive());
        const auto ids = r.previewIds();
        ASSERT_EQ (ids.size(), 3u);
        EXPECT_EQ (r.overlay.getNoteCount(), 4) << "the sketch plus the preview";
        // The version moves with each publish, so an equal version after a repeated call proves
        // that nothing was written.
        const auto version = r.overlay.getVersion();
        const auto hash = r.preview.getOverlayHash();

        r.preview.setNotePreview (generated);
        EXPECT_EQ (r.previewIds(), ids);
        EXPECT_EQ (r.overlay.getVersion(), version) << "nothing new to publish";

        // Another overlay object over the same input comes to the same ids.
        OverlayRig other;
        other.live.addNote (48, 0.0, 1.0);
        other.preview.setNotePreview (generated);
        // Ids depend on the notes and not on the object or a running counter, so both rigs agree.
        EXPECT_EQ (other.previewIds(), ids);
        EXPECT_EQ (other.preview.getOverlayHash(), hash);

        // Changed notes are published, also when the change leaves the low bits of the note's
        // hash (and so its id) alone, as a different curve value does.
        for (int which : {0, 2})
        {
            // Back to the original notes first, so each round differs from the published overlay
            // in exactly one note.
            r.preview.setNotePreview (generated);
            auto changed = generated;
            if (which == 0)
                changed[0].noteNumber = 61;
            else
                changed[2].pitchPoints[1].value = 3.0;
            const auto before = r.overlay.getVersion();
            r.preview.setNotePreview (changed);
            EXPECT_NE (r.overlay.getVersion(), before) << which;
            const auto overlayNotes = r.overlay.getNotes();
            // Index 0 is the sketch's 48, so generated note 0 sits at overlay index 1 and the bent
            // note 2 at index 3.
            EXPECT_EQ (overlayNotes[1].noteNumber, changed[0].noteNumber) << which;
            ASSERT_EQ (overlayNotes[3].pitchPoints.size(), 2u);
            EXPECT_EQ (overlayNotes[3].pitchPoints[1].value, changed[2].pitchPoints[1].value) << which;
            EXPECT_EQ (r.previewIds()[1], ids[1]) << "an unchanged note keeps its id";
        }
    }

    TEST (NotePreviewOverlay, IdsFollowTheHashAboveTheSketchAndStepPastCollisions)
    {
        OverlayRig r;
        const auto a = note (60, 0.0);
        // Two identical notes hash alike: the second takes the next id up.
        r.preview.setNotePreview ({a, a});
        const auto ids = r.previewIds();
        ASSERT_EQ (ids.size(), 2u);
        // The low 27 bits of the hash are added to the first preview id, which keeps the result at
        // or above that base and positive.
        const auto expected = (int)(NotePreviewOverlay::noteHash (a) & 0x7FFFFFF) + NotePreviewOverlay::kFirstPreviewId;
        EXPECT_EQ (ids[0], expected);
        // The copy hashes to an id already taken, so it moves up by one. Without that step two
        // notes would share an id.
        EXPECT_EQ (ids[1], expected + 1);
        EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), 2u);
    }

    TEST (NotePreviewOverlay, FollowsSketchEditsAndSoloUntilCleared)
    {
        OverlayRig r;
        const int soloId = r.live.addNote (50, 0.0, 1.0);
        // Where any note is soloed the others would be silent, so the preview has to be soloed as
        // well to be heard.
        r.live.setSoloNotes ({soloId});
        r.preview.setNotePreview ({note (72, 0.0)});
        for (const auto& n : r.overlay.getNotes())
            EXPECT_TRUE (n.solo) << "with a soloed sketch note the preview is soloed too: " << n.noteNumber;

        const auto version = r.overlay.getVersion();
        r.preview.refreshNotePreview();
        EXPECT_EQ (r.overlay.getVersion(), version) << "sketch unchanged";

        r.live.addNote (52, 1.0, 1.0);
        r.preview.refreshNotePreview();
        // The sketch's 50 and 52 plus the preview's 72.
        EXPECT_EQ (r.overlay.getNoteCount(), 3);

        // The flattened playlist takes over as the base while it plays.
        r.playlistSeq.addNote (30, 0.0, 1.0);
        r.playlist.playlistPlayback = true;
        r.preview.refreshNotePreview();
        // The base is now the playlist's single 30, so the two sketch notes are gone and the total
        // is 1 + 1 preview note.
        EXPECT_EQ (r.overlay.getNoteCount(), 2);
        EXPECT_EQ (r.overlay.getNotes().front().noteNumber, 30);

        r.preview.clearNotePreview();
        EXPECT_FALSE (r.preview.isActive());
        // A hash of 0 stands for no overlay.
        EXPECT_EQ (r.preview.getOverlayHash(), 0u);
        const auto cleared = r.overlay.getVersion();
        // A sketch edit after the clear would have triggered a republish earlier; now the refresh
        // must leave the overlay's version alone.
        r.live.addNote (53, 2.0, 1.0);
        r.preview.refreshNotePreview();
        EXPECT_EQ (r.overlay.getVersion(), cleared) << "a cleared overlay does not follow";
    }
} // namespace
