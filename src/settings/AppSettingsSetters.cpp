/*
 * Changes preferences in memory and then calls save(), so a new value is handed on at once instead
 * of waiting to be gathered with others. No setter compares the new value with the old one, so
 * passing the same value again still costs a save(). Most setters touch one field; the scale,
 * brush colour and grid opacity setters also keep related fields in step, and the grid reset
 * writes several fields before its single save().
 */
#include "settings/AppSettings.h"

#include <algorithm>

// The setters of the roll's panels: each stores its value within the range loading accepts and
// saves the file.
namespace
{
    // Both bounds are inclusive and lo must not exceed hi, as std::clamp requires. All three
    // arguments share one T, so int and float cannot be mixed in a call.
    template <typename T> T within (T value, T lo, T hi)
    {
        // std::clamp returns a reference to one of its arguments, here this function's own
        // parameters; returning T by value copies the result before they go away.
        return std::clamp (value, lo, hi);
    }
} // namespace

// A flag has no range to enforce, so it is stored as given, as in the other bool setters.
void AppSettings::setShowQuickStartOnOpen (bool value)
{
    showQuickStartOnOpen = value;
    save();
}

void AppSettings::setPitchLabelsCents (bool value)
{
    pitchLabelsCents = value;
    save();
}

void AppSettings::setShowPitchPoints (bool value)
{
    showPitchPoints = value;
    save();
}

void AppSettings::setShowStatusHints (bool value)
{
    showStatusHints = value;
    save();
}

void AppSettings::setNoteStrikeAnim (bool value)
{
    noteStrikeAnim = value;
    save();
}

void AppSettings::setStampPanelCollapsed (bool value)
{
    stampPanelCollapsed = value;
    save();
}

void AppSettings::setRealisticPianoKeys (bool value)
{
    realisticPianoKeys = value;
    save();
}

void AppSettings::setAutosaveEnabled (bool value)
{
    autosaveEnabled = value;
    save();
}

void AppSettings::setAutosaveNextToSketch (bool value)
{
    autosaveNextToSketch = value;
    save();
}

void AppSettings::setViewBeforeBarOne (bool value)
{
    viewBeforeBarOne = value;
    save();
}

void AppSettings::setBarGroupShading (bool value)
{
    barGroupShading = value;
    save();
}

void AppSettings::setAutoExpandTimeline (bool value)
{
    autoExpandTimeline = value;
    save();
}

void AppSettings::setHideGhostsDuringPlayback (bool value)
{
    hideGhostsDuringPlayback = value;
    save();
}

void AppSettings::setShowStopLine (bool value)
{
    // The field's name ends in 2, unlike the setter's.
    showStopLine2 = value;
    save();
}

void AppSettings::setShowStartLine (bool value)
{
    showStartLine = value;
    save();
}

void AppSettings::setShowChordReadout (bool value)
{
    showChordReadout = value;
    save();
}

void AppSettings::setShowLfoGenesis (bool value)
{
    showLfoGenesis = value;
    save();
}

void AppSettings::setDeleteAnimation (bool value)
{
    deleteAnimation = value;
    save();
}

void AppSettings::setGamepadEnabled (bool value)
{
    gamepadEnabled = value;
    save();
}

void AppSettings::setFreeTransformShortcut (bool value)
{
    freeTransformShortcut = value;
    save();
}

void AppSettings::setHoldEraseHover (bool value)
{
    holdEraseHover = value;
    save();
}

void AppSettings::setWarpHintDismissed (bool value)
{
    warpHintDismissed = value;
    save();
}

void AppSettings::setNavBarVisible (bool value)
{
    navBarVisible = value;
    save();
}

void AppSettings::setMpeHighSampleRecording (bool value)
{
    mpeHighSampleRecording = value;
    save();
}

void AppSettings::setRecordCaptureLfos (bool value)
{
    recordCaptureLFOs = value;
    save();
}

