/*
 * Drives the settings store's setters through a table of flags, a table of bounded integers and
 * single tests for values with rules of their own. The fixture starts and saves a store on fresh
 * folders, and a test then looks at up to three places after a call: the member, the raw JSON in
 * the file and a second store loaded from it. No test calls save after a setter, so what the file
 * holds was put there by the setter itself. The one explicit save in a test body follows members
 * that were written directly.
 */
#include "SettingsTestSupport.h"

// The setters the roll's panels call: each value clamped to its range and in the file at once.
using namespace settingstest;

namespace
{
    // Googletest builds a new fixture object for each test, so the store is not shared between
    // tests; the rows of one table do share it.
    class RollSetters : public FreshFolders
    {
    protected:
        void SetUp() override
        {
            // The base has to run first: it deletes the app data folder, and after the lines below
            // it would take the new settings file with it.
            FreshFolders::SetUp();
            // A second start, past the first start's schema step (which resets one of the flags).
            initialiseStore();
            // The store returned by the call above is dropped at once. What remains of it is the
            // file, which this load reads.
            store = loadStore();
            store->save();
        }

        // Parses the file again on each call, so it shows what is on disk and not what the member
        // holds. It returns by value because the parsed document is a temporary that ends with
        // this statement. A missing key gives a void var, which reads as false, 0 or empty text.
        static juce::var stored (const char* key) { return readSettingsJson()[key]; }

        // Owns the catalog together with the settings built on it, so both last for the whole
        // test.
        LoadedStore store;
    };
} // namespace

