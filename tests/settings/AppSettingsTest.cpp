/*
 * Checks how AppSettings writes its JSON file and what it makes of the text it finds there. Most
 * tests write a file by hand, load a store from it and compare members; others save, reload and
 * compare the JSON of both saves. Loading converts, clamps and migrates, and it fills in absent
 * keys, so the expected value often differs from the text. The helpers initialiseStore() and
 * loadStore() differ: the first stands for a program start, which also creates or replaces the
 * file.
 */
#include "SettingsTestSupport.h"

#include "settings/SafeFiles.h"

#include <functional>

using namespace settingstest;

namespace
{
    // Adds nothing to FreshFolders; it gives the tests below their own suite name.
    class SettingsStore : public FreshFolders
    {
    };

    // Accepts exactly 32 characters from 0-9 and a-f, so an id with dashes, braces or capitals
    // fails.
    bool isLowerHex32 (const juce::String& s)
    {
        return s.length() == 32 && s.containsOnly ("0123456789abcdef");
    }

    // Every persisted member set to a value that differs from the new-store default and survives
    // the load rules (in range, not migrated away).
    void fillWithNonDefaults (AppSettings& s, const juce::File& existingFolder)
    {
        // The folder must exist on disk when the store is reloaded, because loading drops scan
        // paths that are not existing directories.
        s.customScanPaths = {existingFolder.getFullPathName()};
        s.defaultMidiDirectory = existingFolder.getChildFile ("midi").getFullPathName();
        s.sessionId = "0123456789abcdef0123456789abcdef";
        s.showQuickStartOnOpen = false;
        // This member has no range, so a negative number comes back as it is.
        s.rightClickMode = -7;
        s.transposeFollow = 2;
        s.pitchLabelsCents = false;
        s.headerScopeShown = false;
        s.mpeTipsShown = "a,b";
        s.headerScopeRangeMs = 999;
        s.headerScopeGain = 8;
        s.headerScopeStyle = 1;
        s.headerScopeVolumeColour = true;
        s.headerScopeLock = false;
        s.headerScopeLockNote = 2;
        // Must be a value that the loader accepts: 8 is kept, while 3, for example, would be
        // turned into 0.
        s.headerScopeCycles = 8;
        s.rightClickPointsMode = 0;
        s.showPitchPoints = false;
        s.showStatusHints = false;
        s.noteStrikeAnim = true;
        s.pillCalloutDismissed = true;
        s.stampPanelCollapsed = true;
        s.prefsTab2 = 6;
        s.uiScale = 150;
        s.uiScaleChosen = true;
        s.uiScalePlugin = 125;
        s.showSynthQuickStart = false;
        s.showModeOnboarding = false;
        s.realisticPianoKeys = false;
        s.noteShading = 3;
        s.bentNoteShading = 2;
        s.noteShadingDepth = 1.75f;
        s.barGroupShading = true;
        s.clapNoteExpressions = true;
        s.playheadImageFile = "/some/where/head.png";
        s.playheadImageSize = 64.5f;
        s.playheadImageAnchorX = 0.25f;
        s.playheadImageAnchorY = 0.75f;
        s.playheadImageTint = false;
        s.scanOverlayOnTop = true;
        s.scanGhostNotes = true;
        s.autosaveEnabled = false;
        s.autosaveIntervalMin = 45;
        s.autosaveKeep = 77;
        s.autosaveNextToSketch = true;
        s.scanPanelSections2 = 12345;
        s.scanPanelTab = 4;
        s.jiRootSource = 3;
        s.viewBeforeBarOne = false;
        s.timeSnapping = false;
        s.scanAnchorSnap = false;
        s.pitchSnapping = false;
        s.scaleWashBrightness = 2.5f;
        s.pitchBendRange = 12;
        s.recordOffsetMs = -42;
        s.followOffset = 3.125;
        s.trackpadScrollSpeed = 2.5f;
        s.mouseWheelSpeed = 0.5f;
        s.middleDragZoomSpeed = 3.5f;
        s.autoExpandTimeline = true;
        s.hideGhostsDuringPlayback = true;
        s.showStopLine2 = true;
        s.showStartLine = true;
        s.showChordReadout = false;
        s.showLfoGenesis = false;
        s.deleteAnimation = false;
        s.autoGridDensity = 2;
        // Differs from the 1.6 that loading would derive from a density of 2, so a gridDetail key
        // that was not read would be noticed.
        s.gridDetail = 0.5f;
        s.gridBeatPct = 0.3f;
        s.gridRowPct = 0.9f;
        // Five different numbers, so that two elements swapped on the way through the file do not
        // go unnoticed.
        s.gridSubPct = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
        s.gridAppear = {10.0f, 20.0f, 30.0f, 40.0f, 3999.0f};
        s.automationPanelOpen = true;
        s.gamepadEnabled = true;
        s.freeTransformShortcut = false;
        s.holdEraseHover = true;
        s.stampAuditionKey = "C#4";
        s.warpHintDismissed = true;
        s.viewTipArmed = true;
        s.viewTipDismissed = true;
        s.bitwigTipShown = true;
        s.freeTransformSnapX2 = false;
        s.freeTransformSnapY2 = false;
        s.shiftScaleHintDismissed2 = true;
        s.quickDetuneVoices = 9;
        s.navBarVisible = false;
        s.quickDetuneSpread = 12.75;
        s.mpeHighSampleRecording = true;
        // This and the two strengths below survive only because a save also writes
        // "recordDefaultsV2": true. Without that marker a load resets them to 0, 1.0 and 0.75.
        s.recordSimplifyMode = 2;
        s.recordSimplifyStrength = 0.25f;
        s.recordSimplifyStrengthExpr = 0.5f;
        s.recordCaptureLFOs = false;
        s.midiInputsChosen = true;
        s.preserveFineTuning = true;
        s.voicePolishPass = false;
        s.mixerPanelOpen = true;
        s.playlistOpen = true;
        s.playlistHeight = 321;
        s.synthOpensDetached = false;
        s.recentSketches = {"/b/second.qo", "/a/first.qo"};
        {
            juce::DynamicObject::Ptr state = new juce::DynamicObject();
            state->setProperty ("docked", true);
            state->setProperty ("w", 640);
            juce::DynamicObject::Ptr views = new juce::DynamicObject();
            // The key is lower case because window states are looked up by the lower-cased name.
            // The var takes its own reference to the object, which therefore outlives the local
            // pointer.
            views->setProperty ("some synth", juce::var (state.get()));
            s.synthViews = juce::var (views.get());
        }
        s.mixerPanelX = 10;
        s.mixerPanelY = 20;
        s.keyAnalysisBars = 32;
        s.cameraFollowSmoothing = 0.125f;
        s.cameraRightClickFollow = false;
        s.recordCountIn = false;
        s.auditionWhilePlaying = false;
        s.previewOnDraw = false;
        s.previewOnMove = false;
        s.previewOnPoints = false;
        s.previewOnArrows = false;
        s.previewOnPianoKeys = false;
        s.previewNoteVelocity = true;
        s.previewMoveReplay = true;
        s.previewsToMidiOut = 2;
        s.lfoMatchSpeed = true;
        s.adjustTimingLast = "+10ms";
        s.rulerSound = false;
        s.brushSimplify = 0.75f;
        s.brushSnapStart2 = true;
        // The top bit is set, so the number does not fit a signed 32-bit integer; a loader that
        // went through int would have to get the sign right.
        s.brushColour = 0xFFFF0000;
        s.brushRecentColours = {0xFF00FF00, 0x80000001};
        s.gridOpacity = 0.4f;
        s.pianoKeyUserWidth = 88;
        s.synthSpaceLock = true;
        s.themeGridOpacity = {{"Midnight", 0.5f}};
        s.themeGridTone = {{"Verdant", -0.5f}};
        s.synthTierOverrides = {{"vendor synth", 1}};
        s.exportMidiFormat = 3;
        s.exportBendRange = 24;
        s.exportIncludePressure = false;
        s.exportIncludeSlide = false;
        s.exportIncludePan = false;
        s.exportOneTrackPerChannel = true;
        s.exportMidiRange = 3;
        s.pluginHostingMode = 2;
        s.quickBarCollapsed = true;
        s.keyboardLayout = 2;
        s.useSoftwareRenderer = true;
        // Any value of 1 or more keeps the renderer choice above; with 0 the schema migration
        // would switch it off during the reload.
        s.settingsSchemaVersion = 5;
        s.detachedSynthOnTop = false;
        s.usageTelemetryEnabled = true;
        s.lastBrowseDirectory = existingFolder.getFullPathName();
        s.lastSketchDirectory = existingFolder.getChildFile ("sk").getFullPathName();
        s.seenNewsIds = {"n1", "n2"};
        s.lastSeenWhatsNewVersion = "2.3.4";
        s.showWhatsNewOnStartup = false;
    }
} // namespace

