// The LFO dialog's preset library in the test's fresh HOME: round trips, the written bytes (CR LF,
// key order, checked again with jq), the reader's defaults and its refusals, the preset box's ids,
// a failing write reported, and the folder when the system names no Documents folder.

#include "model/LfoShapes.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoLibrary.h"
#include "settings/SafeFiles.h"
#include "settings/ShellFolders.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillotone;

namespace
{
// A point with only time and value set. The handles and flags keep their PitchPoint defaults,
// which matters because the tests compare whole points with ==.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// An empty preset folder for each test.
struct Library
{
    // Cleared on both sides, so files left by an aborted run cannot reach this test, nor this
    // test's files the next. folder() asks for the path afresh after the delete instead of keeping
    // one.
    Library() { getLfoPresetsFolder().deleteRecursively(); }
    ~Library() { getLfoPresetsFolder().deleteRecursively(); }
    juce::File folder() const { return getLfoPresetsFolder(); }
};

// A dialog on the current library folder. Tests that write a file by hand do so before building
// this, so that the preset box lists it.
struct Dialog
{
    LFODialog d;
    Dialog()
    {
        // The label appears some time after construction, so waiting for it means the dialog has
        // settled before a test touches it. EXPECT rather than ASSERT, since a fatal assertion
        // returns from its function and cannot be used in a constructor.
        EXPECT_TRUE (testenv::waitFor ([this] { return d.shapeCanvas.topLabel == "+2 st"; }));
    }
    // Picks the box's item of that name, as the user would.
    bool choose (const juce::String& name)
    {
        // Searches by shown text because the ids depend on the order of the listing. False means
        // no such item, so callers wrap the call in ASSERT_TRUE.
        for (int i = 0; i < d.presetBox.getNumItems(); ++i)
            if (d.presetBox.getItemText (i) == name)
            {
                // The synchronous notification runs the box's change handler before this returns,
                // so the caller can check the loaded values at once.
                d.presetBox.setSelectedId (d.presetBox.getItemId (i), juce::sendNotificationSync);
                return true;
            }
        return false;
    }
};

// Runs a shell command and returns its trimmed output. Error text is captured too, so a missing jq
// shows up in the failed comparison instead of as an empty string.
juce::String run (const juce::String& command)
{
    juce::ChildProcess p;
    if (!p.start (juce::StringArray { "/bin/sh", "-c", command }))
        return "(not started)";
    // Reads to the end of the output before waiting: a child with more output than the pipe holds
    // would otherwise block on its write while the test waits for it to exit.
    auto out = p.readAllProcessOutput();
    p.waitForProcessToFinish (testenv::waitCeilingMs);
    return out.trim();
}
} // namespace

