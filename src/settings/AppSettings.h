#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

class ToolCatalog;

// The program's folder "Quillotone" under the user's application-data folder (not created here).
juce::File getAppDataFolder();

// The folders that hold plug-ins by default, in search order: the per-user folder only when it
// exists, then the system-wide folders whether or not they exist.
juce::Array<juce::File> getDefaultVst3Folders();

// The user's preferences: one member per setting, loaded once from "settings.json" in the
// application-data folder and written back whole, atomically, by save(). Settings are never an
// error source: missing keys take defaults, wrong types are converted, out-of-range values are
// clamped and an unreadable file gives the defaults.
//
// Used from the message thread only; no lock.
class AppSettings
{
public:
    // The process-wide store, created, loaded and (when it had no session id) saved on first use.
    static AppSettings& instance();

    // A store holding the defaults of a new installation. The catalog receives the key and modifier
    // bindings at load and is asked for them at save; it must outlive the store.
    explicit AppSettings (ToolCatalog& catalog);
    AppSettings();
    ~AppSettings();

    AppSettings (const AppSettings&) = delete;
    AppSettings& operator= (const AppSettings&) = delete;

    // What instance() runs once: load, then give a new installation its session id and save.
    void initialise();

    void load();
    // Returns whether the file was written; callers in the program ignore the answer.
    bool save();

    static juce::File getSettingsFile();

    // The current schema of the stored settings.
    static constexpr int currentSchemaVersion = 1;

    //==============================================================================================
    // Accessors with a rule.
    bool getClapNoteExpressions() const { return clapNoteExpressions; }
    int getRecordOffsetMs() const { return recordOffsetMs; }
    int getAssignWidthSource() const { return assignWidthSource; }
    bool getShowStatusHints() const { return showStatusHints; }
    bool getShowChordReadout() const { return showChordReadout; }
    bool getPreserveFineTuning() const { return preserveFineTuning; }
    bool getRecordCaptureLfos() const { return recordCaptureLFOs; }
    bool getRealisticPianoKeys() const { return realisticPianoKeys; }
    int getNoteShading() const { return noteShading; }
    int getBentNoteShading() const { return bentNoteShading; }
    float getNoteShadingDepth() const { return noteShadingDepth; }
    bool getPlayheadImageTint() const { return playheadImageTint; }
    bool getScanGhostNotes() const { return scanGhostNotes; }
    bool getRulerSound() const { return rulerSound; }
    bool getHideGhostsDuringPlayback() const { return hideGhostsDuringPlayback; }
    bool getScanOverlayOnTop() const { return scanOverlayOnTop; }
    int getRightClickMode() const { return rightClickMode; }
    double getFollowOffset() const { return followOffset; }
    // The roll's typed readers.
    int getExportBendRange() const { return exportBendRange; }
    bool getExportIncludePressure() const { return exportIncludePressure; }
    bool getExportIncludeSlide() const { return exportIncludeSlide; }
    bool getExportIncludePan() const { return exportIncludePan; }
    bool getExportOneTrackPerChannel() const { return exportOneTrackPerChannel; }
    bool getShowQuickStartOnOpen() const { return showQuickStartOnOpen; }
    bool getNoteStrikeAnim() const { return noteStrikeAnim; }
    bool getAutoExpandTimeline() const { return autoExpandTimeline; }
    bool getHoldEraseHover() const { return holdEraseHover; }
    bool getNavBarVisible() const { return navBarVisible; }
    bool getCameraRightClickFollow() const { return cameraRightClickFollow; }
    float getMiddleDragZoomSpeed() const { return middleDragZoomSpeed; }
    float getCameraFollowSmoothing() const { return cameraFollowSmoothing; }
    float getCameraShake() const { return cameraPanelValue; }
    bool getAuditionWhilePlaying() const { return auditionWhilePlaying; }
    bool getPreviewOnDraw() const { return previewOnDraw; }
    bool getPreviewOnMove() const { return previewOnMove; }
    bool getPreviewOnPoints() const { return previewOnPoints; }
    bool getPreviewOnArrows() const { return previewOnArrows; }
    bool getPreviewOnPianoKeys() const { return previewOnPianoKeys; }
    // Store and save at once.
    void setPlayheadImageFile (const juce::String& file);
    void setPlayheadImageTint (bool tint);
    int getRightClickPointsMode() const { return rightClickPointsMode; }
    bool getRecordCountIn() const { return recordCountIn; }
    bool getFreeTransformShortcut() const { return freeTransformShortcut; }
    bool isSettingsFileMissing() const { return settingsFileMissing; }
    bool getUsageTelemetryEnabled() const { return usageTelemetryEnabled; }