TEST_F (SettingsStore, FirstStartCreatesTheFileWithDefaults)
{
    ASSERT_FALSE (getAppDataFolder().exists());
    auto store = initialiseStore();

    // Tells what was found at the start, not what is there now: it stays true although the file
    // has been created by the time of the next check.
    EXPECT_TRUE (store->isSettingsFileMissing());
    ASSERT_TRUE (AppSettings::getSettingsFile().existsAsFile());
    EXPECT_EQ (AppSettings::getSettingsFile().getParentDirectory(), getAppDataFolder());

    const auto saved = readSettingsJson();
    ASSERT_TRUE (saved.isObject());
    const auto id = saved["sessionId"].toString();
    EXPECT_TRUE (isLowerHex32 (id)) << id;
    // Without dashes the groups of a UUID have 8, 4, 4, 4 and 12 digits, so the version digit
    // opens the third group at index 12 and the variant digit opens the fourth at 16.
    EXPECT_EQ (id[12], '4');                                   // version 4
    EXPECT_TRUE (juce::String ("89ab").containsChar (id[16])); // RFC 4122 variant
    // A new store is written with schema 0. It reaches 1 only when a later start loads the file,
    // as the second store below shows.
    EXPECT_EQ ((int)saved["settingsSchemaVersion"], 0);
    EXPECT_TRUE ((bool)saved["recordDefaultsV2"]);
    // On a first start the bindings are still the defaults and no folder has been browsed, so
    // these keys are left out.
    EXPECT_FALSE (saved.hasProperty ("shortcuts"));
    EXPECT_FALSE (saved.hasProperty ("modifiers"));
    EXPECT_FALSE (saved.hasProperty ("lastBrowseDirectory"));
    // This is the default of a new store. A file that lacks the key loads as 3.0 instead, so the
    // written 4.0 is what keeps a first-time user's speed unchanged at the next start.
    EXPECT_EQ ((double)saved["trackpadScrollSpeed"], 4.0);

    // The file is one line.
    EXPECT_FALSE (AppSettings::getSettingsFile().loadFileAsString().containsAnyOf ("\r\n"));

    // The next start migrates the schema and keeps the session.
    auto second = initialiseStore();
    EXPECT_FALSE (second->isSettingsFileMissing());
    EXPECT_EQ (second->sessionId, id);
    EXPECT_EQ (second->settingsSchemaVersion, 1);
    EXPECT_FALSE (second->useSoftwareRenderer);
    // The migrated number is checked in memory first and in the file only after an explicit save,
    // so nothing here relies on loading to write it back.
    second->save();
    EXPECT_EQ ((int)readSettingsJson()["settingsSchemaVersion"], 1);
}