// Sets one dialog away from its defaults, saves it, checks the file as raw text and through jq,
// then loads it into a second dialog, so no value can survive merely by still being in memory.
TEST (LfoLibrary, APresetRoundTripsEveryFieldExactly)
{
    // Declared before the dialogs, so it is destroyed after them and the folder outlives both.
    Library lib;
    Dialog source;
    auto& d = source.d;
    d.cyclesSlider.setValue (12.3, juce::sendNotificationSync);
    d.depthSlider.setValue (5.5, juce::sendNotificationSync);
    d.shapeCanvas.tiedEndpoints = false;
    d.perpMode = true;
    d.speedAnchor = 2;
    auto shape = lfoShapeSine();
    shape[2].handlesBroken = true;
    // Fifteen decimals, compared exactly further down: a writer that rounded to fewer digits would
    // fail the shape comparison.
    shape[2].handleOutY = -0.123456789012345;
    d.shapeCanvas.setShape (shape);
    d.depthEnvCanvas.setShape ({ pt (0, 0.2), pt (0.5, 0.9), pt (1, 0.4) });
    d.speedCanvas.setShape ({ pt (0, 1), pt (1, 0.5) });
    ASSERT_TRUE (d.savePresetTo (lib.folder().getChildFile ("Wobble.txt")));
    const auto file = lib.folder().getChildFile ("Wobble.qolfop");
    ASSERT_TRUE (file.existsAsFile()) << "the extension is replaced";
    EXPECT_FALSE (lib.folder().getChildFile ("Wobble.txt").exists());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With each CR LF pair removed, a remaining LF must have stood without its CR.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    const char* keys[] = { "\"version\"", "\"cycles\"", "\"depth\"", "\"noteBeats\"", "\"tiedEndpoints\"", "\"perpMode\"",
                           "\"speedAnchor\"", "\"shape\"", "\"depthEnv\"", "\"speedEnv\"" };
    // Starts at -1 so that a key at index 0 would pass. A missing key also gives -1 and fails the
    // comparison. The quotes are part of the search text, so "depth" does not match inside
    // "depthEnv".
    int at = -1;
    for (const char* key : keys)
    {
        const int next = text.indexOf (key);
        EXPECT_GT (next, at) << key << " in order";
        at = next;
    }
    const auto path = file.getFullPathName().quoted ('\'');
    // keys_unsorted keeps the order in the file, where jq's plain keys would sort it. The path
    // goes to the shell in single quotes, so spaces in it do no harm.
    EXPECT_EQ (run ("jq -c '[keys_unsorted, .version, (.cycles|type), (.tiedEndpoints|type), (.shape[0]|keys_unsorted)]' " + path),
               "[[\"version\",\"cycles\",\"depth\",\"noteBeats\",\"tiedEndpoints\",\"perpMode\",\"speedAnchor\",\"shape\",\"depthEnv\","
               "\"speedEnv\"],2,\"number\",\"boolean\",[\"t\",\"v\",\"hix\",\"hiy\",\"hox\",\"hoy\",\"hb\"]]");

    Dialog target;
    ASSERT_TRUE (target.choose ("Wobble"));
    auto& t = target.d;
    // Compared with the source slider, not with 12.3, so any rounding by the slider itself is the
    // same on both sides.
    EXPECT_DOUBLE_EQ (t.cyclesSlider.getValue(), d.cyclesSlider.getValue());
    EXPECT_DOUBLE_EQ (t.depthSlider.getValue(), 5.5);
    EXPECT_FALSE (t.shapeCanvas.tiedEndpoints);
    EXPECT_TRUE (t.perpMode);
    EXPECT_EQ (t.speedAnchor, 2);
    EXPECT_EQ (t.shapeCanvas.points, d.shapeCanvas.points);
    EXPECT_EQ (t.depthEnvCanvas.points, d.depthEnvCanvas.points);
    EXPECT_EQ (t.speedCanvas.points, d.speedCanvas.points);
}