    void setAssignWidthSource (int value);
    // The scan panel's choices: each setter stores the value and saves at once (the tab 0..4).
    int getScanPanelTab() const { return scanPanelTab; }
    bool getScanAnchorSnap() const { return scanAnchorSnap; }
    void setScanPanelTab (int tab);
    void setScanOverlayOnTop (bool onTop);
    void setScanGhostNotes (bool ghosts);
    void setScanAnchorSnap (bool snap);
    void setStampAuditionKey (const juce::String& key);
    void addRecentSketch (const juce::String& path);
    bool isPluginWindowDetached (const juce::String& pluginKey);
    // The docked flag stored for the plug-in's window, else the default dock setting.
    bool getPluginWindowDocked (const juce::String& pluginKey) { return !isPluginWindowDetached (pluginKey); }

    // Continuous values: stored clamped to the range that loading applies; saved only when asked.
    void setNoteShadingDepth (float value, bool saveNow);
    void setCameraFollowSmoothing (float value, bool saveNow);
    void setBrushSimplify (float value, bool saveNow);
    void setRecordSimplifyStrength (float value, bool saveNow);
    void setRecordSimplifyStrengthExpr (float value, bool saveNow);

    //==============================================================================================
    // One setter per stored value the roll's panels change: the value clamped to its range, stored,
    // and the file saved at once.
    void setShowQuickStartOnOpen (bool value);
    void setPitchLabelsCents (bool value);
    void setShowPitchPoints (bool value);
    void setShowStatusHints (bool value);
    void setNoteStrikeAnim (bool value);
    void setStampPanelCollapsed (bool value);
    void setRealisticPianoKeys (bool value);
    void setAutosaveEnabled (bool value);
    void setAutosaveNextToSketch (bool value);
    void setViewBeforeBarOne (bool value);
    void setBarGroupShading (bool value);
    void setAutoExpandTimeline (bool value);
    void setHideGhostsDuringPlayback (bool value);
    void setShowStopLine (bool value);
    void setShowStartLine (bool value);
    void setShowChordReadout (bool value);
    void setShowLfoGenesis (bool value);
    void setDeleteAnimation (bool value);
    void setGamepadEnabled (bool value);
    void setFreeTransformShortcut (bool value);
    void setHoldEraseHover (bool value);
    void setWarpHintDismissed (bool value);
    void setNavBarVisible (bool value);
    void setMpeHighSampleRecording (bool value);
    void setRecordCaptureLfos (bool value);
    void setPreserveFineTuning (bool value);
    void setCameraRightClickFollow (bool value);
    void setRecordCountIn (bool value);
    void setAuditionWhilePlaying (bool value);
    void setPreviewOnDraw (bool value);
    void setPreviewOnMove (bool value);
    void setPreviewOnPoints (bool value);
    void setPreviewOnArrows (bool value);
    void setPreviewOnPianoKeys (bool value);
    void setPreviewNoteVelocity (bool value);
    void setPreviewMoveReplay (bool value);
    void setRulerSound (bool value);
    void setBrushSnapStart (bool value);
    void setExportIncludePressure (bool value);
    void setExportIncludeSlide (bool value);
    void setExportIncludePan (bool value);
    void setExportOneTrackPerChannel (bool value);
    void setQuickBarCollapsed (bool value);
    void setUseSoftwareRenderer (bool value);
    void setUsageTelemetryEnabled (bool value);
    void setRecordRawAndSimplified (bool value);
    void setRightClickMode (int value);
    void setTransposeFollow (int value);
    void setRightClickPointsMode (int value);
    void setPrefsTab (int value);
    void setNoteShading (int value);
    void setBentNoteShading (int value);
    void setAutosaveIntervalMin (int value);
    void setAutosaveKeep (int value);
    void setScanPanelSections (int value);
    void setJiRootSource (int value);
    void setRecordOffsetMs (int value);
    void setRecordSimplifyMode (int value);
    void setPreviewsToMidiOut (int value);
    void setExportMidiFormat (int value);
    void setExportBendRange (int value);
    void setExportMidiRange (int value);
    bool getStampPanelCollapsed() const { return stampPanelCollapsed; }
    bool getBarGroupShading() const { return barGroupShading; }
    bool getBrushSnapStart() const { return brushSnapStart2; }
    int getScanPanelSections() const { return scanPanelSections2; }
    // Standalone: "uiScale" and chosen; inside a plug-in: "uiScalePlugin". 75..200 percent.
    void setUiScale (int percent);
    // A colour other than 0 also moves to the front of the recent list (at most six).
    void setBrushColour (juce::uint32 argb);
    const juce::Array<juce::uint32>& getBrushRecentColours() const { return brushRecentColours; }
    // 0 is automatic; 1..27 become 28; at most 240.
    void setPianoKeyUserWidth (int width);
    // The theme's own grid opacity and the current one, 0..1.
    void setThemeGridOpacity (const juce::String& themeKey, float opacity);
    void resetGridDefaults();