TEST_F (RollSetters, EveryFlagIsStoredAndSavedAtOnce)
{
    // One flag as its JSON key, its setter and its member. The pointers to members let one loop
    // serve every row. The key has to be spelled as it is in the file, which the setter's name
    // need not match: setShowStopLine writes showStopLine2.
    struct Row
    {
        const char* key;
        void (AppSettings::*set) (bool);
        bool AppSettings::*member;
    };
    const Row rows[] = {
        {"showQuickStartOnOpen", &AppSettings::setShowQuickStartOnOpen, &AppSettings::showQuickStartOnOpen},
        {"pitchLabelsCents", &AppSettings::setPitchLabelsCents, &AppSettings::pitchLabelsCents},
        {"showPitchPoints", &AppSettings::setShowPitchPoints, &AppSettings::showPitchPoints},
        {"showStatusHints", &AppSettings::setShowStatusHints, &AppSettings::showStatusHints},
        {"noteStrikeAnim", &AppSettings::setNoteStrikeAnim, &AppSettings::noteStrikeAnim},
        {"stampPanelCollapsed", &AppSettings::setStampPanelCollapsed, &AppSettings::stampPanelCollapsed},
        {"realisticPianoKeys", &AppSettings::setRealisticPianoKeys, &AppSettings::realisticPianoKeys},
        {"scanOverlayOnTop", &AppSettings::setScanOverlayOnTop, &AppSettings::scanOverlayOnTop},
        {"scanGhostNotes", &AppSettings::setScanGhostNotes, &AppSettings::scanGhostNotes},
        {"autosaveEnabled", &AppSettings::setAutosaveEnabled, &AppSettings::autosaveEnabled},
        {"autosaveNextToSketch", &AppSettings::setAutosaveNextToSketch, &AppSettings::autosaveNextToSketch},
        {"viewBeforeBarOne", &AppSettings::setViewBeforeBarOne, &AppSettings::viewBeforeBarOne},
        {"barGroupShading", &AppSettings::setBarGroupShading, &AppSettings::barGroupShading},
        {"scanAnchorSnap", &AppSettings::setScanAnchorSnap, &AppSettings::scanAnchorSnap},
        {"autoExpandTimeline", &AppSettings::setAutoExpandTimeline, &AppSettings::autoExpandTimeline},
        {"hideGhostsDuringPlayback", &AppSettings::setHideGhostsDuringPlayback, &AppSettings::hideGhostsDuringPlayback},
        {"showStopLine2", &AppSettings::setShowStopLine, &AppSettings::showStopLine2},
        {"showStartLine", &AppSettings::setShowStartLine, &AppSettings::showStartLine},
        {"showChordReadout", &AppSettings::setShowChordReadout, &AppSettings::showChordReadout},
        {"showLfoGenesis", &AppSettings::setShowLfoGenesis, &AppSettings::showLfoGenesis},
        {"deleteAnimation", &AppSettings::setDeleteAnimation, &AppSettings::deleteAnimation},
        {"gamepadEnabled", &AppSettings::setGamepadEnabled, &AppSettings::gamepadEnabled},
        {"freeTransformShortcut", &AppSettings::setFreeTransformShortcut, &AppSettings::freeTransformShortcut},
        {"holdEraseHover", &AppSettings::setHoldEraseHover, &AppSettings::holdEraseHover},
        {"warpHintDismissed", &AppSettings::setWarpHintDismissed, &AppSettings::warpHintDismissed},
        {"navBarVisible", &AppSettings::setNavBarVisible, &AppSettings::navBarVisible},
        {"mpeHighSampleRecording", &AppSettings::setMpeHighSampleRecording, &AppSettings::mpeHighSampleRecording},
        {"recordCaptureLFOs", &AppSettings::setRecordCaptureLfos, &AppSettings::recordCaptureLFOs},
        {"preserveFineTuning", &AppSettings::setPreserveFineTuning, &AppSettings::preserveFineTuning},
        {"cameraRightClickFollow", &AppSettings::setCameraRightClickFollow, &AppSettings::cameraRightClickFollow},
        {"recordCountIn", &AppSettings::setRecordCountIn, &AppSettings::recordCountIn},
        {"auditionWhilePlaying", &AppSettings::setAuditionWhilePlaying, &AppSettings::auditionWhilePlaying},
        {"previewOnDraw", &AppSettings::setPreviewOnDraw, &AppSettings::previewOnDraw},
        {"previewOnMove", &AppSettings::setPreviewOnMove, &AppSettings::previewOnMove},
        {"previewOnPoints", &AppSettings::setPreviewOnPoints, &AppSettings::previewOnPoints},
        {"previewOnArrows", &AppSettings::setPreviewOnArrows, &AppSettings::previewOnArrows},
        {"previewOnPianoKeys", &AppSettings::setPreviewOnPianoKeys, &AppSettings::previewOnPianoKeys},
        {"previewNoteVelocity", &AppSettings::setPreviewNoteVelocity, &AppSettings::previewNoteVelocity},
        {"previewMoveReplay", &AppSettings::setPreviewMoveReplay, &AppSettings::previewMoveReplay},
        {"rulerSound", &AppSettings::setRulerSound, &AppSettings::rulerSound},
        {"brushSnapStart2", &AppSettings::setBrushSnapStart, &AppSettings::brushSnapStart2},
        {"exportIncludePressure", &AppSettings::setExportIncludePressure, &AppSettings::exportIncludePressure},
        {"exportIncludeSlide", &AppSettings::setExportIncludeSlide, &AppSettings::exportIncludeSlide},
        {"exportIncludePan", &AppSettings::setExportIncludePan, &AppSettings::exportIncludePan},
        {"exportOneTrackPerChannel", &AppSettings::setExportOneTrackPerChannel, &AppSettings::exportOneTrackPerChannel},
        {"quickBarCollapsed", &AppSettings::setQuickBarCollapsed, &AppSettings::quickBarCollapsed},
        {"useSoftwareRenderer", &AppSettings::setUseSoftwareRenderer, &AppSettings::useSoftwareRenderer},
        {"usageTelemetryEnabled", &AppSettings::setUsageTelemetryEnabled, &AppSettings::usageTelemetryEnabled},
        {"playheadImageTint", &AppSettings::setPlayheadImageTint, &AppSettings::playheadImageTint}};
    for (const auto& row : rows)
    {
        // Setting the opposite of the current value works for either default: a flag that starts
        // true is given false, and a setter that did nothing fails the next check. Flags stay
        // flipped, so later rows run with the earlier ones changed.
        const bool flipped = !((*store).*row.member);
        ((*store).*row.set) (flipped);
        // The three checks fail for different reasons: the member if the setter does not assign,
        // the file if it does not save or uses another key, and the reloaded store if load does
        // not read that key.
        EXPECT_EQ ((*store).*row.member, flipped) << row.key;
        EXPECT_EQ ((bool)stored (row.key), flipped) << row.key << " is in the file at once";
        EXPECT_EQ ((*loadStore()).*row.member, flipped) << row.key << " reads back";
    }
}