// Each case writes one JSON text, loads it into a dialog that already holds other values, and
// checks which of them are reset, clamped or kept. The later parts load files that must leave the
// dialog as it was.
TEST (LfoLibrary, ReadingTakesTheDefaultsAndRefusesWhatIsNotAPreset)
{
    Library lib;
    struct Case
    {
        const char* name;
        const char* json;
        std::function<void (LFODialog&)> check;
    };
    const auto flat = envShapeFlat();
    // The anchor is clamped to 0..2, so 7 becomes 2 and -3 becomes 0. The version does not decide
    // whether a file is read: 1, 99 and none at all are accepted alike.
    const std::vector<Case> cases {
        { "only cycles", R"({"cycles": 7})",
          [&] (LFODialog& d) {
              EXPECT_DOUBLE_EQ (d.cyclesSlider.getValue(), 7.0);
              EXPECT_DOUBLE_EQ (d.depthSlider.getValue(), 2.0);
              EXPECT_TRUE (d.shapeCanvas.tiedEndpoints);
              EXPECT_FALSE (d.perpMode);
              // The dialog held 1 before the load, so 0 is the reader's default and not a
              // leftover.
              EXPECT_EQ (d.speedAnchor, 0);
              EXPECT_EQ (d.shapeCanvas.points, LFODialog::builtInShape (3)) << "the shape kept";
              // The envelope stood at 0.3 before the load. A missing envelope becomes flat, unlike
              // a missing shape, which leaves the canvas alone.
              EXPECT_EQ (d.depthEnvCanvas.points, flat);
              EXPECT_EQ (d.speedCanvas.points, flat);
          } },
        { "anchor 7", R"({"version": 1, "speedAnchor": 7})", [] (LFODialog& d) { EXPECT_EQ (d.speedAnchor, 2); } },
        { "anchor -3", R"({"version": 99, "speedAnchor": -3})", [] (LFODialog& d) { EXPECT_EQ (d.speedAnchor, 0); } },
        { "flags as numbers", R"({"tiedEndpoints": 0, "perpMode": 3})",
          [] (LFODialog& d) {
              // Numbers are read by truth value: 0 is false and 3 is true.
              EXPECT_FALSE (d.shapeCanvas.tiedEndpoints);
              EXPECT_TRUE (d.perpMode);
          } },
        { "a number element", R"({"shape": [5, {"t": 1, "v": 0.5, "hb": true}]})",
          [] (LFODialog& d) {
              ASSERT_EQ (d.shapeCanvas.points.size(), 2u);
              // The 5 is not an object, yet it becomes a default point instead of being dropped,
              // so the list keeps its length of two.
              EXPECT_EQ (d.shapeCanvas.points[0], PitchPoint {});
              EXPECT_EQ (d.shapeCanvas.points[1].value, 0.5);
              EXPECT_TRUE (d.shapeCanvas.points[1].handlesBroken);
              // The element has no handle keys, and an absent one reads as 0.
              EXPECT_EQ (d.shapeCanvas.points[1].handleOutX, 0.0);
          } },
    };
    for (const auto& c : cases)
    {
        // Names the case in the output of a failure inside the shared check function.
        SCOPED_TRACE (c.name);
        lib.folder().getChildFile ("case.qolfop").replaceWithText (c.json);
        Dialog f;
        // Shape, anchor and depth envelope are moved off their defaults first, so a check can tell
        // a value that was reset from one that was not touched.
        f.d.chooseShape (3);
        f.d.speedAnchor = 1;
        f.d.depthEnvCanvas.setShape ({ pt (0, 0.3), pt (1, 0.3) });
        ASSERT_TRUE (f.choose ("case"));
        c.check (f.d);
    }
    {
        // The file asks for anchor 2, but a dialog whose selector is hidden ends up at 0 whatever
        // the file holds.
        lib.folder().getChildFile ("case.qolfop").replaceWithText (R"({"speedAnchor": 2})");
        Dialog f;
        f.d.hideSpeedAnchor();
        ASSERT_TRUE (f.choose ("case"));
        EXPECT_EQ (f.d.speedAnchor, 0) << "the selector off: START";
    }

    // Files that change nothing, without a crash or a block.
    const auto file = lib.folder().getChildFile ("bad.qolfop");
    // 100000 levels deep: a parser recursing once per bracket could exhaust the stack. The last
    // text in the list is valid JSON with cycles 9 and over 5 MiB of padding, so it must be turned
    // down for its size; were it read, the 9 would show in currentLfo().
    const juce::String nested = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    for (const auto& text : { juce::String ("not json"), juce::String ("[1, 2]"), nested,
                              "{\"cycles\": 9, \"pad\": \"" + juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\"}" })
    {
        file.replaceWithText (text);
        Dialog f;
        const auto before = f.d.currentLfo();
        // The box lists files by extension without judging their content, so choosing succeeds
        // even though the load then changes nothing.
        ASSERT_TRUE (f.choose ("bad"));
        EXPECT_EQ (f.d.currentLfo(), before) << text.substring (0, 20);
    }
    // mkfifo fails if the name already exists, so the regular file has to go first.
    file.deleteFile();
    // Opening a pipe for reading blocks until a writer appears. There is none here, so a reader
    // that tried would hang the test.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    Dialog f;
    const auto before = f.d.currentLfo();
    ASSERT_TRUE (f.choose ("bad"));
    EXPECT_EQ (f.d.currentLfo(), before) << "a named pipe is never opened";
}