TEST_F (SettingsStore, EveryKeySurvivesASaveAndReload)
{
    const auto folder = getAppDataFolder().getChildFile ("scan-here");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // The settings are built on the catalog, so it is declared first and destroyed last.
    ToolCatalog catalog;
    AppSettings original (catalog);
    fillWithNonDefaults (original, folder);
    ASSERT_TRUE (original.save());
    const auto written = readSettingsJson();

    // The values above must all differ from a new store's, so the comparison below can fail for
    // any key that loading misses.
    {
        ToolCatalog c;
        AppSettings fresh (c);
        // This overwrites the file that the test is about, which is why the first save was parsed
        // into memory beforehand and why original is saved again at the end of the block.
        ASSERT_TRUE (fresh.save());
        const auto defaults = readSettingsJson();
        for (const auto& member : written.getDynamicObject()->getProperties())
        {
            const auto name = member.name.toString();
            // Both stores write this marker as true, so it can never differ.
            if (name == "recordDefaultsV2")
                continue;
            // Comparing the JSON text compares nested arrays and objects by their content.
            EXPECT_NE (juce::JSON::toString (member.value, true), juce::JSON::toString (defaults[member.name], true))
                << name << " is not exercised";
        }
        ASSERT_TRUE (original.save());
    }

    auto reloaded = loadStore();
    // The reloaded store writes the file anew, so a key that loading missed falls back to its
    // default and differs from the first save.
    ASSERT_TRUE (reloaded->save());
    const auto rewritten = readSettingsJson();

    // The loop below walks the keys of the first save, so a key that appeared only in the second
    // would escape it; the equal count rules that out.
    ASSERT_EQ (rewritten.getDynamicObject()->getProperties().size(),
               written.getDynamicObject()->getProperties().size());
    for (const auto& member : written.getDynamicObject()->getProperties())
        EXPECT_EQ (juce::JSON::toString (rewritten[member.name], true), juce::JSON::toString (member.value, true))
            << member.name.toString();

    // Spot checks on the typed members.
    EXPECT_EQ (reloaded->brushColour, 0xFFFF0000u);
    EXPECT_EQ (reloaded->brushRecentColours[1], 0x80000001u);
    EXPECT_FLOAT_EQ (reloaded->noteShadingDepth, 1.75f);
    EXPECT_DOUBLE_EQ (reloaded->quickDetuneSpread, 12.75);
    EXPECT_EQ (reloaded->customScanPaths, juce::StringArray (folder.getFullPathName()));
    EXPECT_EQ (reloaded->recentSketches[0], "/b/second.qo");
    EXPECT_TRUE ((bool)reloaded->synthViews["some synth"]["docked"]);
    EXPECT_EQ (reloaded->synthTierOverrides.at ("vendor synth"), 1);
    EXPECT_FLOAT_EQ (reloaded->themeGridTone.at ("Verdant"), -0.5f);
}