    // Values of the roll's own panels that live only while the program runs (not written).
    void setRollPanelFlag (int index, bool value);
    void setCameraPanelValue (float value, bool saveNow);
    void setRollChooserFolder (const juce::String& folder);

    // User folders.
    juce::File getBrowseFolder() const;
    juce::File getSketchFolder() const;
    void setBrowseFolder (const juce::File& picked);
    void setSketchFolder (const juce::File& picked);
    static juce::File getDocumentsFolder();
    static juce::File getSketchesFolder();

    static constexpr int maxRecentSketches = 8;
    static constexpr int maxBrushRecentColours = 6;

    //==============================================================================================
    // The record, in declaration order.
    juce::StringArray customScanPaths;
    juce::String defaultMidiDirectory, sessionId;
    // The web page the header's logo opens; nothing opens while it is empty.
    juce::String productPageUrl;
    juce::String reportProblemUrl; // where "Report a Problem..." goes; empty: nowhere
    juce::String privacyPageUrl;   // what the preferences' privacy link opens; empty: nothing
    juce::String docsPageUrl;      // what the Help overlay's "ASK THE DOCS" opens; empty: nothing
    // Where the scanner downloads corrected synth guides (https, or a loopback address);
    // empty: no download, the kept copy and the built-in guides serve.
    juce::String synthGuidesUrl;

    bool showQuickStartOnOpen = true;
    int rightClickMode = 0, transposeFollow = 1;
    bool pitchLabelsCents = true, headerScopeShown = true;
    juce::String mpeTipsShown;

    int headerScopeRangeMs = 60, headerScopeGain = 0, headerScopeStyle = 0;
    bool headerScopeVolumeColour = false, headerScopeLock = true;
    int headerScopeLockNote = 0, headerScopeCycles = 0, rightClickPointsMode = 1;

    bool showPitchPoints = true, showStatusHints = true, noteStrikeAnim = false, pillCalloutDismissed = false,
         stampPanelCollapsed = false;
    int prefsTab2 = 0, uiScale = 100;
    bool uiScaleChosen = false;
    int uiScalePlugin = -1;

    // Not persisted: set by the processor at construction.
    int pluginFitScale = 100, pluginAutoScale = 100;
    bool isPluginInstance = false;

    bool showSynthQuickStart = true, showModeOnboarding = true, realisticPianoKeys = true;
    int noteShading = 0, bentNoteShading = 0;
    float noteShadingDepth = 1.0f;

    bool scanOverlayOnTop = false, scanGhostNotes = false, autosaveEnabled = true;
    int autosaveIntervalMin = 2, autosaveKeep = 10;
    bool autosaveNextToSketch = false;

    int scanPanelSections2 = 33, scanPanelTab = 1, jiRootSource = 0;
    bool viewBeforeBarOne = true, clapNoteExpressions = false, barGroupShading = false;

    juce::String playheadImageFile;
    float playheadImageSize = 28.0f, playheadImageAnchorX = 0.5f, playheadImageAnchorY = 0.0f;
    bool playheadImageTint = true, timeSnapping = true, scanAnchorSnap = true, pitchSnapping = true;

    float scaleWashBrightness = 1.0f;
    int pitchBendRange = 48, recordOffsetMs = 0;
    double followOffset = 0.0;
    float trackpadScrollSpeed = 4.0f, mouseWheelSpeed = 1.0f, middleDragZoomSpeed = 1.0f;