TEST (LfoLibrary, ThePresetBoxListsByNameAndKeepsItsSelectionById)
{
    Library lib;
    {
        Dialog f;
        EXPECT_EQ (f.d.presetBox.getNumItems(), 0);
        EXPECT_EQ (f.d.presetBox.getText(), "");
        // With no items both calls must do nothing, and cycles stays at its initial 4.
        f.d.loadUserPreset();
        f.d.applyPreset (0);
        EXPECT_EQ (f.d.cyclesSlider.getValue(), 4.0) << "nothing to load";
    }
    // Written out of alphabetical order, so the listing has to do the sorting.
    for (const char* name : { "b", "A", "c" })
        lib.folder().getChildFile (juce::String (name) + ".qolfop").replaceWithText (R"({"cycles": 5})");
    lib.folder().getChildFile (".qolfop").replaceWithText ("{}");
    Dialog f;
    ASSERT_EQ (f.d.presetBox.getNumItems(), 4);
    EXPECT_EQ (f.d.presetBox.getItemText (0), ".qolfop") << "a name that is only its dot keeps it";
    EXPECT_EQ (f.d.presetBox.getItemText (1), "A");
    EXPECT_EQ (f.d.presetBox.getItemText (2), "b");
    // Ids count up from 100 in list order: the four items take 100 to 103, which leaves 104 as the
    // next free one.
    EXPECT_EQ (f.d.presetBox.getItemId (1), 101);
    EXPECT_EQ (f.d.nextPresetItemId, 104);
    ASSERT_TRUE (f.choose ("b"));
    const int id = f.d.presetBox.getSelectedId();
    int changes = 0;
    // Installed after the choice of "b", so it counts only changes caused by the save below.
    f.d.presetBox.onChange = [&] { ++changes; };
    // The new name sorts ahead of "b" and shifts it down the list. A selection kept by position
    // would now point at another preset.
    ASSERT_TRUE (f.d.savePresetTo (lib.folder().getChildFile ("0 first")));
    EXPECT_EQ (f.d.presetBox.getSelectedId(), id) << "the selection follows the id";
    EXPECT_EQ (changes, 0) << "without a notification";
    EXPECT_EQ (f.d.presetBox.getNumItems(), 5);
}

TEST (LfoLibrary, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    Library lib;
    Dialog f;
    const auto file = lib.folder().getChildFile ("Keep.qolfop");
    ASSERT_TRUE (f.d.savePresetTo (file));
    const auto before = file.loadFileAsString();
    juce::String status;
    // Attached after the first, successful save, so the text can only come from the later steps.
    f.d.onStatus = [&] (const juce::String& s) { status = s; };
    // Makes the new content differ from the old; otherwise an overwritten file would look the same
    // as a kept one.
    f.d.cyclesSlider.setValue (33.0, juce::sendNotificationSync);
    // Fails the write only at the rename stage, the step that would put the new file in place of
    // the old.
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage stage) { return stage == safefiles::WriteStage::rename; });
    EXPECT_FALSE (f.d.savePresetTo (file));
    // The hook is global, so it is cleared before the checks and before another test can write.
    safefiles::setWriteFaultHook (nullptr);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (status, "Could not save the preset Keep.qolfop");
}

TEST (LfoLibrary, WithoutADocumentsFolderPresetsLandUnderHome)
{
    struct NoDocuments : SystemShellFolders
    {
        // An empty File stands for a system that names no such folder.
        juce::File getDocumentsFolder() const override { return {}; }
    };
    setShellFolders (std::make_unique<NoDocuments>());
    const auto folder = getLfoPresetsFolder();
    // The replacement is global as well. The folder was already fetched while it was active, so it
    // can be removed before the checks.
    setShellFolders (nullptr);
    const juce::File home (juce::String (testenv::homeFolder().string()));
    EXPECT_EQ (folder, home.getChildFile ("Quillotone/LFO Presets"));
    EXPECT_TRUE (folder.isDirectory());
    // Shapes and presets are sibling folders, here with the replacement gone.
    EXPECT_EQ (getShapesFolder().getParentDirectory(), getLfoPresetsFolder().getParentDirectory());
    folder.getParentDirectory().deleteRecursively();
}

TEST (LfoLibrary, PointListsEncodeEmptyAsNullAndReadNonFiniteAsZero)
{
    // A void var is written as null in JSON.
    EXPECT_TRUE (writePointList ({}).isVoid());
    EXPECT_TRUE (readPointList ({}).empty());
    EXPECT_TRUE (readPointList (juce::var (3)).empty());
    auto p = pt (0.5, 0.25);
    p.autoEndPoint = true;
    const auto back = readPointList (writePointList ({ p }));
    ASSERT_EQ (back.size(), 1u);
    EXPECT_FALSE (back[0].autoEndPoint) << "never written";
    EXPECT_EQ (back[0].time, 0.5);
    auto* o = new juce::DynamicObject();
    // JSON has no literal for NaN or infinity, so the object is built by hand. The var takes a
    // counted reference to it, hence no delete.
    o->setProperty ("t", std::numeric_limits<double>::quiet_NaN());
    o->setProperty ("v", std::numeric_limits<double>::infinity());
    juce::Array<juce::var> list { juce::var (o) };
    const auto odd = readPointList (list);
    ASSERT_EQ (odd.size(), 1u);
    // The point itself is kept; only its unusable numbers become 0.
    EXPECT_EQ (odd[0].time, 0.0);
    EXPECT_EQ (odd[0].value, 0.0);
}