void AppSettings::setPreserveFineTuning (bool value)
{
    preserveFineTuning = value;
    save();
}

void AppSettings::setCameraRightClickFollow (bool value)
{
    cameraRightClickFollow = value;
    save();
}

void AppSettings::setRecordCountIn (bool value)
{
    recordCountIn = value;
    save();
}

void AppSettings::setAuditionWhilePlaying (bool value)
{
    auditionWhilePlaying = value;
    save();
}

void AppSettings::setPreviewOnDraw (bool value)
{
    previewOnDraw = value;
    save();
}

void AppSettings::setPreviewOnMove (bool value)
{
    previewOnMove = value;
    save();
}

void AppSettings::setPreviewOnPoints (bool value)
{
    previewOnPoints = value;
    save();
}

void AppSettings::setPreviewOnArrows (bool value)
{
    previewOnArrows = value;
    save();
}

void AppSettings::setPreviewOnPianoKeys (bool value)
{
    previewOnPianoKeys = value;
    save();
}

void AppSettings::setPreviewNoteVelocity (bool value)
{
    previewNoteVelocity = value;
    save();
}

void AppSettings::setPreviewMoveReplay (bool value)
{
    previewMoveReplay = value;
    save();
}

void AppSettings::setRulerSound (bool value)
{
    rulerSound = value;
    save();
}

void AppSettings::setBrushSnapStart (bool value)
{
    brushSnapStart2 = value;
    save();
}

void AppSettings::setExportIncludePressure (bool value)
{
    exportIncludePressure = value;
    save();
}

void AppSettings::setExportIncludeSlide (bool value)
{
    exportIncludeSlide = value;
    save();
}

void AppSettings::setExportIncludePan (bool value)
{
    exportIncludePan = value;
    save();
}

void AppSettings::setExportOneTrackPerChannel (bool value)
{
    exportOneTrackPerChannel = value;
    save();
}

void AppSettings::setQuickBarCollapsed (bool value)
{
    quickBarCollapsed = value;
    save();
}

void AppSettings::setUseSoftwareRenderer (bool value)
{
    useSoftwareRenderer = value;
    save();
}

void AppSettings::setUsageTelemetryEnabled (bool value)
{
    usageTelemetryEnabled = value;
    save();
}

void AppSettings::setRecordRawAndSimplified (bool value)
{
    recordRawAndSimplified = value;
    save();
}

void AppSettings::setRightClickMode (int value)
{
    // Out-of-range modes go to the nearest end rather than being refused: 5 is stored as 1 and -1
    // as 0.
    rightClickMode = within (value, 0, 1);
    save();
}

void AppSettings::setTransposeFollow (int value)
{
    transposeFollow = within (value, 0, 2);
    save();
}

void AppSettings::setRightClickPointsMode (int value)
{
    rightClickPointsMode = within (value, 0, 1);
    save();
}

void AppSettings::setPrefsTab (int value)
{
    // The highest value kept is 6; 7 would be stored as 6, so a further tab needs a higher bound
    // here.
    prefsTab2 = within (value, 0, 6);
    save();
}

void AppSettings::setNoteShading (int value)
{
    noteShading = within (value, 0, 3);
    save();
}

void AppSettings::setBentNoteShading (int value)
{
    bentNoteShading = within (value, 0, 2);
    save();
}

void AppSettings::setAutosaveIntervalMin (int value)
{
    // Zero becomes 1, so this value cannot serve as an off switch; autosaveEnabled is a separate
    // flag.
    autosaveIntervalMin = within (value, 1, 60);
    save();
}

void AppSettings::setAutosaveKeep (int value)
{
    autosaveKeep = within (value, 1, 100);
    save();
}

void AppSettings::setScanPanelSections (int value)
{
    scanPanelSections2 = value;
    save();
}

void AppSettings::setJiRootSource (int value)
{
    jiRootSource = value;
    save();
}

