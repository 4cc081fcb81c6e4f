// The stamp library in a temporary application-data folder: file names of saved stamps, the tag
// chips, search and tag filter, which files a rescan loads and in what order, the card menu's edits,
// and writes that fail.

#include "pianoroll/stamps/StampFiles.h"
#include "pianoroll/stamps/StampStore.h"

#include "settings/SafeFiles.h"
#include "settings/ShellFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// The application-data folder is the one that leads anywhere; the others are empty juce::File
// objects. Whatever the stamp code writes therefore stays under the temporary root.
struct TempShell : ShellFolders
{
    juce::File root;
    juce::File getApplicationDataFolder() const override { return root; }
    juce::File getDocumentsFolder() const override { return {}; }
    juce::File getDesktopFolder() const override { return {}; }
    juce::File getUserVst3Folder() const override { return {}; }
    juce::Array<juce::File> getSystemVst3Folders() const override { return {}; }
};

// Builds a stamp in memory, with no file and no place in a store. Note i gets time i and pitch i,
// so three notes would step 0, 1, 2. The bounds are updated after the loop because the notes have
// to be in place first. The default of one note matters: a rescan leaves out a file whose note
// list is empty.
Stamp stampNamed (const juce::String& name, juce::StringArray tags = {}, int notes = 1)
{
    Stamp s;
    s.name = name;
    s.tags = std::move (tags);
    for (int i = 0; i < notes; ++i)
    {
        StampNote n;
        n.time = i;
        n.pitch = i;
        s.notes.push_back (n);
    }
    updateStampBounds (s);
    return s;
}

struct Library : ::testing::Test
{
    juce::File root;
    // Each test works on this member and not on the shared getStampStore(), so it starts with an
    // empty list whatever ran before it.
    StampStore store;
    void SetUp() override
    {
        root = juce::File (juce::String (testenv::makeTempSubfolder ("stamps").string()));
        auto shell = std::make_unique<TempShell>();
        shell->root = root;
        // The root is filled in before this line because the move leaves shell null.
        setShellFolders (std::move (shell));
    }
    void TearDown() override
    {
        // The hook and the shell folders are set outside the fixture and would outlive it.
        // Resetting them here also covers a test that an ASSERT ends early, since TearDown still
        // runs.
        safefiles::setWriteFaultHook (nullptr);
        setShellFolders (nullptr);
    }
    // Writes the JSON directly, past the store, so a stamp made this way is not listed until a
    // rescan. The extra text lands just before the closing brace and must begin with its own
    // comma. A failed ASSERT leaves this helper but not the test that called it.
    void put (const juce::File& folder, const juce::String& fileName, const juce::String& name, const juce::String& extra = {}) const
    {
        folder.createDirectory();
        ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText ("{\"name\":\"" + name + "\",\"notes\":[{}]" + extra + "}"));
    }
    juce::StringArray names() const
    {
        juce::StringArray out;
        for (const auto& s : store.stamps)
            out.add (s.name);
        return out;
    }
    juce::StringArray filtered (const juce::String& search, const juce::String& tag) const
    {
        juce::StringArray out;
        // The filter returns indices into stamps, not copies, so they hold until the list next
        // changes.
        for (const int i : store.filterStampList (search, tag))
            out.add (store.stamps[(size_t) i].name);
        return out;
    }
};
} // namespace

TEST_F (Library, FoldersLieUnderTheProgramsApplicationDataFolder)
{
    EXPECT_EQ (userStampFolder(), root.getChildFile ("Quillotone").getChildFile ("Stamps"));
    EXPECT_EQ (factoryStampFolder(), userStampFolder().getChildFile ("Factory"));
    EXPECT_FALSE (userStampFolder().exists()) << "naming the folder does not make it";
    store.rescanStampLibrary();
    EXPECT_TRUE (userStampFolder().isDirectory()) << "a rescan makes it";
    EXPECT_EQ (store.stampCount(), 0);
}

