// Chop presets: the folder under the documents folder (none when that is not a real folder), the
// file's keys written and read back, the defaults and clamps of each key, a file that is not one
// JSON object left alone, the replace question for a name that gains the extension, a failed
// write's warning, and a preset naming a rhythm added since the dialog opened.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/dialogs/ChopPresets.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "settings/ShellFolders.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Replaces only the documents folder. Application data still comes from the system's own answer,
// and the desktop and VST3 folders are left empty.
struct Documents : ShellFolders
{
    juce::File documents;
    explicit Documents (juce::File d) : documents (std::move (d)) {}
    juce::File getApplicationDataFolder() const override { return SystemShellFolders().getApplicationDataFolder(); }
    juce::File getDocumentsFolder() const override { return documents; }
    juce::File getDesktopFolder() const override { return {}; }
    juce::File getUserVst3Folder() const override { return {}; }
    juce::Array<juce::File> getSystemVst3Folders() const override { return {}; }
};

// The documents folder for one test, put back after it.
struct DocumentsAt
{
    // Must be a named local that outlives every use of the presets folder. The destructor passes
    // nullptr and does not restore an earlier override, so two of these cannot be nested: the
    // inner one's end would drop the outer one too.
    explicit DocumentsAt (const juce::File& folder) { setShellFolders (std::make_unique<Documents> (folder)); }
    ~DocumentsAt() { setShellFolders (nullptr); }
};

// Deleted before it is made, so presets left by an earlier run cannot turn up in a listing or set
// off a replace question. Each test passes its own name, which keeps their files apart.
juce::File freshFolder (const char* name)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    f.deleteRecursively();
    f.createDirectory();
    return f;
}

// One argument fills two handle fields with opposite signs: hox 0.1 gives handleOutX 0.1 and
// handleInY -0.1. A round trip that swapped or dropped one of them would then fail the comparison
// of the curves.
PitchPoint point (double t, double v, double hox = 0.0, bool broken = false)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    p.handleOutX = hox;
    p.handleInY = -hox;
    p.handlesBroken = broken;
    return p;
}

// The envelope a dialog is expected to end up with when the file's own cannot be used: two points,
// both at 1.0.
std::vector<PitchPoint> flat() { return { point (0.0, 1.0), point (1.0, 1.0) }; }

// Goes through a real file, so the reading is tested along with the parsing. Calling it again with
// the same name overwrites the earlier text.
bool loadText (ChopDialog& d, const juce::File& folder, const juce::String& name, const juce::String& json)
{
    const auto f = folder.getChildFile (name + ".qochop");
    f.replaceWithText (json);
    return loadChopPresetFile (d, f);
}
} // namespace

TEST (ChopPresets, EveryKeyComesBackAndTheFileIsCrLfJsonWithoutAMark)
{
    const DocumentsAt docs (freshFolder ("chop-presets-roundtrip"));
    const auto folder = getChopPresetsFolder();
    // The test made only the documents folder; asking for the presets folder is what creates the
    // levels below it.
    ASSERT_TRUE (folder.isDirectory());
    ChopDialog a;
    // The values set from here on differ from the defaults (mode 0, 4 slices, gap 10 percent,
    // following the curve, rate 1), so a key lost in writing or reading shows up in the second
    // dialog.
    a.mode = 1;
    a.rhythmIndex = 2;
    a.setSlices (12);
    a.setGapFraction (0.25);
    a.followCurve = false;
    a.setRate (2.5);
    a.speed = { point (0.0, 0.2, 0.1, true), point (0.4, 3.0), point (1.0, 0.7) };
    a.gapCurve = { point (0.0, 0.5), point (1.0, 0.1, 0.2) };
    a.velocity = { point (0.0, 0.9), point (0.5, 0.3), point (1.0, 0.6) };
    const auto text = chopPresetText (a);
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.indexOf ("\"version\"") < text.indexOf ("\"mode\"") && text.indexOf ("\"rate\"") < text.indexOf ("\"speedEnv\""));
    const auto target = folder.getChildFile ("Every Key.qochop");
    // The dialog is passed along with the text because a successful write also names it after the
    // file, without the extension.
    ASSERT_TRUE (writeChopPresetFile (&a, text, target));
    EXPECT_EQ (a.currentPresetName, "Every Key");
    juce::MemoryBlock bytes;
    // Read as raw bytes, since reading it as a string would swallow a byte-order mark and hide it
    // from the check.
    ASSERT_TRUE (target.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ ((unsigned char) bytes[0], (unsigned char) '{') << "no byte-order mark";

    ChopDialog b;
    int notified = 0;
    // Counts the calls so that a load setting many fields is seen to notify once, after which the
    // preview needs no further calls.
    b.onChange = [&] (const std::vector<double>&) { ++notified; };
    ASSERT_TRUE (loadChopPresetFile (b, target));
    EXPECT_EQ (b.mode, 1);
    EXPECT_EQ (b.rhythmIndex, 2);
    EXPECT_EQ ((int) b.slices, 12);
    EXPECT_NEAR (b.gapPercent, 25.0, 1e-9);
    EXPECT_FALSE (b.followCurve);
    EXPECT_DOUBLE_EQ (b.rate, 2.5);
    EXPECT_EQ (b.speed, a.speed);
    EXPECT_EQ (b.gapCurve, a.gapCurve);
    EXPECT_EQ (b.velocity, a.velocity);
    EXPECT_EQ (b.currentPresetName, "Every Key");
    EXPECT_EQ (notified, 1);
}