TEST_F (RollSetters, ThePlayheadPictureFileIsSavedAtOnce)
{
    // Nothing here creates the picture, so the setter is expected to keep the path as text without
    // needing a file behind it.
    store->setPlayheadImageFile ("/pictures/head.png");
    EXPECT_EQ (stored ("playheadImageFile").toString(), "/pictures/head.png");
    EXPECT_EQ (loadStore()->playheadImageFile, "/pictures/head.png");
    store->setPlayheadImageFile ({});
    EXPECT_EQ (stored ("playheadImageFile").toString(), "");
}

TEST_F (RollSetters, EveryNumberIsClampedToItsRangeAndSavedAtOnce)
{
    // One integer setting, with the same pointers to members as the flags and the range the setter
    // must keep.
    struct Row
    {
        const char* key;
        void (AppSettings::*set) (int);
        int AppSettings::*member;
        // Both ends belong to the range: values 1000 outside it are expected back as exactly lo
        // and hi.
        int lo, hi;
    };
    const Row rows[] = {
        {"rightClickMode", &AppSettings::setRightClickMode, &AppSettings::rightClickMode, 0, 1},
        {"transposeFollow", &AppSettings::setTransposeFollow, &AppSettings::transposeFollow, 0, 2},
        {"rightClickPointsMode", &AppSettings::setRightClickPointsMode, &AppSettings::rightClickPointsMode, 0, 1},
        {"prefsTab2", &AppSettings::setPrefsTab, &AppSettings::prefsTab2, 0, 6},
        {"noteShading", &AppSettings::setNoteShading, &AppSettings::noteShading, 0, 3},
        {"bentNoteShading", &AppSettings::setBentNoteShading, &AppSettings::bentNoteShading, 0, 2},
        {"autosaveIntervalMin", &AppSettings::setAutosaveIntervalMin, &AppSettings::autosaveIntervalMin, 1, 60},
        {"autosaveKeep", &AppSettings::setAutosaveKeep, &AppSettings::autosaveKeep, 1, 100},
        {"recordOffsetMs", &AppSettings::setRecordOffsetMs, &AppSettings::recordOffsetMs, -150, 150},
        {"recordSimplifyMode", &AppSettings::setRecordSimplifyMode, &AppSettings::recordSimplifyMode, 0, 2},
        {"previewsToMidiOut", &AppSettings::setPreviewsToMidiOut, &AppSettings::previewsToMidiOut, 0, 2},
        {"exportMidiFormat", &AppSettings::setExportMidiFormat, &AppSettings::exportMidiFormat, -1, 4},
        {"exportBendRange", &AppSettings::setExportBendRange, &AppSettings::exportBendRange, 1, 96},
        {"exportMidiRange", &AppSettings::setExportMidiRange, &AppSettings::exportMidiRange, 0, 3},
        {"scanPanelTab", &AppSettings::setScanPanelTab, &AppSettings::scanPanelTab, 0, 4}};
    // For autosaveKeep, 1 to 100, the loop gives -999, 1100 and 99 and expects 1, 100 and 99.
    // Where the range is 0 to 1, the inside value hi - 1 is 0, which is also the lower end.
    for (const auto& row : rows)
    {
        // Far below, far above, and a value inside the range, each read back from the file.
        for (const auto& [given, expected] :
             {std::pair{row.lo - 1000, row.lo}, std::pair{row.hi + 1000, row.hi}, std::pair{row.hi - 1, row.hi - 1}})
        {
            ((*store).*row.set) (given);
            // The raw number in the file must already be clamped. A store that clamped only while
            // loading would pass the next check but fail this one.
            EXPECT_EQ ((int)stored (row.key), expected) << row.key << " given " << given;
            EXPECT_EQ ((*loadStore()).*row.member, expected) << row.key << " given " << given;
        }
    }
    // Values with no range are stored as given.
    store->setScanPanelSections (-77);
    store->setJiRootSource (12345);
    EXPECT_EQ ((int)stored ("scanPanelSections2"), -77);
    EXPECT_EQ (loadStore()->getScanPanelSections(), -77);
    EXPECT_EQ ((int)stored ("jiRootSource"), 12345);
}