TEST_F (SettingsStore, KeysAreWrittenInTableOrder)
{
    ToolCatalog catalog;
    AppSettings s (catalog);
    // Both keys appear in the list below, so they are given a value to write.
    s.defaultMidiDirectory = "/x";
    s.sessionId = "abc";
    ASSERT_TRUE (s.save());
    const auto saved = readSettingsJson();
    ASSERT_NE (saved.getDynamicObject(), nullptr);
    const auto& props = saved.getDynamicObject()->getProperties();
    ASSERT_GT (props.size(), 10);

    auto indexOf = [&props] (const char* key)
    {
        for (int i = 0; i < props.size(); ++i)
            if (props.getName (i).toString() == key)
                return i;
        // An absent key yields -1, which is never greater than previous and so fails the check. As
        // previous then becomes -1, the next key that is present passes, and one gap gives one
        // failure.
        return -1;
    };
    // A sample in ascending order, not the whole table; other keys may lie between two neighbours.
    // The grid arrays are interleaved by index: gridSubPct0, gridAppear0, gridSubPct1, and so on.
    const char* const inOrder[] = {"customScanPaths",       "seenNewsIds",          "lastSeenWhatsNewVersion",
                                   "showWhatsNewOnStartup", "defaultMidiDirectory", "sessionId",
                                   "showQuickStartOnOpen",  "gridRowPct",           "gridSubPct0",
                                   "gridAppear0",           "gridSubPct1",          "gridAppear4",
                                   "automationPanelOpen",   "voicePolishPass",      "recordDefaultsV2",
                                   "mixerPanelOpen",        "synthViews",           "recentSketches",
                                   "exportMidiRange",       "synthTierOverrides",   "usageTelemetryEnabled"};
    int previous = -1;
    for (const auto* key : inOrder)
    {
        const int index = indexOf (key);
        EXPECT_GT (index, previous) << key;
        previous = index;
    }
    EXPECT_EQ (props.getName (0).toString(), "customScanPaths");
}

TEST_F (SettingsStore, MalformedFilesGiveDefaults)
{
    struct Row
    {
        const char* text;
        float trackpad; // 4.0 when the record kept its new-store defaults, 3.0 when each key took its loader default
    };
    // The speed tells the two paths apart. Text that does not parse, and a bare string, leave the
    // record untouched at 4.0. An array or an object without keys is still walked key by key, and
    // each absent key takes its loader default, here 3.0.
    const Row rows[] = {
        {"this is not json", 4.0f}, {"", 4.0f},   {"{\"uiScale\": 150,", 4.0f},
        {"[1, 2]", 3.0f},           {"{}", 3.0f}, {"\"just a string\"", 4.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // Each row needs an empty start, since the previous one left a repaired settings file
        // behind.
        clearUserFolders();
        writeSettingsText (row.text);
        auto store = initialiseStore();

        // A broken file still counts as present; only its content is given up.
        EXPECT_FALSE (store->isSettingsFileMissing());
        EXPECT_FLOAT_EQ (store->trackpadScrollSpeed, row.trackpad);
        EXPECT_EQ (store->uiScale, 100);
        EXPECT_FLOAT_EQ (store->gridDetail, 1.0f);
        EXPECT_FALSE (store->uiScaleChosen);
        EXPECT_FLOAT_EQ (store->recordSimplifyStrengthExpr, 0.75f);

        // The bad file has been replaced by a readable one with a new session id.
        const auto saved = readSettingsJson();
        ASSERT_TRUE (saved.isObject());
        EXPECT_TRUE (isLowerHex32 (saved["sessionId"].toString()));
    }
}

TEST_F (SettingsStore, UnreadableFileIsKeptAside)
{
    // The doubled comma near the end is the error. The well-formed uiScale of 150 before it must
    // not be taken over, so the scale below is 100 and not 150.
    const juce::String broken ("{\"uiScale\": 150, \"pitchBendRange\": 24,,}");
    writeSettingsText (broken);
    auto store = initialiseStore();
    EXPECT_EQ (store->uiScale, 100);

    const auto kept = getAppDataFolder().getChildFile ("settings-unreadable.json");
    ASSERT_TRUE (kept.existsAsFile());
    // The copy holds the text exactly as it was, so settings can still be recovered from it by
    // hand.
    EXPECT_EQ (kept.loadFileAsString(), broken);
}

TEST_F (SettingsStore, HostileFilesDoNotCrashTheLoader)
{
    // Deep nesting would exhaust the stack of a recursive parser; a long integer literal would
    // overflow its accumulator. Both are refused and the defaults are used.
    const auto deep = juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000);
    const auto deepInside = "{\"uiScale\": 150, \"synthViews\": " + juce::String::repeatedString ("{\"a\":", 5000) +
                            "1" + juce::String::repeatedString ("}", 5000) + "}";
    // Thirty digits, while a signed 64-bit integer holds at most nineteen. The whole file is
    // refused for it, not just the one key, so uiScale does not become 150. Here and in deepInside
    // that key comes first to show this.
    const juce::String longNumber ("{\"uiScale\": 150, \"rightClickMode\": 123456789012345678901234567890}");

    for (const auto& text : {deep, deepInside, longNumber})
    {
        clearUserFolders();
        writeSettingsText (text);
        auto store = initialiseStore();
        EXPECT_EQ (store->uiScale, 100);
        EXPECT_TRUE (readSettingsJson().isObject());
    }
}

