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
    Library() { getLfoPresetsFolder().deleteRecursively(); }
    ~Library() { getLfoPresetsFolder().deleteRecursively(); }
    juce::File folder() const { return getLfoPresetsFolder(); }
};

struct Dialog
{
    LFODialog d;
    Dialog()
    {
        EXPECT_TRUE (testenv::waitFor ([this] { return d.shapeCanvas.topLabel == "+2 st"; }));
    }
    // Picks the box's item of that name, as the user would.
    bool choose (const juce::String& name)
    {
        for (int i = 0; i < d.presetBox.getNumItems(); ++i)
            if (d.presetBox.getItemText (i) == name)
            {
                d.presetBox.setSelectedId (d.presetBox.getItemId (i), juce::sendNotificationSync);
                return true;
            }
        return false;
    }
};

juce::String run (const juce::String& command)
{
    juce::ChildProcess p;
    if (!p.start (juce::StringArray { "/bin/sh", "-c", command }))
        return "(not started)";
    auto out = p.readAllProcessOutput();
    p.waitForProcessToFinish (testenv::waitCeilingMs);
    return out.trim();
}
} // namespace

TEST (LfoLibrary, APresetRoundTripsEveryFieldExactly)
{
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
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    const char* keys[] = { "\"version\"", "\"cycles\"", "\"depth\"", "\"noteBeats\"", "\"tiedEndpoints\"", "\"perpMode\"",
                           "\"speedAnchor\"", "\"shape\"", "\"depthEnv\"", "\"speedEnv\"" };
    int at = -1;
    for (const char* key : keys)
    {
        const int next = text.indexOf (key);
        EXPECT_GT (next, at) << key << " in order";
        at = next;
    }
    const auto path = file.getFullPathName().quoted ('\'');
    EXPECT_EQ (run ("jq -c '[keys_unsorted, .version, (.cycles|type), (.tiedEndpoints|type), (.shape[0]|keys_unsorted)]' " + path),
               "[[\"version\",\"cycles\",\"depth\",\"noteBeats\",\"tiedEndpoints\",\"perpMode\",\"speedAnchor\",\"shape\",\"depthEnv\","
               "\"speedEnv\"],2,\"number\",\"boolean\",[\"t\",\"v\",\"hix\",\"hiy\",\"hox\",\"hoy\",\"hb\"]]");

    Dialog target;
    ASSERT_TRUE (target.choose ("Wobble"));
    auto& t = target.d;
    EXPECT_DOUBLE_EQ (t.cyclesSlider.getValue(), d.cyclesSlider.getValue());
    EXPECT_DOUBLE_EQ (t.depthSlider.getValue(), 5.5);
    EXPECT_FALSE (t.shapeCanvas.tiedEndpoints);
    EXPECT_TRUE (t.perpMode);
    EXPECT_EQ (t.speedAnchor, 2);
    EXPECT_EQ (t.shapeCanvas.points, d.shapeCanvas.points);
    EXPECT_EQ (t.depthEnvCanvas.points, d.depthEnvCanvas.points);
    EXPECT_EQ (t.speedCanvas.points, d.speedCanvas.points);
}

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
    const std::vector<Case> cases {
        { "only cycles", R"({"cycles": 7})",
          [&] (LFODialog& d) {
              EXPECT_DOUBLE_EQ (d.cyclesSlider.getValue(), 7.0);
              EXPECT_DOUBLE_EQ (d.depthSlider.getValue(), 2.0);
              EXPECT_TRUE (d.shapeCanvas.tiedEndpoints);
              EXPECT_FALSE (d.perpMode);
              EXPECT_EQ (d.speedAnchor, 0);
              EXPECT_EQ (d.shapeCanvas.points, LFODialog::builtInShape (3)) << "the shape kept";
              EXPECT_EQ (d.depthEnvCanvas.points, flat);
              EXPECT_EQ (d.speedCanvas.points, flat);
          } },
        { "anchor 7", R"({"version": 1, "speedAnchor": 7})", [] (LFODialog& d) { EXPECT_EQ (d.speedAnchor, 2); } },
        { "anchor -3", R"({"version": 99, "speedAnchor": -3})", [] (LFODialog& d) { EXPECT_EQ (d.speedAnchor, 0); } },
        { "flags as numbers", R"({"tiedEndpoints": 0, "perpMode": 3})",
          [] (LFODialog& d) {
              EXPECT_FALSE (d.shapeCanvas.tiedEndpoints);
              EXPECT_TRUE (d.perpMode);
          } },
        { "a number element", R"({"shape": [5, {"t": 1, "v": 0.5, "hb": true}]})",
          [] (LFODialog& d) {
              ASSERT_EQ (d.shapeCanvas.points.size(), 2u);
              EXPECT_EQ (d.shapeCanvas.points[0], PitchPoint {});
              EXPECT_EQ (d.shapeCanvas.points[1].value, 0.5);
              EXPECT_TRUE (d.shapeCanvas.points[1].handlesBroken);
              EXPECT_EQ (d.shapeCanvas.points[1].handleOutX, 0.0);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        lib.folder().getChildFile ("case.qolfop").replaceWithText (c.json);
        Dialog f;
        f.d.chooseShape (3);
        f.d.speedAnchor = 1;
        f.d.depthEnvCanvas.setShape ({ pt (0, 0.3), pt (1, 0.3) });
        ASSERT_TRUE (f.choose ("case"));
        c.check (f.d);
    }
    {
        lib.folder().getChildFile ("case.qolfop").replaceWithText (R"({"speedAnchor": 2})");
        Dialog f;
        f.d.hideSpeedAnchor();
        ASSERT_TRUE (f.choose ("case"));
        EXPECT_EQ (f.d.speedAnchor, 0) << "the selector off: START";
    }

    // Files that change nothing, without a crash or a block.
    const auto file = lib.folder().getChildFile ("bad.qolfop");
    const juce::String nested = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    for (const auto& text : { juce::String ("not json"), juce::String ("[1, 2]"), nested,
                              "{\"cycles\": 9, \"pad\": \"" + juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\"}" })
    {
        file.replaceWithText (text);
        Dialog f;
        const auto before = f.d.currentLfo();
        ASSERT_TRUE (f.choose ("bad"));
        EXPECT_EQ (f.d.currentLfo(), before) << text.substring (0, 20);
    }
    file.deleteFile();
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
        f.d.loadUserPreset();
        f.d.applyPreset (0);
        EXPECT_EQ (f.d.cyclesSlider.getValue(), 4.0) << "nothing to load";
    }
    for (const char* name : { "b", "A", "c" })
        lib.folder().getChildFile (juce::String (name) + ".qolfop").replaceWithText (R"({"cycles": 5})");
    lib.folder().getChildFile (".qolfop").replaceWithText ("{}");
    Dialog f;
    ASSERT_EQ (f.d.presetBox.getNumItems(), 4);
    EXPECT_EQ (f.d.presetBox.getItemText (0), ".qolfop") << "a name that is only its dot keeps it";
    EXPECT_EQ (f.d.presetBox.getItemText (1), "A");
    EXPECT_EQ (f.d.presetBox.getItemText (2), "b");
    EXPECT_EQ (f.d.presetBox.getItemId (1), 101);
    EXPECT_EQ (f.d.nextPresetItemId, 104);
    ASSERT_TRUE (f.choose ("b"));
    const int id = f.d.presetBox.getSelectedId();
    int changes = 0;
    f.d.presetBox.onChange = [&] { ++changes; };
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
    f.d.onStatus = [&] (const juce::String& s) { status = s; };
    f.d.cyclesSlider.setValue (33.0, juce::sendNotificationSync);
    safefiles::setWriteFaultHook ([] (safefiles::WriteStage stage) { return stage == safefiles::WriteStage::rename; });
    EXPECT_FALSE (f.d.savePresetTo (file));
    safefiles::setWriteFaultHook (nullptr);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (status, "Could not save the preset Keep.qolfop");
}

TEST (LfoLibrary, WithoutADocumentsFolderPresetsLandUnderHome)
{
    struct NoDocuments : SystemShellFolders
    {
        juce::File getDocumentsFolder() const override { return {}; }
    };
    setShellFolders (std::make_unique<NoDocuments>());
    const auto folder = getLfoPresetsFolder();
    setShellFolders (nullptr);
    const juce::File home (juce::String (testenv::homeFolder().string()));
    EXPECT_EQ (folder, home.getChildFile ("Quillotone/LFO Presets"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (getShapesFolder().getParentDirectory(), getLfoPresetsFolder().getParentDirectory());
    folder.getParentDirectory().deleteRecursively();
}

TEST (LfoLibrary, PointListsEncodeEmptyAsNullAndReadNonFiniteAsZero)
{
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
    o->setProperty ("t", std::numeric_limits<double>::quiet_NaN());
    o->setProperty ("v", std::numeric_limits<double>::infinity());
    juce::Array<juce::var> list { juce::var (o) };
    const auto odd = readPointList (list);
    ASSERT_EQ (odd.size(), 1u);
    EXPECT_EQ (odd[0].time, 0.0);
    EXPECT_EQ (odd[0].value, 0.0);
}