TEST_F (RollSetters, TheCasesTheRollDependsOn)
{
    // Written-out numbers for two settings that the table above covers too, so a wrong bound in
    // the table cannot hide a wrong clamp in the setter.
    store->setScanPanelTab (9);
    EXPECT_EQ ((int)stored ("scanPanelTab"), 4);
    store->setScanPanelTab (-3);
    EXPECT_EQ ((int)stored ("scanPanelTab"), 0);
    store->setAutosaveIntervalMin (0);
    EXPECT_EQ ((int)stored ("autosaveIntervalMin"), 1);

    // Zero stands apart from the range: a width of 0 or less is stored as 0, and one above 0 is
    // brought into 28 to 240. So 1 becomes 28 and not 0, 100 stays, and 500 becomes 240.
    const std::pair<int, int> widths[] = {{10, 28}, {0, 0}, {-4, 0}, {1, 28}, {27, 28}, {100, 100}, {500, 240}};
    for (const auto& [given, expected] : widths)
    {
        store->setPianoKeyUserWidth (given);
        EXPECT_EQ ((int)stored ("pianoKeyUserWidth"), expected) << given;
    }
}

TEST_F (RollSetters, UiScaleGoesToTheStandalonesOrThePluginsValue)
{
    // This member decides which key setUiScale writes. The value is clamped in both cases, here
    // from 300 down to 200 and below from 50 up to 75.
    store->isPluginInstance = false;
    store->setUiScale (300);
    EXPECT_EQ ((int)stored ("uiScale"), 200);
    EXPECT_TRUE ((bool)stored ("uiScaleChosen"));

    // The same store now acts as the plugin's, so the 200 saved above is still there to be
    // overwritten if the setter picked the wrong key.
    store->isPluginInstance = true;
    store->setUiScale (50);
    EXPECT_EQ ((int)stored ("uiScalePlugin"), 75);
    EXPECT_EQ ((int)stored ("uiScale"), 200) << "the standalone's value stays";
    // The new store's isPluginInstance is left as constructed, and its uiScale reads the 200, not
    // the plugin's 75.
    EXPECT_EQ (loadStore()->uiScale, 200);
}