namespace
{
// A dialog whose saved-shapes menus are captured instead of shown.
struct ShapesDialog : Dialog
{
    // One captured menu. The rows are raw pointers owned by the menu's items, so the copy in the
    // menu member keeps them alive after the dialog's own menu has gone.
    struct Shown
    {
        std::vector<std::pair<int, juce::String>> items;
        std::vector<SavedShapeRow*> rows;
        std::function<void (int)> done;
        juce::PopupMenu menu;
    };
    // In order of opening. A further menu may reallocate the vector, so a reference from open() is
    // good only until the next one is shown.
    std::vector<Shown> menus;
    ShapesDialog()
    {
        // Shape files must therefore be written after this object is built.
        getShapesFolder().deleteRecursively();
        // Stores the completion without calling it: a test plays the user by calling done with an
        // item id.
        d.showMenu = [this] (juce::PopupMenu& menu, std::function<void (int)> done) {
            Shown shown;
            shown.menu = menu;
            for (juce::PopupMenu::MenuItemIterator it (shown.menu); it.next();)
            {
                auto& item = it.getItem();
                // Separators are left out so that indexes into items count only real entries.
                if (item.isSeparator)
                    continue;
                shown.items.push_back ({ item.itemID, item.text });
                // Plain text items give null here, so rows holds just the saved shapes and can be
                // shorter than items.
                if (auto* row = dynamic_cast<SavedShapeRow*> (item.customComponent.get()))
                    shown.rows.push_back (row);
            }
            shown.done = std::move (done);
            menus.push_back (std::move (shown));
        };
    }
    ~ShapesDialog() { getShapesFolder().deleteRecursively(); }
    Shown& open()
    {
        d.showSavedShapesMenu();
        return menus.back();
    }
    juce::File shapeFile (const juce::String& name) const { return getShapesFolder().getChildFile (name + ".qoshape"); }
};
} // namespace

TEST (LfoSavedShapes, PlusSavesTheFirstFreeNumberAndTheMenuListsByPath)
{
    ShapesDialog f;
    f.d.activeCanvas = 1;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (f.d.saveActiveShape());
    for (const char* name : { "Depth 01", "Depth 02", "Depth 03" })
        EXPECT_TRUE (f.shapeFile (name).existsAsFile()) << name;
    // Leaves 01 and 03, so the next save must pick 2 and not carry on at 04.
    ASSERT_TRUE (f.shapeFile ("Depth 02").deleteFile());
    ASSERT_TRUE (f.d.saveActiveShape());
    EXPECT_TRUE (f.shapeFile ("Depth 02").existsAsFile()) << "the gap is reused";
    // The number is padded to two digits at least, and longer ones are written in full.
    EXPECT_EQ (makeShapeFileName ("Speed", 7), "Speed 07.qoshape");
    EXPECT_EQ (makeShapeFileName ("Shape", 123), "Shape 123.qoshape");
    const auto path = f.shapeFile ("Depth 01").getFullPathName().quoted ('\'');
    // The depth tab saves with range01 true, and a shape file, unlike a preset, has no version.
    EXPECT_EQ (run ("jq -c '[keys_unsorted, .range01, (.points|length), has(\"version\")]' " + path), "[[\"points\",\"range01\"],true,2,false]");

    f.d.activeCanvas = 0;
    for (const char* name : { "b", "A", "c" })
        writeLibraryFile (f.shapeFile (name), juce::JSON::parse (R"({"points": [{"t": 0, "v": 0}, {"t": 1, "v": 1}]})"));
    // One point is too few and the text file is no JSON. Neither may appear in the menu.
    writeLibraryFile (f.shapeFile ("alone"), juce::JSON::parse (R"({"points": [{"t": 0, "v": 0}]})"));
    f.shapeFile ("text").replaceWithText ("not json");
    auto& shown = f.open();
    std::vector<juce::String> names;
    for (const auto& [id, text] : shown.items)
        names.push_back (text);
    // Case is ignored: by character code "Depth" would come before "b". The SHAPE tab is active,
    // yet the depth shapes are listed too.
    const std::vector<juce::String> expected { "A", "b", "c", "Depth 01", "Depth 02", "Depth 03", "Import shape from file...", "Export current shape..." };
    EXPECT_EQ (names, expected);
    // Shapes are numbered from 1, while the two commands have fixed ids far above them.
    EXPECT_EQ (shown.items.front().first, 1);
    EXPECT_EQ (shown.items[6].first, 9001);
    EXPECT_EQ (shown.items[7].first, 9002);
    ASSERT_EQ (shown.rows.size(), 6u);
    EXPECT_EQ (shown.rows[0]->thumbnail.getWidth(), 56);
    EXPECT_EQ (shown.rows[0]->thumbnail.getHeight(), 22);
}