TEST (ChopPresets, EachKeyTakesItsDefaultOrItsClamp)
{
    const DocumentsAt docs (freshFolder ("chop-presets-clamps"));
    const auto folder = getChopPresetsFolder();
    struct Row
    {
        const char* json;
        std::function<bool (const ChopDialog&)> holds;
        const char* what;
    };
    // Out-of-range numbers land on the nearer limit: slices on 2 or 256, the gap fraction on 0 or
    // 0.99, the rate on 0.1 or 8. The file holds the gap as a fraction while the dialog holds a
    // percentage, so a gap of 5 is clamped to 0.99 and read as 99, compared with a small
    // tolerance.
    const Row rows[] = {
        { R"({"slices": 1000})", [] (const ChopDialog& d) { return (int) d.slices == 256; }, "slices 1000 -> 256" },
        { R"({"slices": -4})", [] (const ChopDialog& d) { return (int) d.slices == 2; }, "slices -4 -> 2" },
        { R"({"gap": -3})", [] (const ChopDialog& d) { return d.gapPercent == 0.0; }, "gap -3 -> 0" },
        { R"({"gap": 5})", [] (const ChopDialog& d) { return std::abs (d.gapPercent - 99.0) < 1e-9; }, "gap 5 -> 0.99" },
        { R"({"rate": 0.01})", [] (const ChopDialog& d) { return std::abs (d.rate - 0.1) < 1e-12; }, "rate 0.01 -> 0.1" },
        { R"({"rate": 80})", [] (const ChopDialog& d) { return d.rate == 8.0; }, "rate 80 -> 8" },
        { R"({"mode": 7})", [] (const ChopDialog& d) { return d.mode == 1; }, "mode 7 -> Rhythm" },
        { R"({"speedEnv": [{"t": 0.5, "v": 0.2}]})", [] (const ChopDialog& d) { return d.speed == flat(); }, "one point -> flat" },
        { R"({"gapEnv": "none"})", [] (const ChopDialog& d) { return d.gapCurve == flat(); }, "not an array -> flat" },
        { R"({"velocityEnv": [3, {"t": 1, "v": 0.5}]})",
          [] (const ChopDialog& d) { return d.velocity == std::vector<PitchPoint> { point (0.0, 0.0), point (1.0, 0.5) }; },
          "a non-object element is (0, 0), kept in order" },
        { R"({"future": true})",
          [] (const ChopDialog& d) { return (int) d.slices == 4 && std::abs (d.gapPercent - 10.0) < 1e-9 && d.followCurve && d.rate == 1.0 && d.mode == 0; },
          "missing keys: the defaults" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ChopDialog d;
        // The dialog starts away from both the defaults and the expected results, so a field the
        // load merely left alone fails the row. In the missing-keys row, for example, 9 slices
        // must become 4, the gap must go from 50 to 10 percent and the rate from 3 to 1.
        d.setSlices (9);
        d.setGapFraction (0.5);
        d.followCurve = false;
        d.setRate (3.0);
        // Three points, so that neither a flat envelope nor the two-point velocity curve can be
        // there before the load.
        d.speed = d.gapCurve = d.velocity = { point (0.0, 0.3), point (0.5, 0.6), point (1.0, 0.3) };
        ASSERT_TRUE (loadText (d, folder, "Row", row.json));
        EXPECT_TRUE (row.holds (d));
    }
}

TEST (ChopPresets, AFileThatIsNotOneJsonObjectChangesNothing)
{
    const DocumentsAt docs (freshFolder ("chop-presets-ignored"));
    const auto folder = getChopPresetsFolder();
    // The array and the number are JSON values but not objects, so parsing alone is not enough for
    // a file to be accepted.
    for (const char* text : { "[1, 2, 3]", "slices: 8", "", "42" })
    {
        SCOPED_TRACE (text);
        ChopDialog d;
        // Seven is not the default count, so a load that reset the dialog before giving up would
        // be caught as well.
        d.setSlices (7);
        d.currentPresetName = "Before";
        int notified = 0;
        d.onChange = [&] (const std::vector<double>&) { ++notified; };
        EXPECT_FALSE (loadText (d, folder, "Broken", text));
        EXPECT_EQ ((int) d.slices, 7);
        EXPECT_EQ (d.currentPresetName, "Before");
        EXPECT_EQ (notified, 0);
    }
}

TEST (ChopPresets, TheFolderListingAndTheMissingDocumentsFolder)
{
    const auto documents = freshFolder ("chop-presets-folder");
    {
        const DocumentsAt docs (documents);
        const auto folder = getChopPresetsFolder();
        EXPECT_EQ (folder, documents.getChildFile ("Quillotone").getChildFile ("Chop Presets"));
        // Written out of order to show that the listing sorts by name. "gamma.QOCHOP.txt" carries
        // the extension only in the middle of its name and is left out like any other text file.
        for (const char* name : { "beta.qochop", "Alpha.qochop", "gamma.QOCHOP.txt", "notes.txt" })
            folder.getChildFile (name).replaceWithText ("{}");
        const auto files = listChopPresets();
        ASSERT_EQ (files.size(), 2);
        EXPECT_EQ (files[0].getFileName(), "Alpha.qochop");
        EXPECT_EQ (files[1].getFileName(), "beta.qochop");
    }
    // No documents folder, or one that is not there: no presets, nothing made under the working directory.
    for (const auto& base : { juce::File(), documents.getChildFile ("gone") })
    {
        // The first base is an empty File, the second a path that was never created. Both must
        // give an empty File, which callers can test for.
        const DocumentsAt docs (base);
        EXPECT_EQ (getChopPresetsFolder(), juce::File());
        EXPECT_TRUE (listChopPresets().isEmpty());
    }
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Quillotone").getChildFile ("Chop Presets").exists());
}

TEST (ChopPresets, ANameThatGainsTheExtensionOverAnExistingPresetAsksFirst)
{
    const DocumentsAt docs (freshFolder ("chop-presets-replace"));
    const auto folder = getChopPresetsFolder();
    folder.getChildFile ("Fast.qochop").replaceWithText ("{}");
    const auto chosen = folder.getChildFile ("Fast.txt");
    // The chooser can only warn about the name the user picked. "Fast.txt" does not exist, so it
    // stays silent, yet the write would go to "Fast.qochop", which does; that gap is what the
    // extra question covers.
    EXPECT_EQ (chopPresetTarget (chosen), folder.getChildFile ("Fast.qochop"));
    EXPECT_TRUE (chopPresetNeedsReplaceQuestion (chosen));
    EXPECT_EQ (chopPresetReplaceText (chopPresetTarget (chosen)), "A Chop preset named \"Fast\" already exists. Replace it?");
    EXPECT_FALSE (chopPresetNeedsReplaceQuestion (folder.getChildFile ("Fast.qochop"))) << "the chooser's own warning asked";
    EXPECT_FALSE (chopPresetNeedsReplaceQuestion (folder.getChildFile ("Slow.txt"))) << "nothing there to replace";
}

TEST (ChopPresets, AFailedWriteWarnsAndLeavesTheNameAlone)
{
    const DocumentsAt docs (freshFolder ("chop-presets-fail"));
    std::vector<juce::String> warnings;
    chopPresetWarning = [&] (const juce::String& title, const juce::String& text) { warnings.push_back (title + "|" + text); };
    ChopDialog d;
    d.currentPresetName = "Kept";
    // The parent folder does not exist and the write does not create it, which makes the failure
    // the same on every platform without touching permissions.
    const auto target = getChopPresetsFolder().getChildFile ("missing folder").getChildFile ("P.qochop");
    EXPECT_FALSE (writeChopPresetFile (&d, chopPresetText (d), target));
    // Cleared before the ASSERT below, which returns from the test when it fails. The hook is
    // global and its lambda refers to this test's local vector, so it must not stay set after the
    // test ends.
    chopPresetWarning = nullptr;
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0], "Couldn't save preset|Quillotone couldn't write " + target.getFullPathName() + ". Check the folder isn't read-only.");
    EXPECT_EQ (d.currentPresetName, "Kept");
    EXPECT_FALSE (target.exists());
}