TEST_F (Library, SavedStampsGetFreeFileNamesFromTheirNames)
{
    struct Case
    {
        juce::String name, file;
    };
    // The rows build on each other, since the files stay on disk: the second "Bass Line" finds its
    // name taken and gets _2, the third _3. Spaces and the characters barred from file names
    // become underscores, while the dot in "Riff-1.v2" is dropped. "é.(!)" keeps no character at
    // all, so it falls back to "stamp" like the empty name and, coming second, gets stamp_2.
    const Case cases[] = {
        { "Bass Line", "Bass_Line.qokstamp" },   { "Bass Line", "Bass_Line_2.qokstamp" }, { "Bass Line", "Bass_Line_3.qokstamp" },
        { "", "stamp.qokstamp" },                { "é.(!)", "stamp_2.qokstamp" },          { "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.qokstamp" },
        { "   ", "___.qokstamp" },               { "Riff-1.v2", "Riff-1v2.qokstamp" },
    };
    // A file of the name in another case counts as taken too.
    userStampFolder().createDirectory();
    ASSERT_TRUE (userStampFolder().getChildFile ("riff-1V2.qokstamp").replaceWithText ("{}"));
    int listed = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = stampNamed (c.name);
        const auto before = juce::Time::currentTimeMillis();
        ASSERT_TRUE (store.saveStamp (s));
        // The table gives the name as it would be on an empty disk; riff-1V2.qokstamp, written
        // above, pushes this one to _2.
        const auto expected = c.file == "Riff-1v2.qokstamp" ? juce::String ("Riff-1v2_2.qokstamp") : c.file;
        EXPECT_EQ (s.file, userStampFolder().getChildFile (expected));
        EXPECT_TRUE (s.file.existsAsFile());
        // The id reads as a number no smaller than the millisecond clock before the save; equal is
        // allowed because both can fall in the same millisecond.
        EXPECT_GE (s.id.getLargeIntValue(), before);
        ASSERT_EQ (store.stampCount(), ++listed);
        EXPECT_EQ (store.stamps.back().file, s.file);
        EXPECT_EQ (readStampJson (s.file, false).name, c.name) << "the shown name is kept as typed";
    }
}

