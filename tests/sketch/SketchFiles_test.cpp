/*
 * Checks how sketch and autosave files are named, where autosaves go, how old ones are deleted,
 * and how a file is replaced without losing its old contents. The first tests work on names, while
 * the later ones use temporary folders and compare what is left on disk. chooseAutosaveTarget
 * supplies the folder and base name by which listAutosaves and pruneAutosaves find one sketch's
 * history. The write tests provoke failures through setWriteFaultHook, whose hook stays in force
 * for later writes until it is cleared.
 */
#include "settings/SafeFiles.h"
#include "sketch/SketchFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    juce::File freshFolder (const char* prefix)
    {
        return juce::File (juce::String (testenv::makeTempSubfolder (prefix).string()));
    }

    // The UTF-8 byte count leaves out the terminating zero, so "old contents" gives 12 bytes and
    // the file reads back as the same text.
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // The name is cut at the first marker that is followed by eight digits, a hyphen and six
    // digits and has something in front of it. Everything from there on goes, which is why the
    // doubled stamp and the one followed by " copy" both give "song". A marker with anything else
    // behind it is part of the user's own name and has to stay.
    TEST (SketchFileNames, StripsOnlyACompleteEarlierStamp)
    {
        struct Case
        {
            const char* base;
            const char* expected;
        };
        const Case cases[] = {
            {"song-autosave-20240131-235959", "song"},
            {"song-autosave-20240131-235959-autosave-20250101-000000", "song"},
            {"-autosave-20240131-235959", "-autosave-20240131-235959"}, // nothing before the marker
            {"song-autosave-backup", "song-autosave-backup"},
            {"song-autosave-2024013-235959", "song-autosave-2024013-235959"},   // seven digits
            {"song-autosave-20240131_235959", "song-autosave-20240131_235959"}, // wrong separator
            {"song-autosave-20240131-23595", "song-autosave-20240131-23595"},   // cut short
            {"a-autosave-x-autosave-20240131-235959", "a-autosave-x"},          // first marker passed over
            {"song-autosave-20240131-235959 copy", "song"},
            {"plain", "plain"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (stripAutosaveStamp (c.base), juce::String (c.expected)) << c.base;
    }

    TEST (SketchFileNames, DisplayNameAndExtension)
    {
        EXPECT_EQ (sketchDisplayName ("/home/u/tune.qo"), "tune");
        // Both slash styles count as separators, and just the last suffix is dropped, so the dot
        // in "My Tune.v2" survives. "/x/.qo" keeps its name because removing the extension would
        // leave nothing.
        EXPECT_EQ (sketchDisplayName ("C:\\Music\\My Tune.v2.qo"), "My Tune.v2");
        EXPECT_EQ (sketchDisplayName ("/x/.qo"), ".qo");
        EXPECT_EQ (sketchDisplayName ("/x/noext"), "noext");

        const auto folder = freshFolder ("ext");
        EXPECT_EQ (withSketchExtension (folder.getChildFile ("tune")).getFileName(), "tune.qo");
        EXPECT_EQ (withSketchExtension (folder.getChildFile ("tune.txt")).getFileName(), "tune.qo");
        EXPECT_EQ (withSketchExtension (folder.getChildFile ("tune.QO")).getFileName(), "tune.QO");
    }

    TEST (SketchFileNames, AutosaveNamesMatchExactly)
    {
        EXPECT_TRUE (isAutosaveOf ("song-autosave-20240131-235959.qo", "song"));
        // This file belongs to a sketch called "song-autosave-x". Counting it as an autosave of
        // "song" would let pruning one sketch delete the history of another.
        EXPECT_FALSE (isAutosaveOf ("song-autosave-x-autosave-20240131-235959.qo", "song"));
        EXPECT_FALSE (isAutosaveOf ("songs-autosave-20240131-235959.qo", "song"));
        EXPECT_FALSE (isAutosaveOf ("song-autosave-20240131-235959.qo.bak", "song"));
        EXPECT_FALSE (isAutosaveOf ("song.qo", "song"));
        EXPECT_EQ (autosaveStamp (juce::Time (2024, 0, 31, 23, 59, 58)), "20240131-235958");
    }

    TEST (AutosaveTarget, FolderAndBaseName)
    {
        const auto appData = freshFolder ("appdata");
        const auto shared = appData.getChildFile ("Autosaves");
        const auto songs = freshFolder ("songs");
        const auto sketch = songs.getChildFile ("tune.qo");
        sketch.replaceWithText ("x");

        // Untitled: instance name or "Untitled", then the tag.
        auto t = chooseAutosaveTarget ({}, appData, true, {}, "3f");
        EXPECT_EQ (t.folder, shared);
        EXPECT_EQ (t.base, "Untitled-3f");
        // The tag is joined on before the name is made legal. The colon and slash are removed, so
        // the result is "Bass take2-a0".
        t = chooseAutosaveTarget ({}, appData, false, "Bass: take/2", "a0");
        EXPECT_EQ (t.base, juce::File::createLegalFileName ("Bass: take/2-a0"));

        // Next to the sketch: its own folder, its own name.
        t = chooseAutosaveTarget (sketch.getFullPathName(), appData, true, "ignored", "1");
        EXPECT_EQ (t.folder, songs);
        EXPECT_EQ (t.base, "tune");

        // Shared folder: the name carries the sketch folder's digest.
        t = chooseAutosaveTarget (sketch.getFullPathName(), appData, false, {}, "1");
        EXPECT_EQ (t.folder, shared);
        EXPECT_EQ (t.base, "tune-" + folderDigest (songs));

        // An autosave opened from the shared folder goes on under the name it was made from.
        const auto reopened = shared.getChildFile (t.base + "-autosave-20240101-101010.qo");
        const auto again = chooseAutosaveTarget (reopened.getFullPathName(), appData, false, {}, "1");
        EXPECT_EQ (again.base, t.base);

        // A missing sketch file with "next to sketch" falls back to the shared folder.
        t = chooseAutosaveTarget (songs.getChildFile ("gone.qo").getFullPathName(), appData, true, {}, "1");
        EXPECT_EQ (t.folder, shared);
    }

    TEST (AutosaveTarget, SameNameInTwoFoldersKeepsSeparateHistories)
    {
        const auto appData = freshFolder ("appdata2");
        const auto a = freshFolder ("a").getChildFile ("song.qo");
        const auto b = freshFolder ("b").getChildFile ("song.qo");
        const auto ta = chooseAutosaveTarget (a.getFullPathName(), appData, false, {}, "1");
        const auto tb = chooseAutosaveTarget (b.getFullPathName(), appData, false, {}, "1");
        ASSERT_EQ (ta.folder, tb.folder);
        EXPECT_NE (ta.base, tb.base);
        EXPECT_EQ (folderDigest (a.getParentDirectory()), folderDigest (a.getParentDirectory()));

        ASSERT_TRUE (ta.folder.createDirectory().wasOk());
        for (int i = 0; i < 3; ++i)
        {
            // The stamps run from 20240101 to 20240103 and are the same in both histories, so the
            // base name is all that tells the files apart in the shared folder.
            ta.folder.getChildFile (ta.base + "-autosave-2024010" + juce::String (i + 1) + "-000000.qo")
                .replaceWithText ("a");
            tb.folder.getChildFile (tb.base + "-autosave-2024010" + juce::String (i + 1) + "-000000.qo")
                .replaceWithText ("b");
        }
        EXPECT_EQ (pruneAutosaves (ta.folder, ta.base, 1), 2);
        EXPECT_EQ (listAutosaves (ta.folder, ta.base).size(), 1u);
        EXPECT_EQ (listAutosaves (tb.folder, tb.base).size(), 3u);
    }

    TEST (AutosavePruning, KeepsTheNewestByModificationTimeAndTouchesNothingElse)
    {
        const auto folder = freshFolder ("prune");
        const juce::String names[] = {"song-autosave-20240101-000003.qo", "song-autosave-20240101-000001.qo",
                                      "song-autosave-20240101-000002.qo", "song-autosave-20240101-000004.qo"};
        // Modification times deliberately disagree with the stamps: age decides.
        const juce::int64 ages[] = {4000, 3000, 2000, 1000};
        // Subtracting the ages makes names[0] the oldest by 4 seconds and names[3] the youngest by
        // 1, so names[0] is the first to go although its stamp is later than two of the others.
        // The time is set after the text is written, since writing would move it to the present.
        const auto base = juce::Time::currentTimeMillis() - 100000;
        for (int i = 0; i < 4; ++i)
        {
            const auto f = folder.getChildFile (names[i]);
            f.replaceWithText (names[i]);
            f.setLastModificationTime (juce::Time (base - ages[i]));
        }
        const juce::String others[] = {"song.qo", "song-autosave-notes.txt", "other-autosave-20200101-000000.qo",
                                       "song-autosave-x-autosave-20200101-000000.qo"};
        for (const auto& o : others)
            folder.getChildFile (o).replaceWithText ("keep");
        // A folder whose name matches fully and has the oldest stamp must be neither counted nor
        // deleted.
        folder.getChildFile ("song-autosave-20190101-000000.qo").createDirectory();

        struct Case
        {
            int keep;
            int expectDeleted;
        };
        // The cases share one folder and each starts from what the one before it left: 4 files,
        // then 3, then 1, where the repeated limit finds nothing more to delete. Changing their
        // order changes the expected counts.
        for (const auto& c : {Case{10, 0}, Case{3, 1}, Case{1, 2}, Case{1, 0}})
            EXPECT_EQ (pruneAutosaves (folder, "song", c.keep), c.expectDeleted) << c.keep;

        const auto left = listAutosaves (folder, "song");
        ASSERT_EQ (left.size(), 1u);
        EXPECT_EQ (left[0].getFileName(), names[3]); // the youngest file
        for (const auto& o : others)
            EXPECT_TRUE (folder.getChildFile (o).existsAsFile()) << o;
        EXPECT_TRUE (folder.getChildFile ("song-autosave-20190101-000000.qo").isDirectory());
    }

    TEST (AtomicWrites, EmptyDataNeverReplacesAFile)
    {
        const auto target = freshFolder ("empty").getChildFile ("tune.qo");
        ASSERT_TRUE (safefiles::writeDataAtomically (target, bytesOf ("old contents")));
        EXPECT_FALSE (safefiles::writeDataAtomically (target, juce::MemoryBlock()));
        EXPECT_EQ (target.loadFileAsString(), "old contents");
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    TEST (AtomicWrites, AFailureAtAnyStageLeavesTheOldFileAndNoTemporary)
    {
        const auto folder = freshFolder ("faults");
        const auto target = folder.getChildFile ("tune.qo");
        // The 5000 lines come to 68,890 bytes, so a partly written file cannot be mistaken for the
        // old text or for the complete new one.
        juce::String big;
        for (int i = 0; i < 5000; ++i)
            big << "new line " << i << "\n";

        for (auto stage : {safefiles::WriteStage::createTemp, safefiles::WriteStage::writeBytes,
                           safefiles::WriteStage::syncTemp, safefiles::WriteStage::rename})
        {
            // The old text is put back through JUCE and not through the function under test, so
            // each stage starts from the same state.
            ASSERT_TRUE (target.replaceWithText ("old contents"));
            int asked = 0;
            // Returning true makes the write fail at the stage asked about. The counter shows
            // afterwards that the hook was really consulted.
            safefiles::setWriteFaultHook (
                [&] (safefiles::WriteStage s)
                {
                    ++asked;
                    return s == stage;
                });
            EXPECT_FALSE (safefiles::writeDataAtomically (target, bytesOf (big), 2, 1)) << (int)stage;
            // The lambda refers to locals of this loop pass, so it has to be removed before they
            // go out of scope and before the write without a fault.
            safefiles::setWriteFaultHook (nullptr);
            EXPECT_GT (asked, 0);
            EXPECT_EQ (target.loadFileAsString(), "old contents") << (int)stage;
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << (int)stage;
        }

        // And without a fault the new bytes arrive whole.
        EXPECT_TRUE (safefiles::writeDataAtomically (target, bytesOf (big)));
        EXPECT_EQ (target.loadFileAsString(), big);
    }

    TEST (AtomicWrites, ReplaceFileFromSourceMakesTheFolderAndKeepsTheSource)
    {
        const auto folder = freshFolder ("replace");
        const auto source = folder.getChildFile ("source.qo");
        source.replaceWithText ("fresh");
        const auto target = folder.getChildFile ("deep/er/target.qo");
        EXPECT_TRUE (safefiles::replaceFileAtomically (source, target));
        EXPECT_EQ (target.loadFileAsString(), "fresh");
        EXPECT_TRUE (source.existsAsFile());

        // A target folder path taken by a file cannot be made.
        folder.getChildFile ("blocker").replaceWithText ("x");
        EXPECT_FALSE (safefiles::replaceFileAtomically (source, folder.getChildFile ("blocker/target.qo")));
        // A missing source changes nothing.
        EXPECT_FALSE (safefiles::replaceFileAtomically (folder.getChildFile ("none.qo"), target));
        EXPECT_EQ (target.loadFileAsString(), "fresh");

        // The copy is staged beside the target as its name, ".tmp-" and a 32-digit hex UUID.
        juce::StringArray staged;
        // The hook also serves as a probe: at the rename stage the copy still has its temporary
        // name, so listing the folder at that moment catches it. Returning true then stops the
        // rename, which is why the target must still read "fresh" and the staged copy must be
        // gone.
        safefiles::setWriteFaultHook (
            [&] (safefiles::WriteStage s)
            {
                if (s == safefiles::WriteStage::rename)
                    for (const auto& f : target.getParentDirectory().findChildFiles (juce::File::findFiles, false))
                        if (f != target)
                            staged.add (f.getFileName());
                return s == safefiles::WriteStage::rename;
            });
        source.replaceWithText ("newer");
        EXPECT_FALSE (safefiles::replaceFileAtomically (source, target));
        safefiles::setWriteFaultHook (nullptr);
        ASSERT_EQ (staged.size(), 1);
        EXPECT_TRUE (staged[0].startsWith ("target.qo.tmp-")) << staged[0];
        // The fixed part has 14 characters, so the whole name has 46.
        EXPECT_EQ (staged[0].length(), juce::String ("target.qo.tmp-").length() + 32) << staged[0];
        EXPECT_TRUE (staged[0].fromFirstOccurrenceOf (".tmp-", false, false).containsOnly ("0123456789abcdef"))
            << staged[0];
        EXPECT_EQ (target.loadFileAsString(), "fresh");
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    }
} // namespace