TEST (ChopPresets, APresetNamingARhythmAddedSinceTheDialogOpenedRescansAndSelectsIt)
{
    const DocumentsAt docs (freshFolder ("chop-presets-rhythm"));
    const auto rhythms = rhythm::rhythmsFolder();
    // Deleted here as well as at the end, because a failed ASSERT returns before the last line and
    // would leave the file behind for the next run.
    rhythms.getChildFile ("Later Groove.mid").deleteFile();
    ChopDialog d;
    // Fixes the dialog's list while the file is absent. The file is written only afterwards, so
    // the load can find the name only by scanning the folder again.
    d.reloadRhythms();
    ASSERT_EQ (d.rhythmNames.indexOf ("Later Groove"), -1);
    rhythm::ChopRhythm r;
    r.spans = { { 0.0, 0.5 }, { 1.0, 1.5 }, { 2.5, 3.0 } };
    r.loopLength = 4.0;
    ASSERT_TRUE (rhythm::writeRhythmFile (rhythms.getChildFile ("Later Groove.mid"), r));
    const int before = d.rhythmIndex;
    ASSERT_TRUE (loadText (d, getChopPresetsFolder(), "Uses It", R"({"mode": 1, "rhythm": "Later Groove"})"));
    // Compared by name and not by index, since the rescan decides where the new rhythm lands in
    // the list.
    EXPECT_EQ (d.rhythmNames[d.rhythmIndex], "Later Groove");
    // A rhythm that is nowhere keeps the selection.
    d.rhythmIndex = before;
    // The load still succeeds with an unknown rhythm name; only the rhythm selection is left as it
    // was.
    ASSERT_TRUE (loadText (d, getChopPresetsFolder(), "Nowhere", R"({"mode": 1, "rhythm": "No Such Rhythm"})"));
    EXPECT_EQ (d.rhythmIndex, before);
    rhythms.getChildFile ("Later Groove.mid").deleteFile();
}