TEST (LfoSavedShapes, ALoneOnePointFileShowsTheEmptyLine)
{
    ShapesDialog f;
    writeLibraryFile (f.shapeFile ("alone"), juce::JSON::parse (R"({"points": [{"t": 0, "v": 0}]})"));
    auto& shown = f.open();
    ASSERT_FALSE (shown.items.empty());
    EXPECT_EQ (shown.items.front(), (std::pair<int, juce::String> (-1, "No saved shapes yet")));
}

// Stored shapes run either 0..1 or -1..1, and tab 0 uses the second range. Going to an envelope
// tab gives (v + 1) / 2, so 0.5 becomes 0.75; going to tab 0 gives 2v - 1, so 0 becomes -1. With
// equal ranges only the clamp acts: 1.5 becomes 1.
TEST (LfoSavedShapes, ApplyingConvertsBetweenTheRangesAndClamps)
{
    ShapesDialog f;
    auto& d = f.d;
    struct Case
    {
        bool range01;
        double v;
        int tab;
        double expected;
    };
    for (const auto& c : { Case { false, -1.0, 1, 0.0 }, Case { true, 1.0, 0, 1.0 }, Case { true, 0.0, 0, -1.0 }, Case { false, 1.5, 0, 1.0 },
                           Case { false, 0.5, 2, 0.75 } })
    {
        d.activeCanvas = c.tab;
        d.setSelectedShape (2);
        SavedShapeEntry entry;
        auto a = pt (0.0, c.v);
        a.handleOutY = 0.2;
        entry.points = { a, pt (1.0, c.v) };
        entry.range01 = c.range01;
        d.applySavedShape (entry);
        const auto& points = d.getActiveCanvas().points;
        ASSERT_EQ (points.size(), 2u);
        EXPECT_DOUBLE_EQ (points[0].value, c.expected) << c.v << " onto tab " << c.tab;
        // A handle is an offset from its point, so it is scaled but not shifted: 0.2 becomes 0.1
        // onto an envelope and 0.4 onto tab 0.
        const double handleScale = c.range01 == (c.tab != 0) ? 1.0 : (c.tab != 0 ? 0.5 : 2.0);
        EXPECT_DOUBLE_EQ (points[0].handleOutY, 0.2 * handleScale);
        // Index 2 was selected beforehand. Applying to tab 0 clears it to -1, while the envelope
        // tabs leave it alone.
        EXPECT_EQ (d.selectedShapeIndex, c.tab == 0 ? -1 : 2);
    }
}