TEST_F (SettingsStore, ValuesAreConvertedAndClamped)
{
    using Get = std::function<double (const AppSettings&)>;
    struct Row
    {
        const char* json;
        // Returning double lets one table cover int, bool, float and unsigned members. It
        // represents each 32-bit integer exactly, so the large colour values lose nothing.
        Get get;
        double expected;
    };
    // Values are converted first and limited afterwards. For uiScale, true counts as 1 and rises
    // to 75, "120abc" gives its leading 120, and 137.9 is cut to 137. For uiScalePlugin, negative
    // numbers stay as they are, while 10 rises to 75 and 300 drops to 200. Numbers too large for
    // an int stop at 2147483647 instead of wrapping. Colours differ: -65536 becomes 4294967296 -
    // 65536 = 4294901760, the same colour as its unsigned spelling.
    const Row rows[] = {
        {R"("uiScale": 250)", [] (auto& s) { return s.uiScale; }, 200},
        {R"("uiScale": 50)", [] (auto& s) { return s.uiScale; }, 75},
        {R"("uiScale": "120abc")", [] (auto& s) { return s.uiScale; }, 120},
        {R"("uiScale": true)", [] (auto& s) { return s.uiScale; }, 75},
        {R"("uiScale": 137.9)", [] (auto& s) { return s.uiScale; }, 137},
        {R"("uiScalePlugin": -1)", [] (auto& s) { return s.uiScalePlugin; }, -1},
        {R"("uiScalePlugin": -30)", [] (auto& s) { return s.uiScalePlugin; }, -30},
        {R"("uiScalePlugin": 300)", [] (auto& s) { return s.uiScalePlugin; }, 200},
        {R"("uiScalePlugin": 10)", [] (auto& s) { return s.uiScalePlugin; }, 75},
        {R"("headerScopeCycles": 3)", [] (auto& s) { return s.headerScopeCycles; }, 0},
        {R"("headerScopeCycles": 8)", [] (auto& s) { return s.headerScopeCycles; }, 8},
        {R"("keyAnalysisBars": 2)", [] (auto& s) { return s.keyAnalysisBars; }, 4},
        {R"("keyAnalysisBars": 16)", [] (auto& s) { return s.keyAnalysisBars; }, 16},
        {R"("recordOffsetMs": -400)", [] (auto& s) { return s.recordOffsetMs; }, -150},
        {R"("exportMidiFormat": -7)", [] (auto& s) { return s.exportMidiFormat; }, -1},
        {R"("exportMidiFormat": 9)", [] (auto& s) { return s.exportMidiFormat; }, 4},
        {R"("previewsToMidiOut": -1)", [] (auto& s) { return s.previewsToMidiOut; }, 0},
        {R"("autosaveIntervalMin": 0)", [] (auto& s) { return s.autosaveIntervalMin; }, 1},
        {R"("autosaveKeep": 1000)", [] (auto& s) { return s.autosaveKeep; }, 100},
        {R"("headerScopeRangeMs": 1)", [] (auto& s) { return s.headerScopeRangeMs; }, 10},
        {R"("pitchBendRange": 1e300)", [] (auto& s) { return s.pitchBendRange; }, 96},
        {R"("pitchBendRange": -1e300)", [] (auto& s) { return s.pitchBendRange; }, 1},
        {R"("rightClickMode": 1e20)", [] (auto& s) { return s.rightClickMode; }, 2147483647.0},
        {R"("rightClickMode": -5)", [] (auto& s) { return s.rightClickMode; }, -5},
        {R"("playlistHeight": 9000000000)", [] (auto& s) { return s.playlistHeight; }, 2147483647.0},
        {R"("brushSimplify": 0)", [] (auto& s) { return s.brushSimplify; }, 0.05f},
        {R"("mouseWheelSpeed": 10)", [] (auto& s) { return s.mouseWheelSpeed; }, 4},
        {R"("followOffset": 9)", [] (auto& s) { return s.followOffset; }, 4},
        {R"("gridAppear3": 1)", [] (auto& s) { return s.gridAppear[3]; }, 8},
        {R"("gridSubPct2": -1)", [] (auto& s) { return s.gridSubPct[2]; }, 0},
        {R"("noteShadingDepth": "1.5")", [] (auto& s) { return s.noteShadingDepth; }, 1.5},
        {R"("trackpadScrollSpeed": 0)", [] (auto& s) { return s.trackpadScrollSpeed; }, 1},
        {R"("showStatusHints": 0)", [] (auto& s) { return s.showStatusHints; }, 0},
        {R"("showStatusHints": 2)", [] (auto& s) { return s.showStatusHints; }, 1},
        {R"("noteStrikeAnim": "true")", [] (auto& s) { return s.noteStrikeAnim; }, 1},
        {R"("noteStrikeAnim": null)", [] (auto& s) { return s.noteStrikeAnim; }, 0},
        {R"("brushColour": 4294901760)", [] (auto& s) { return s.brushColour; }, 4294901760.0},
        {R"("brushColour": -65536)", [] (auto& s) { return s.brushColour; }, 4294901760.0},
        {R"("brushColour": 8589934591)", [] (auto& s) { return s.brushColour; }, 4294967295.0},
        {R"("uiScale": "1e99999999999")", [] (auto& s) { return s.uiScale; }, 200},
        {R"("showStatusHints": "-2147483648")", [] (auto& s) { return s.showStatusHints; }, 1},
        {R"("showStatusHints": "no")", [] (auto& s) { return s.showStatusHints; }, 0},
        {R"("settingsSchemaVersion": 7)", [] (auto& s) { return s.settingsSchemaVersion; }, 7},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        writeSettingsText (juce::String ("{") + row.json + "}");
        auto store = loadStore();
        // The tolerance absorbs float rounding in the fractional rows; for whole numbers and flags
        // it amounts to equality.
        EXPECT_NEAR (row.get (*store), row.expected, 1e-6);
    }
}