    bool autoExpandTimeline = false, hideGhostsDuringPlayback = false, showStopLine2 = false, showStartLine = false,
         showChordReadout = true, showLfoGenesis = true, deleteAnimation = true;

    int autoGridDensity = 1;
    float gridDetail = 1.0f, gridBeatPct = 0.65f, gridRowPct = 0.125f;
    std::array<float, 5> gridSubPct{0.39f, 0.37f, 0.27f, 0.22f, 0.17f};
    std::array<float, 5> gridAppear{56.0f, 130.0f, 220.0f, 500.0f, 1100.0f};

    bool automationPanelOpen = false, gamepadEnabled = false, freeTransformShortcut = true, holdEraseHover = false;
    juce::String stampAuditionKey;

    bool warpHintDismissed = false, viewTipArmed = false, viewTipDismissed = false, bitwigTipShown = false,
         freeTransformSnapX2 = true, freeTransformSnapY2 = true, shiftScaleHintDismissed2 = false;

    int quickDetuneVoices = 3;
    bool navBarVisible = true;
    double quickDetuneSpread = 0.5;
    bool mpeHighSampleRecording = false;
    int recordSimplifyMode = 0;
    float recordSimplifyStrength = 1.0f, recordSimplifyStrengthExpr = 0.75f;

    bool recordCaptureLFOs = true, midiInputsChosen = false, preserveFineTuning = false, voicePolishPass = true;
    bool recordRawAndSimplified = false; // not persisted; off after every start
    bool drainDiagnostics = false;       // not persisted: ghost copies and breadcrumbs of recorded takes
    bool mixerPanelOpen = false, playlistOpen = false;
    int playlistHeight = 150;
    bool synthOpensDetached = true;

    juce::StringArray recentSketches; // newest first
    juce::var synthViews;             // always an object

    int mixerPanelX = -1, mixerPanelY = -1, keyAnalysisBars = 4;
    float cameraFollowSmoothing = 0.5f;
    bool cameraRightClickFollow = true;

    bool recordCountIn = true, auditionWhilePlaying = true, previewOnDraw = true, previewOnMove = true,
         previewOnPoints = true, previewOnArrows = true, previewOnPianoKeys = true, previewNoteVelocity = false,
         previewMoveReplay = false;
    int previewsToMidiOut = 0;
    bool lfoMatchSpeed = false;

    juce::String adjustTimingLast;
    bool rulerSound = true;
    float brushSimplify = 0.3f;
    bool brushSnapStart2 = false;
    juce::uint32 brushColour = 0; // ARGB
    juce::Array<juce::uint32> brushRecentColours;

    float gridOpacity = 0.65f;
    int pianoKeyUserWidth = 0;
    bool synthSpaceLock = false;

    std::map<juce::String, float> themeGridOpacity, themeGridTone;
    std::map<juce::String, int> synthTierOverrides;

    int exportMidiFormat = -1, exportBendRange = 48;
    bool exportIncludePressure = true, exportIncludeSlide = true, exportIncludePan = true,
         exportOneTrackPerChannel = false;
    int exportMidiRange = 0, pluginHostingMode = 0;
    bool quickBarCollapsed = false;

    int assignWidthSource = 0; // a value of the open sketch; travels with the sketch, not the file

    int keyboardLayout = 0;
    bool useSoftwareRenderer = false;
    int settingsSchemaVersion = 0;
    bool detachedSynthOnTop = true, usageTelemetryEnabled = false;

    juce::String lastBrowseDirectory, lastSketchDirectory;
    juce::StringArray seenNewsIds;
    juce::String lastSeenWhatsNewVersion;
    bool showWhatsNewOnStartup = true;

    bool settingsFileMissing = false; // not persisted; the file did not exist at load

    // Values of the roll's panels that live only while the program runs.
    std::array<bool, 3> rollPanelFlags{false, false, true};
    float cameraPanelValue = 0.0f;
    juce::String rollChooserFolder;

private:
    void applyParsed (const juce::var& root);
    juce::var buildJson() const;

    ToolCatalog& catalog;
};

// The window-state object kept for one hosted plug-in inside the settings' synthViews, or a void
// var. The key is trimmed and lower-cased; with create set, a missing state is added (not saved).
juce::var getPluginWindowState (AppSettings& settings, const juce::String& pluginKey, bool create);