TEST (LfoSavedShapes, TheMenuResultAppliesDeletesAndReopensAndNeverTouchesAClosedDialog)
{
    ShapesDialog f;
    f.d.activeCanvas = 1;
    f.d.depthEnvCanvas.setShape ({ pt (0, 0.25), pt (1, 0.75) });
    ASSERT_TRUE (f.d.saveActiveShape());
    // The second save leaves the canvas at 0.5, so applying entry 1 makes a visible change.
    f.d.depthEnvCanvas.setShape ({ pt (0, 0.5), pt (1, 0.5) });
    ASSERT_TRUE (f.d.saveActiveShape());
    auto& first = f.open();
    ASSERT_EQ (first.rows.size(), 2u);
    first.done (1);
    EXPECT_EQ (f.d.depthEnvCanvas.points, (std::vector<PitchPoint> { pt (0, 0.25), pt (1, 0.75) })) << "entry 1 applied";
    // 0 is what JUCE reports for a dismissed menu, and 77 matches none of the two shapes or the
    // commands.
    first.done (0);
    first.done (77);
    EXPECT_EQ (f.menus.size(), 1u);

    auto& second = f.open();
    ASSERT_EQ (second.rows.size(), 2u);
    second.rows[0]->onDelete();
    EXPECT_FALSE (f.shapeFile ("Depth 01").exists()) << "moved to the trash";
    second.done (1); // the row's own item, as the row closes the menu with it
    EXPECT_EQ (f.d.depthEnvCanvas.points, (std::vector<PitchPoint> { pt (0, 0.25), pt (1, 0.75) })) << "a delete applies nothing";
    // The reopening arrives through the message loop, so it has to be waited for. From here the
    // test uses menus.back(), since the third entry may have moved the second.
    ASSERT_TRUE (testenv::waitFor ([&] { return f.menus.size() == 3; })) << "the menu reopens";
    ASSERT_EQ (f.menus.back().rows.size(), 1u);
    EXPECT_EQ (f.menus.back().items.front().second, "Depth 02");

    // A completion after the dialog is gone.
    auto entries = listSavedShapes();
    juce::Component::SafePointer<LFODialog> gone;
    {
        LFODialog closing;
        // A SafePointer turns null when its component is destroyed, which happens at the closing
        // brace.
        gone = &closing;
    }
    // Id 1 is a valid entry, so only the null dialog stops the result. Both values of the flag are
    // tried.
    LFODialog::savedShapesMenuResult (gone, 1, entries, std::make_shared<bool> (false));
    LFODialog::savedShapesMenuResult (gone, 1, entries, std::make_shared<bool> (true));
    // Anything posted by now has run once a later posted call has.
    bool marker = false;
    juce::MessageManager::callAsync ([&marker] { marker = true; });
    ASSERT_TRUE (testenv::waitFor ([&] { return marker; }));
    EXPECT_EQ (f.menus.size(), 3u) << "no menu reopened for a closed dialog";
    // The file count is unchanged too.
    EXPECT_EQ (listSavedShapes().size(), entries.size());
}

TEST (LfoSavedShapes, WaveformsGoOutAndComeBackUnconverted)
{
    Library lib;
    ShapesDialog f;
    auto& d = f.d;
    d.activeCanvas = 1;
    auto broken = pt (0.4, 0.9);
    broken.handlesBroken = true;
    broken.handleOutX = 0.1;
    d.depthEnvCanvas.setShape ({ pt (0, 0.1), broken, pt (1, 0.2) });
    ASSERT_TRUE (d.exportWaveformTo (lib.folder().getChildFile ("wave.json")));
    const auto file = lib.folder().getChildFile ("wave.qowav");
    ASSERT_TRUE (file.existsAsFile());
    // No range01 is stored, so an import cannot know the source range and takes the values as they
    // are.
    EXPECT_EQ (run ("jq -c '[keys_unsorted, .version]' " + file.getFullPathName().quoted ('\'')), "[[\"points\",\"version\"],1]");
    d.activeCanvas = 0;
    // Selects a built-in shape first, so that the import can be seen to clear it.
    d.setSelectedShape (3);
    ASSERT_TRUE (d.importWaveformFrom (file));
    EXPECT_EQ (d.shapeCanvas.points, d.depthEnvCanvas.points) << "onto SHAPE without conversion";
    EXPECT_EQ (d.selectedShapeIndex, -1);

    const auto odd = lib.folder().getChildFile ("odd.qowav");
    // 1e999 is beyond the range of a double and reads as infinity. Its time becomes 0 before the
    // sort, which puts the last point first.
    odd.replaceWithText (R"({"points": [{"t": 0.8, "v": 0.5}, {"t": 0.2, "v": -0.5}, {"t": 1e999, "v": 0}]})");
    ASSERT_TRUE (d.importWaveformFrom (odd));
    ASSERT_EQ (d.shapeCanvas.points.size(), 3u);
    EXPECT_EQ (d.shapeCanvas.points[0].time, 0.0) << "a non-finite time reads as 0";
    EXPECT_EQ (d.shapeCanvas.points[1].time, 0.2) << "sorted by time";
    EXPECT_EQ (d.shapeCanvas.points[2].time, 0.8);
    const auto before = d.shapeCanvas.points;
    // No usable point list in any of them: the import must report false and leave the canvas
    // alone, not empty it.
    for (const char* text : { "{\"points\": []}", "{\"points\": 3}", "{}", "[1]", "nonsense" })
    {
        odd.replaceWithText (text);
        EXPECT_FALSE (d.importWaveformFrom (odd)) << text;
        EXPECT_EQ (d.shapeCanvas.points, before) << text;
    }
    EXPECT_FALSE (d.importWaveformFrom (lib.folder())) << "a folder";
}