TEST (ChopPresets, TheMenuListsTicksOnlyTheShownNameAndItsAnswerLoadsSavesOrDoesNothing)
{
    const DocumentsAt docs (freshFolder ("chop-presets-menu"));
    const auto folder = getChopPresetsFolder();
    {
        const auto empty = chopPresetMenu ({}, {});
        juce::PopupMenu::MenuItemIterator it (empty);
        // The iterator starts before the first item, so next() has to succeed before getItem() is
        // used.
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().text, "No presets yet - set up a chop and hit Save");
        EXPECT_FALSE (it.getItem().isEnabled);
    }
    folder.getChildFile ("Fast.qochop").replaceWithText (R"({"slices": 16})");
    folder.getChildFile ("Slow.qochop").replaceWithText (R"({"slices": 3})");
    const auto files = listChopPresets();
    ChopDialog d;
    // Builds the menu afresh at each call from the dialog's current name, so the same helper shows
    // the ticks before and after a load. Each item becomes its text, "#" and its id, with
    // separators skipped.
    const auto ticks = [&]
    {
        std::vector<std::pair<juce::String, bool>> items;
        // Kept in a local because the iterator walks the menu's own items and needs it alive.
        const auto menu = chopPresetMenu (files, d.currentPresetName);
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            if (!it.getItem().isSeparator)
                items.emplace_back (it.getItem().text + "#" + juce::String (it.getItem().itemID), it.getItem().isTicked);
        return items;
    };
    using Items = std::vector<std::pair<juce::String, bool>>;
    // A preset's id is its place in the list counted from 1, which leaves 0 for a dismissed menu.
    // The two commands have ids far above, clear of the presets.
    EXPECT_EQ (ticks(), (Items { { "Fast#1", false }, { "Slow#2", false }, { "Save current as preset...#9001", false },
                                 { "Open presets folder#9002", false } }));
    int saves = 0, opens = 0;
    const auto chosen = [&] (ChopDialog* dialog, int result)
    {
        // Gets the same file list the menu was built from, because the result is a position in it:
        // 2 picks files[1], "Slow".
        chopPresetMenuChosen (dialog, result, files, [&] { ++saves; }, [&] { ++opens; });
    };
    chosen (&d, 0);
    // Two files are listed, so 3 is the first id past them and must not be used to index the list.
    chosen (&d, 3);
    EXPECT_EQ ((int) d.slices, 4) << "dismissed or past the list: nothing";
    EXPECT_TRUE (d.currentPresetName.isEmpty());
    chosen (&d, 2);
    EXPECT_EQ ((int) d.slices, 3);
    EXPECT_EQ (ticks()[1], (std::pair<juce::String, bool> { "Slow#2", true })) << "ticked once loaded";
    EXPECT_FALSE (ticks()[0].second);
    chosen (&d, chopPresetSaveItem);
    chosen (&d, chopPresetOpenFolderItem);
    // Result 1 would load "Fast" into a live dialog; with none left it must do nothing, and the
    // two counts below stay at one each.
    chosen (nullptr, 1); // the dialog went while the menu was up
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (opens, 1);
}