TEST_F (SettingsStore, DependentDefaults)
{
    struct Row
    {
        const char* json;
        // Without its own key this is derived from the scale: true when the clamped value is not
        // 100. So 40 becomes 75 and counts as chosen, while an explicit false wins over a scale of
        // 125.
        bool chosen;
        // Without its own key this follows the clamped density: 0 gives 0.75 and 2 gives 1.6, and
        // a file with neither key gives 1.0. An explicit gridDetail of 1.2 wins over the density.
        float detail;
    };
    const Row rows[] = {
        {R"({"uiScale": 125})", true, 1.0f},
        {R"({"uiScale": 100})", false, 1.0f},
        {R"({"uiScale": 40})", true, 1.0f}, // clamped to 75 first
        {R"({"uiScale": 125, "uiScaleChosen": false})", false, 1.0f},
        {R"({"autoGridDensity": 0})", false, 0.75f},
        {R"({"autoGridDensity": 2})", false, 1.6f},
        {R"({"autoGridDensity": 7})", false, 1.6f}, // density clamped to 2
        {R"({"autoGridDensity": -3})", false, 0.75f},
        {R"({"autoGridDensity": 2, "gridDetail": 1.2})", false, 1.2f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        writeSettingsText (row.json);
        auto store = loadStore();
        EXPECT_EQ (store->uiScaleChosen, row.chosen);
        EXPECT_FLOAT_EQ (store->gridDetail, row.detail);
    }
}

TEST_F (SettingsStore, RecordDefaultsMigration)
{
    struct Row
    {
        const char* json;
        int mode;
        float strength, expr;
    };
    // A marker that is absent or false throws away all three stored values in favour of 0, 1.0 and
    // 0.75. With the marker true they are kept but still limited: mode 5 becomes 2, strength 3
    // becomes 1.0, and the absent expression strength takes 0.75.
    const Row rows[] = {
        {R"({"recordSimplifyMode": 2, "recordSimplifyStrength": 0.3, "recordSimplifyStrengthExpr": 0.2})", 0, 1.0f,
         0.75f},
        {R"({"recordSimplifyMode": 2, "recordSimplifyStrength": 0.3, "recordSimplifyStrengthExpr": 0.2, "recordDefaultsV2": false})",
         0, 1.0f, 0.75f},
        {R"({"recordSimplifyMode": 2, "recordSimplifyStrength": 0.3, "recordSimplifyStrengthExpr": 0.2, "recordDefaultsV2": true})",
         2, 0.3f, 0.2f},
        {R"({"recordSimplifyMode": 5, "recordSimplifyStrength": 3, "recordDefaultsV2": true})", 2, 1.0f, 0.75f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        writeSettingsText (row.json);
        auto store = loadStore();
        EXPECT_EQ (store->recordSimplifyMode, row.mode);
        EXPECT_FLOAT_EQ (store->recordSimplifyStrength, row.strength);
        EXPECT_FLOAT_EQ (store->recordSimplifyStrengthExpr, row.expr);
    }

    // Once saved, the migration does not run again.
    writeSettingsText (rows[2].json);
    auto store = loadStore();
    ASSERT_TRUE (store->save());
    auto again = loadStore();
    // Mode 2 would have become 0 if the save had dropped the marker or written it as false.
    EXPECT_EQ (again->recordSimplifyMode, 2);
}

TEST_F (SettingsStore, SchemaMigration)
{
    // Schema numbers below 1, or none at all, switch the software renderer off and raise the
    // number to 1. From 1 upwards the user's choice stands, and a higher number such as 3 is not
    // lowered.
    const std::tuple<const char*, bool, int> rows[] = {
        {R"({"useSoftwareRenderer": true})", false, 1},
        {R"({"useSoftwareRenderer": true, "settingsSchemaVersion": 0})", false, 1},
        {R"({"useSoftwareRenderer": true, "settingsSchemaVersion": -4})", false, 1},
        {R"({"useSoftwareRenderer": true, "settingsSchemaVersion": 1})", true, 1},
        {R"({"useSoftwareRenderer": true, "settingsSchemaVersion": 3})", true, 3},
    };
    for (const auto& [json, renderer, schema] : rows)
    {
        SCOPED_TRACE (json);
        writeSettingsText (json);
        auto store = loadStore();
        EXPECT_EQ (store->useSoftwareRenderer, renderer);
        EXPECT_EQ (store->settingsSchemaVersion, schema);
    }
}

TEST_F (SettingsStore, ListsAndMaps)
{
    const auto existing = getAppDataFolder().getChildFile ("plugins");
    ASSERT_TRUE (existing.createDirectory().wasOk());
    const auto aFile = getAppDataFolder().getChildFile ("file.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    // Only the first entry names an existing directory. The plain file, the path that does not
    // exist and the number 42 must all be dropped.
    root->setProperty ("customScanPaths", juce::Array<juce::var>{existing.getFullPathName(), aFile.getFullPathName(),
                                                                 "/no/such/folder/anywhere", 42, ""});
    // Ten colours are cut to the first six, keeping their order.
    root->setProperty ("brushRecentColours", juce::Array<juce::var>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    root->setProperty ("seenNewsIds", juce::Array<juce::var>{"a", "b", "a"});
    // Unlike seenNewsIds, this list keeps its repeated entry on loading. Duplicates are removed by
    // addRecentSketch(), not by the loader.
    root->setProperty ("recentSketches", juce::Array<juce::var>{"/p.qo", "/q.qo", "/p.qo"});
    root->setProperty ("synthViews", "not an object");
    juce::DynamicObject::Ptr tone = new juce::DynamicObject();
    tone->setProperty ("Midnight", -3);
    tone->setProperty ("Verdant", 0.5);
    root->setProperty ("themeGridTone", juce::var (tone.get()));
    juce::DynamicObject::Ptr opacity = new juce::DynamicObject();
    opacity->setProperty ("Midnight", 2.0);
    root->setProperty ("themeGridOpacity", juce::var (opacity.get()));
    juce::DynamicObject::Ptr tiers = new juce::DynamicObject();
    // Any non-zero number reads as 1. The -0.5 shows that the value is tested before it is cut to
    // an integer, which would have made it 0.
    tiers->setProperty ("a", 5);
    tiers->setProperty ("b", 0);
    tiers->setProperty ("c", -0.5);
    root->setProperty ("synthTierOverrides", juce::var (tiers.get()));
    root->setProperty ("someFutureKey", 1);
    writeSettingsText (juce::JSON::toString (juce::var (root.get()), true));

    auto store = loadStore();
    EXPECT_EQ (store->customScanPaths, juce::StringArray (existing.getFullPathName()));
    ASSERT_EQ (store->brushRecentColours.size(), 6);
    EXPECT_EQ (store->brushRecentColours[0], 1u);
    EXPECT_EQ (store->brushRecentColours[5], 6u);
    EXPECT_EQ (store->seenNewsIds, juce::StringArray ("a", "b"));
    EXPECT_EQ (store->recentSketches, juce::StringArray ("/p.qo", "/q.qo", "/p.qo"));
    EXPECT_FLOAT_EQ (store->themeGridTone.at ("Midnight"), -1.0f);
    EXPECT_FLOAT_EQ (store->themeGridTone.at ("Verdant"), 0.5f);
    EXPECT_FLOAT_EQ (store->themeGridOpacity.at ("Midnight"), 1.0f);
    EXPECT_EQ (store->synthTierOverrides.at ("a"), 1);
    EXPECT_EQ (store->synthTierOverrides.at ("b"), 0);
    EXPECT_EQ (store->synthTierOverrides.at ("c"), 1);

    ASSERT_TRUE (store->save());
    const auto saved = readSettingsJson();
    // The text given for synthViews was replaced by an empty object on loading, so later lookups
    // have somewhere to store their entries.
    EXPECT_EQ (juce::JSON::toString (saved["synthViews"], true), "{}");
    EXPECT_EQ ((int)saved["synthTierOverrides"]["a"], 1);
    // Keys that the table does not know are not carried over: loading and saving a file removes
    // them.
    EXPECT_FALSE (saved.hasProperty ("someFutureKey"));
    // An opaque colour is written unsigned.
    store->brushColour = 0xFFFF0000;
    ASSERT_TRUE (store->save());
    // Read as 64 bits because 4294901760 does not fit an int; a signed write would show up here as
    // -65536.
    EXPECT_EQ ((juce::int64)readSettingsJson()["brushColour"], (juce::int64)4294901760);
}

TEST_F (SettingsStore, TransientValuesResetAtLoad)
{
    writeSettingsText ("{}");
    LoadedStore store;
    // The members are set directly to values that load() must undo. In an untouched store they
    // might hold the expected values anyway, and the checks would prove nothing.
    store->recordRawAndSimplified = true;
    store->assignWidthSource = 3;
    store->cameraPanelValue = 0.5f;
    store->load();
    EXPECT_FALSE (store->recordRawAndSimplified);
    EXPECT_EQ (store->assignWidthSource, 0);
    EXPECT_EQ (store->cameraPanelValue, 0.0f);

    ASSERT_TRUE (store->save());
    const auto text = AppSettings::getSettingsFile().loadFileAsString();
    EXPECT_FALSE (text.contains ("recordRawAndSimplified"));
    EXPECT_FALSE (text.contains ("assignWidth"));
    EXPECT_FALSE (text.contains ("isPluginInstance"));
}

TEST_F (SettingsStore, BindingsTravelThroughTheFile)
{
    {
        // The inner scope destroys this store and its catalog before the reload, so the bindings
        // found later can have come only from the file.
        LoadedStore store;
        store.catalog->clearToolAltKey (3);
        store.catalog->assignToolKey (4, 'q');
        store.catalog->setModifier (0, ToolCatalog::modShift);
        ASSERT_TRUE (store->save());
    }
    const auto saved = readSettingsJson();
    EXPECT_EQ (saved["shortcuts"]["toolSelect"]["alt"].toString(), "");
    EXPECT_EQ (saved["shortcuts"]["toolCut"]["key"].toString(), "q");
    // Modifiers are saved as words under a name for each binding, not as the numeric constant that
    // was passed in.
    EXPECT_EQ (saved["modifiers"]["highlightSelect"].toString(), "shift");

    auto reloaded = loadStore();
    EXPECT_EQ (reloaded.catalog->getTool (3).altKey, 0);
    // Clearing the alternative key of tool 3 must leave its main key in place.
    EXPECT_EQ (reloaded.catalog->getTool (3).key, 'e');
    EXPECT_EQ (reloaded.catalog->getTool (4).key, 'q');
    EXPECT_EQ (reloaded.catalog->getBinding (0).modifier, ToolCatalog::modShift);
    // Binding 1 was never touched, so changing binding 0 must not make it count as customised.
    EXPECT_TRUE (reloaded.catalog->isModifierDefault (1));
}

TEST_F (SettingsStore, SavingLeavesNoTemporaryFiles)
{
    auto store = initialiseStore();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (store->save());
    // Lists directories as well as files, so a leftover of either kind after the four saves, one
    // at the start and three in the loop, would raise the count above 1.
    const auto children = getAppDataFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ (children.size(), 1);
    EXPECT_EQ (children[0].getFileName(), "settings.json");
}

TEST_F (SettingsStore, FailedSaveReportsAndLeavesNoDebris)
{
    auto store = initialiseStore();
    const auto file = AppSettings::getSettingsFile();
    ASSERT_TRUE (file.deleteFile());
    // A directory now occupies the path of the settings file, so the save has to fail at the point
    // of putting its file in place.
    ASSERT_TRUE (file.createDirectory().wasOk()); // something that cannot be replaced by a file

    store->uiScale = 150;
    EXPECT_FALSE (store->save());
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (store->uiScale, 150); // the value stays for the next successful save
    // Counts files only, so the directory made above is not included; anything found would be a
    // temporary file left by the failed save.
    EXPECT_EQ (getAppDataFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 0);
}