TEST_F (RollSetters, BrushColoursKeepOneCopyEachNewestFirstAtMostSix)
{
    // The third call repeats the first colour, which moves to the front instead of being listed
    // twice: two entries, with 0xFF112233 first.
    store->setBrushColour (0xFF112233);
    store->setBrushColour (0xFF445566);
    store->setBrushColour (0xFF112233);
    EXPECT_EQ (store->getBrushRecentColours(), (juce::Array<juce::uint32>{0xFF112233u, 0xFF445566u}));
    store->setBrushColour (0); // stored, not listed
    EXPECT_EQ (store->brushColour, 0u);
    EXPECT_EQ (store->getBrushRecentColours().size(), 2);

    // The list already holds two colours. After c = 4 it is full with 4, 3, 2, 1 and those two; 5
    // and 6 push them out, and 7 pushes out 1, which leaves 7 down to 2.
    for (juce::uint32 c = 1; c <= 7; ++c)
        store->setBrushColour (0xFF000000u | c);
    const juce::Array<juce::uint32> newest{0xFF000007u, 0xFF000006u, 0xFF000005u,
                                           0xFF000004u, 0xFF000003u, 0xFF000002u};
    EXPECT_EQ (store->getBrushRecentColours(), newest) << "the seventh drops the oldest";
    EXPECT_EQ (loadStore()->getBrushRecentColours(), newest);
    // The colour does not fit a signed 32-bit integer, so the file may hold it as -16777209 or as
    // 4278190087. The mask keeps the low 32 bits, which are the same for both.
    EXPECT_EQ ((juce::int64)stored ("brushColour") & 0xFFFFFFFF, (juce::int64)0xFF000007u);
}

TEST_F (RollSetters, GridOpacityAndTheGridDefaults)
{
    // One call changes two things: the entry kept under the theme's name and the current
    // gridOpacity. Both get the clamped value, 1.0 for 1.5.
    store->setThemeGridOpacity ("Midnight", 1.5f);
    EXPECT_FLOAT_EQ (store->gridOpacity, 1.0f);
    EXPECT_FLOAT_EQ (loadStore()->themeGridOpacity["Midnight"], 1.0f);
    store->setThemeGridOpacity ("Paper", 0.25f);
    EXPECT_FLOAT_EQ (loadStore()->gridOpacity, 0.25f);
    // Setting Paper moved the current opacity to 0.25 but must leave the entry of the other theme
    // alone.
    EXPECT_FLOAT_EQ (loadStore()->themeGridOpacity["Midnight"], 1.0f);

    // These members are written directly and saved, so that the file holds values other than the
    // defaults. Otherwise the reload below could match without the reset having done anything.
    store->autoGridDensity = 0;
    store->gridDetail = 3.0f;
    store->gridBeatPct = 0.1f;
    store->gridRowPct = 0.9f;
    store->gridSubPct.fill (0.0f);
    store->gridAppear.fill (1.0f);
    store->save();
    store->resetGridDefaults();
    // There is no save between the reset and this load, so resetGridDefaults has to write the file
    // itself.
    const auto reloaded = loadStore();
    EXPECT_EQ (reloaded->autoGridDensity, 1);
    EXPECT_FLOAT_EQ (reloaded->gridDetail, 1.0f);
    EXPECT_FLOAT_EQ (reloaded->gridBeatPct, 0.65f);
    EXPECT_FLOAT_EQ (reloaded->gridRowPct, 0.125f);
    // The arrays are compared exactly, element by element, so each float must come back from the
    // JSON text as the same float, with no tolerance.
    EXPECT_EQ (reloaded->gridSubPct, (std::array<float, 5>{0.39f, 0.37f, 0.27f, 0.22f, 0.17f}));
    EXPECT_EQ (reloaded->gridAppear, (std::array<float, 5>{56.0f, 130.0f, 220.0f, 500.0f, 1100.0f}));
}

TEST_F (RollSetters, RecordRawAndSimplifiedSavesButIsNotWritten)
{
    // The flag cannot be looked up in the file to prove a save, so the file is deleted first and
    // its return is the proof. The live store then holds true while a newly loaded one reads
    // false.
    ASSERT_TRUE (AppSettings::getSettingsFile().deleteFile());
    store->setRecordRawAndSimplified (true);
    EXPECT_TRUE (store->recordRawAndSimplified);
    ASSERT_TRUE (AppSettings::getSettingsFile().existsAsFile()) << "the setter saves";
    EXPECT_FALSE (loadStore()->recordRawAndSimplified) << "off after restart";
}