TEST (ChopPresets, SavingAsksTheChooserThenTheReplaceQuestionAndWritesEvenAfterTheDialogWent)
{
    const DocumentsAt docs (freshFolder ("chop-presets-save"));
    const auto folder = getChopPresetsFolder();
    folder.getChildFile ("Fast.qochop").replaceWithText ("{}");
    std::vector<FileChooserRequest> asked;
    FileChooserCallback pending;
    // The chooser's callback is parked here and not called at once, so the test can let things
    // happen, such as destroying the dialog, before the user's answer arrives. The replace
    // question is held the same way in answer.
    const ChooseFileHook choose = [&] (const FileChooserRequest& r, FileChooserCallback cb)
    {
        asked.push_back (r);
        pending = std::move (cb);
    };
    std::vector<juce::String> questions;
    std::function<void (bool)> answer;
    const AskReplace ask = [&] (const juce::String& title, const juce::String& text, std::function<void (bool)> a)
    {
        questions.push_back (title + "|" + text);
        answer = std::move (a);
    };

    auto d = std::make_unique<ChopDialog>();
    d->setSlices (24);
    writeChopPreset (*d, choose, ask);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Save Chop Preset");
    EXPECT_EQ (asked[0].startFolder, folder);
    EXPECT_EQ (asked[0].filter, "*.qochop");
    EXPECT_TRUE (asked[0].saveMode);
    // The picked name becomes "Fast.qochop", which already exists, so nothing is written until the
    // question is answered.
    pending (folder.getChildFile ("Fast.txt"));
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0], "Replace preset?|A Chop preset named \"Fast\" already exists. Replace it?");
    answer (false);
    EXPECT_EQ (folder.getChildFile ("Fast.qochop").loadFileAsString(), "{}") << "Cancel keeps the old preset";
    EXPECT_TRUE (d->currentPresetName.isEmpty());

    // A refusal ends that save, so the second try starts again from the chooser.
    writeChopPreset (*d, choose, ask);
    pending (folder.getChildFile ("Fast.txt"));
    answer (true);
    EXPECT_EQ (d->currentPresetName, "Fast");
    // Reading into a fresh dialog, whose default is 4 slices, proves that the 24 came from the
    // file.
    ChopDialog check;
    ASSERT_TRUE (loadChopPresetFile (check, folder.getChildFile ("Fast.qochop")));
    EXPECT_EQ ((int) check.slices, 24);

    // The dialog closed while the chooser is up: the file is still written.
    d->setSlices (30);
    // The 30 slices have to be taken from the dialog before the chooser answers, since the dialog
    // is gone by then. "Later" gains the extension and meets no existing file, so no question is
    // asked.
    writeChopPreset (*d, choose, ask);
    d.reset();
    pending (folder.getChildFile ("Later"));
    ASSERT_TRUE (loadChopPresetFile (check, folder.getChildFile ("Later.qochop")));
    EXPECT_EQ ((int) check.slices, 30);
    // A cancelled chooser writes nothing.
    ChopDialog e;
    writeChopPreset (e, choose, ask);
    pending ({});
    // "Fast" and "Later" from the saves above; the cancelled chooser, which answers with an empty
    // File, adds none.
    EXPECT_EQ (listChopPresets().size(), 2);
}