TEST_F (Library, TagsSearchAndTheTagFilter)
{
    // The loop copies each stamp because the elements of an initializer list are const and
    // saveStamp writes the file and id back into its argument.
    for (auto s : { stampNamed ("bass line", { "Bass" }), stampNamed ("Lead", { "Slap Bass", "bass" }), stampNamed ("Pad", { "BASS" }),
                    stampNamed ("Arp", { "bassline", "" }) })
        ASSERT_TRUE (store.saveStamp (s));
    EXPECT_EQ (store.tags, (juce::StringArray { "", "bass", "bassline", "slap bass" })) << "lower-cased, distinct, ordinal order";

    struct Case
    {
        juce::String search, tag;
        juce::StringArray shown;
    };
    // The search finds part of a name or tag, while the tag filter compares the whole tag, both
    // ignoring case. "BASS" as a search thus finds Arp through "bassline", but the tag "bass"
    // leaves Arp out. With both given, both must match: "ea" and "bass" leave Lead.
    const Case cases[] = {
        { "", "", { "bass line", "Lead", "Pad", "Arp" } },
        { "BASS", "", { "bass line", "Lead", "Pad", "Arp" } },
        { "slap", "", { "Lead" } },
        { "line", "", { "bass line", "Arp" } },
        { "", "bass", { "bass line", "Lead", "Pad" } },
        { "", "BASSLINE", { "Arp" } },
        { "ea", "bass", { "Lead" } },
        { " bass", "", { "Lead" } }, // not trimmed: only "slap bass" holds it
        { "zzz", "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (filtered (c.search, c.tag), c.shown) << "search \"" << c.search << "\" tag \"" << c.tag << "\"";
}

TEST_F (Library, ARescanLoadsUserThenFactoryStampsInNameOrderAndNothingElse)
{
    const auto user = userStampFolder();
    // Created as b, A, c: listed as A, b, c whatever order the file system keeps.
    put (user, "b.qokstamp", "b");
    put (user, "A.qokstamp", "A");
    put (user, "c.qokstamp", "c", ",\"tags\":[\"Keys\"]");
    // This gives the object a second "notes" key after the one put() writes. The later, empty list
    // counts, so the stamp has no notes and is left out.
    put (user, "empty.qokstamp", "empty-no-notes", ",\"notes\":[]");
    put (user, "other.json", "not a stamp");
    put (user.getChildFile ("Sub"), "deep.qokstamp", "in another subfolder");
    // With a.qokstamp below, this shows that the order ignores case: by character code Z would
    // come before a.
    put (factoryStampFolder(), "Z.qokstamp", "factory Z", ",\"tags\":[\"keys\",\"Fx\"]");
    put (factoryStampFolder(), "a.qokstamp", "factory a");
    put (factoryStampFolder().getChildFile ("More"), "x.qokstamp", "factory subfolder");

    // This entry has no file behind it, so its absence afterwards shows that a rescan replaces the
    // list instead of adding to it.
    store.stamps.push_back (stampNamed ("saved before"));
    store.rescanStampLibrary();
    EXPECT_EQ (names(), (juce::StringArray { "A", "b", "c", "factory a", "factory Z" }));
    for (const auto& s : store.stamps)
        EXPECT_EQ (s.isFactory, s.name.startsWith ("factory")) << s.name;
    EXPECT_EQ (store.tags, (juce::StringArray { "fx", "keys" }));

    // Without the factory folder only the user stamps load.
    factoryStampFolder().deleteRecursively();
    store.rescanStampLibrary();
    EXPECT_EQ (names(), (juce::StringArray { "A", "b", "c" }));
}

TEST_F (Library, TheCardMenusEditsRewriteUserFilesAndDeleteMovesLaterStampsDown)
{
    for (const auto* n : { "s0", "s1", "s2", "s3", "s4" })
    {
        // Each stamp gets a tag of its own, "ts0" to "ts4", so the store's tag list shows which
        // stamps still contribute: retagging index 2 makes "ts2" disappear.
        auto s = stampNamed (n, { "t" + juce::String (n) });
        ASSERT_TRUE (store.saveStamp (s));
    }
    ASSERT_TRUE (store.renameStamp (1, "Renamed"));
    EXPECT_EQ (readStampJson (store.stamps[1].file, false).name, "Renamed");
    EXPECT_EQ (store.stamps[1].file.getFileName(), "s1.qokstamp") << "the file name does not follow";
    ASSERT_TRUE (store.retagStamp (2, { "x", "y" }));
    EXPECT_EQ (readStampJson (store.stamps[2].file, false).tags, (juce::StringArray { "x", "y" }));
    EXPECT_EQ (store.tags, (juce::StringArray { "ts0", "ts1", "ts3", "ts4", "x", "y" }));

    // The file is copied out first, because after the deletion index 2 is the stamp s3.
    const auto third = store.stamps[2].file;
    ASSERT_TRUE (store.deleteStamp (2));
    EXPECT_FALSE (third.exists());
    EXPECT_EQ (names(), (juce::StringArray { "s0", "Renamed", "s3", "s4" }));
    EXPECT_FALSE (store.tags.contains ("x"));
    // Four stamps remain at indices 0 to 3, so 4 is one past the end and is refused, as is -1.
    EXPECT_FALSE (store.deleteStamp (4));
    EXPECT_FALSE (store.renameStamp (-1, "x"));

    // A factory stamp is erased from the list; its file stays.
    put (factoryStampFolder(), "f.qokstamp", "factory");
    // The rescan lists factory stamps after the user's, which is why the new one is at the back.
    store.rescanStampLibrary();
    ASSERT_TRUE (store.stamps.back().isFactory);
    ASSERT_TRUE (store.deleteStamp (store.stampCount() - 1));
    EXPECT_TRUE (factoryStampFolder().getChildFile ("f.qokstamp").existsAsFile());
}

TEST_F (Library, AFailingWriteListsNoStampAndKeepsTheOldNameAndTags)
{
    auto good = stampNamed ("Good", { "old" });
    ASSERT_TRUE (store.saveStamp (good));
    // From here until the hook is cleared, every write fails at its rename stage, so the good
    // stamp had to be saved first.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage st) { return st == safefiles::WriteStage::rename; });

    auto bad = stampNamed ("Bad");
    juce::String reason;
    EXPECT_FALSE (store.saveStamp (bad, &reason));
    EXPECT_EQ (store.stampCount(), 1) << "an unsaved stamp is not listed";
    EXPECT_FALSE (bad.file.exists());
    EXPECT_TRUE (reason.contains ("Bad.qokstamp")) << reason;
    EXPECT_TRUE (stampSaveFailureText (reason).startsWith ("Could not save the pattern: "));

    reason = {};
    EXPECT_FALSE (store.renameStamp (0, "New name", &reason));
    EXPECT_FALSE (reason.isEmpty());
    EXPECT_FALSE (store.retagStamp (0, { "new" }));
    EXPECT_EQ (store.stamps[0].name, "Good");
    EXPECT_EQ (store.stamps[0].tags, (juce::StringArray { "old" }));
    EXPECT_EQ (store.tags, (juce::StringArray { "old" }));
    safefiles::setWriteFaultHook (nullptr);
    // Reading the file again shows that the failed edits left the disk as untouched as the list in
    // memory.
    const auto onDisk = readStampJson (store.stamps[0].file, false);
    EXPECT_EQ (onDisk.name, "Good");
    EXPECT_EQ (onDisk.tags, (juce::StringArray { "old" }));
}

TEST_F (Library, OneStorePerProcess)
{
    EXPECT_EQ (&getStampStore(), &getStampStore());
}