void AppSettings::setRecordOffsetMs (int value)
{
    // The offset may have either sign: -200 is stored as -150.
    recordOffsetMs = within (value, -150, 150);
    save();
}

void AppSettings::setRecordSimplifyMode (int value)
{
    recordSimplifyMode = within (value, 0, 2);
    save();
}

void AppSettings::setPreviewsToMidiOut (int value)
{
    previewsToMidiOut = within (value, 0, 2);
    save();
}

void AppSettings::setExportMidiFormat (int value)
{
    // Unlike the other choices here, the range starts at -1, so -1 survives the clamp and -3
    // becomes -1.
    exportMidiFormat = within (value, -1, 4);
    save();
}

void AppSettings::setExportBendRange (int value)
{
    // The lower bound keeps a range of zero from being stored.
    exportBendRange = within (value, 1, 96);
    save();
}

void AppSettings::setExportMidiRange (int value)
{
    exportMidiRange = within (value, 0, 3);
    save();
}

void AppSettings::setUiScale (int percent)
{
    // Limits the percentage before the branch, so both fields obey the same range: 50 gives 75 and
    // 300 gives 200.
    const int scale = within (percent, 75, 200);
    // A plug-in instance has a scale of its own; setting it leaves uiScale and uiScaleChosen
    // untouched.
    if (isPluginInstance)
        uiScalePlugin = scale;
    else
    {
        uiScale = scale;
        // Set on every call outside a plug-in, even when the scale equals the one already held.
        uiScaleChosen = true;
    }
    save();
}

void AppSettings::setPlayheadImageFile (const juce::String& file)
{
    // Stored as given, with no check that the file exists; an empty string is accepted too.
    playheadImageFile = file;
    save();
}

void AppSettings::setPlayheadImageTint (bool tint)
{
    playheadImageTint = tint;
    save();
}

void AppSettings::setBrushColour (juce::uint32 argb)
{
    brushColour = argb;
    // Zero becomes the current colour but never enters the recent list, which stays as it was.
    if (argb != 0)
    {
        // Removing the colour before inserting it moves a repeated choice to the front without a
        // duplicate: choosing C from A, B, C gives C, A, B.
        brushRecentColours.removeAllInstancesOf (argb);
        brushRecentColours.insert (0, argb);
        // The newest colour sits at index 0, so the surplus is cut from the end, where the oldest
        // choices are.
        if (brushRecentColours.size() > maxBrushRecentColours)
            brushRecentColours.removeRange (maxBrushRecentColours, brushRecentColours.size() - maxBrushRecentColours);
    }
    save();
}

void AppSettings::setPianoKeyUserWidth (int width)
{
    // Zero is a state of its own outside the 28 to 240 range, so it is tested before the clamp,
    // which would turn it into 28. Thus -5 gives 0, 10 gives 28 and 300 gives 240.
    pianoKeyUserWidth = width < 1 ? 0 : within (width, 28, 240);
    save();
}

void AppSettings::setThemeGridOpacity (const juce::String& themeKey, float opacity)
{
    // The bounds are float literals because within() deduces a single type from all its arguments.
    const float value = within (opacity, 0.0f, 1.0f);
    themeGridOpacity[themeKey] = value;
    // Takes the same limited value whichever key was passed, so it follows the latest call, not a
    // particular theme.
    gridOpacity = value;
    save();
}

// Restores density, detail, strengths and appearance thresholds together, but leaves gridOpacity
// and the opacities stored per theme alone.
void AppSettings::resetGridDefaults()
{
    autoGridDensity = 1;
    gridDetail = 1.0f;
    gridBeatPct = 0.65f;
    gridRowPct = 0.125f;
    gridSubPct = {0.39f, 0.37f, 0.27f, 0.22f, 0.17f};
    gridAppear = {56.0f, 130.0f, 220.0f, 500.0f, 1100.0f};
    // One save() after all six assignments, so a half-reset grid is never what gets saved here.
    save();
}