TEST (ChopPresets, WithoutADocumentsFolderSavingWarnsAndAsksNoChooser)
{
    const DocumentsAt docs (juce::File {});
    std::vector<juce::String> warnings;
    chopPresetWarning = [&] (const juce::String& title, const juce::String&) { warnings.push_back (title); };
    int choosers = 0;
    ChopDialog d;
    // The question callback is left empty because the save is expected to stop at the warning,
    // before the chooser or the question comes up.
    writeChopPreset (d, [&] (const FileChooserRequest&, FileChooserCallback) { ++choosers; }, {});
    chopPresetWarning = nullptr;
    EXPECT_EQ (choosers, 0);
    EXPECT_EQ (warnings, std::vector<juce::String> { "Couldn't save preset" });
}

TEST (ChopPresets, ThePresetsButtonOfTheOpenDialogShowsTheMenuThatLoadsAndSaves)
{
    // Declared before the sketch so that it is destroyed after it: the roll and its dialog see the
    // test's folder for as long as they exist.
    const DocumentsAt docs (freshFolder ("chop-presets-roll"));
    const auto folder = getChopPresetsFolder();
    folder.getChildFile ("Dense.qochop").replaceWithText (R"({"slices": 16, "gap": 0.2})");
    toolsuite::DialogSketch s;
    s.rig->openChopDialog();
    auto* d = s.rig->getChopDialog();
    ASSERT_NE (d, nullptr);
    ASSERT_FALSE (d->findControl ("Presets").isEmpty());
    s.rig.savePng (s.rig.paint(), "chop-presets.png");
    EXPECT_TRUE (d->pressButton ("Presets"));
    ASSERT_EQ (s.rig.shownMenus.size(), 1u);
    // Item 1 is "Dense", the only preset in the folder. Loading it has to reach the note as well
    // as the dialog, because the load notifies and the roll previews the result.
    s.rig.chooseMenuItem (1);
    EXPECT_EQ ((int) d->slices, 16);
    EXPECT_EQ (d->currentPresetName, "Dense");
    const auto record = s.rig.sequence.findNote (s.ids[0]);
    ASSERT_TRUE (record.has_value());
    EXPECT_TRUE (record->chopOn);
    EXPECT_EQ (record->chop.sliceCount, 16) << "the loaded preset previews on the note";

    std::vector<FileChooserRequest> asked;
    // This chooser answers inside the call, so the save has to work when the callback runs before
    // the hook returns as well as when it comes later.
    s.rig->getHooks().chooseFile = [&] (const FileChooserRequest& r, FileChooserCallback answer)
    {
        asked.push_back (r);
        answer (folder.getChildFile ("Mine"));
    };
    // Opened a second time because choosing an item closed the first menu.
    EXPECT_TRUE (d->pressButton ("Presets"));
    s.rig.chooseMenuItem (chopPresetSaveItem);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Save Chop Preset");
    EXPECT_TRUE (folder.getChildFile ("Mine.qochop").existsAsFile());
    EXPECT_EQ (d->currentPresetName, "Mine");
    d->pressButton ("Cancel");
}
