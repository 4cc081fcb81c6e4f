/*
 * Loads, holds and saves the program's preferences as one JSON file in the application data
 * folder. load reads and parses the text, then applyParsed fills the fields through a Reader,
 * which converts odd value types, clamps many numbers and supplies defaults for absent keys.
 * buildJson is the way back and save writes its result, so a key must be spelled alike in both to
 * survive a restart. The setters change one field and save, some of them only when asked.
 * Shortcuts and modifiers pass through the ToolCatalog, and getPluginWindowState hands out live
 * objects inside synthViews.
 */
#include "settings/AppSettings.h"

#include "settings/SafeFiles.h"
#include "settings/ShellFolders.h"
#include "settings/ToolCatalog.h"

#include <cmath>
#include <limits>

namespace
{
    const char* const settingsFileName = "settings.json";

    // Far beyond any real preferences file; a larger file is treated as unreadable rather than
    // loaded whole into memory.
    constexpr juce::int64 maxSettingsFileBytes = 8 * 1024 * 1024;

    // Number conversions saturate instead of overflowing: a hand-edited 1e300 must clamp like any
    // other out-of-range value, not reach an undefined float-to-int conversion.
    juce::int64 saturateToInt64 (double d)
    {
        // NaN fails both comparisons below and would reach the cast, so it becomes 0 here.
        if (std::isnan (d))
            return 0;
        constexpr double lo = -9223372036854775808.0; // -2^63, exact in double
        if (d <= lo)
            return std::numeric_limits<juce::int64>::min();
        // Compares with 2^63 because the largest int64, 2^63 - 1, has no exact double. 1e300
        // returns the maximum here, while every double that gets past both tests fits the cast.
        if (d >= -lo)
            return std::numeric_limits<juce::int64>::max();
        return (juce::int64)d;
    }

    // Integers are taken directly and not by way of double, which would lose digits above 2^53:
    // 9007199254740993 would come back as 9007199254740992. Arrays, objects and void count as 0.
    juce::int64 varToInt64 (const juce::var& v)
    {
        if (v.isInt() || v.isInt64())
            return (juce::int64)v;
        if (v.isBool())
            return (bool)v ? 1 : 0;
        if (v.isDouble())
            return saturateToInt64 ((double)v);
        if (v.isString())
            return saturateToInt64 (safefiles::leadingNumber (v.toString()));
        return 0;
    }

    // Narrows in two steps, first to int64 and then to int. A file value of 5000000000 fits int64
    // and is then limited to 2147483647; 1e300 saturates in the first step and ends at the same
    // number.
    int varToInt (const juce::var& v)
    {
        return (int)juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                               varToInt64 (v));
    }

    // Doubles pass through unchanged, so the result can be NaN or infinite and callers have to
    // test for that. Values that are neither number, bool nor text give 0.
    double varToDouble (const juce::var& v)
    {
        if (v.isDouble() || v.isInt() || v.isInt64())
            return (double)v;
        if (v.isBool())
            return (bool)v ? 1.0 : 0.0;
        if (v.isString())
            return safefiles::leadingNumber (v.toString());
        return 0.0;
    }

    // Text goes through textToBool so that hand-written words follow this program's own rules;
    // anything else uses JUCE's conversion, where a non-zero number is true and void is false.
    bool varToBool (const juce::var& v)
    {
        return v.isString() ? safefiles::textToBool (v.toString()) : (bool)v;
    }

    // Arrays, objects and void give an empty string, so a value of the wrong shape reads like a
    // missing text.
    juce::String varToText (const juce::var& v)
    {
        if (v.isString() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
            return v.toString();
        return {};
    }

    // Relative text is resolved against the current working directory, while an absolute path
    // comes back as it is. With /work as the working directory, "midi" becomes "/work/midi".
    // Callers test for empty text first, since that would resolve to the working directory itself.
    juce::String toAbsolutePath (const juce::String& text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (text).getFullPathName();
    }

    // Lookups with fixed defaults on the parsed file; a top level that is not an object makes every
    // lookup give its default.
    struct Reader
    {
        // Not owned: the parsed root has to stay alive for as long as the Reader is used.
        const juce::DynamicObject* object = nullptr;

        bool has (const char* key) const { return object != nullptr && object->hasProperty (key); }
        juce::var get (const char* key) const { return has (key) ? object->getProperty (key) : juce::var(); }

        // A key that is present but has an unsuitable type does not give the default; it is
        // converted, so a list under a bool or int key goes through varToBool or varToInt.
        bool getBool (const char* key, bool def) const { return has (key) ? varToBool (get (key)) : def; }
        int getInt (const char* key, int def) const { return has (key) ? varToInt (get (key)) : def; }
        int getIntClamped (const char* key, int def, int lo, int hi) const
        {
            // The limits apply to the default as well, so a default outside lo..hi would never
            // come through unchanged.
            return juce::jlimit (lo, hi, getInt (key, def));
        }
        double getDouble (const char* key, double def) const
        {
            if (!has (key))
                return def;
            const auto d = varToDouble (get (key));
            // There are no limits to clamp to here, so infinity falls back to the default just as
            // NaN does.
            return std::isfinite (d) ? d : def;
        }
        double getDoubleClamped (const char* key, double def, double lo, double hi) const
        {
            if (!has (key))
                return def;
            const auto d = varToDouble (get (key));
            // jlimit would let NaN through because its comparisons are all false. Infinity needs
            // no such test: it is clamped to lo or hi like any other value that is too large.
            if (std::isnan (d))
                return def;
            return juce::jlimit (lo, hi, d);
        }
        float getFloatClamped (const char* key, float def, double lo, double hi) const
        {
            return (float)getDoubleClamped (key, def, lo, hi);
        }
        juce::String getText (const char* key) const { return has (key) ? varToText (get (key)) : juce::String(); }
        const juce::Array<juce::var>* getArray (const char* key) const
        {
            // get returns a temporary var, but the array inside is reference counted and also held
            // by the parsed object, so the pointer stays valid while the root lives and the key is
            // not replaced.
            return has (key) ? get (key).getArray() : nullptr;
        }
    };

    // For settings where just a few values make sense and the nearest one is not wanted. With {1,
    // 2, 4, 8} and fallback 0, a 4 stays 4 and a 3 becomes 0, not 2 or 4.
    int keepListed (int value, std::initializer_list<int> allowed, int fallback)
    {
        for (auto a : allowed)
            if (a == value)
                return value;
        return fallback;
    }

    juce::var mapToObject (const std::map<juce::String, float>& map)
    {
        juce::DynamicObject::Ptr object = new juce::DynamicObject();
        for (const auto& [name, value] : map)
            object->setProperty (name, (double)value);
        // The var takes its own reference to the object, so the object outlives the local Ptr.
        return juce::var (object.get());
    }
} // namespace

//==================================================================================================
juce::File getAppDataFolder()
{
    auto base = getShellFolders().getApplicationDataFolder();
    if (base == juce::File())
    {
        // The system could not say where application data goes: keep the settings in a hidden
        // folder of the home folder rather than in the file system's root.
        base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    }
    return base.getChildFile ("Quillotone");
}

juce::Array<juce::File> getDefaultVst3Folders()
{
    const auto& shell = getShellFolders();
    juce::Array<juce::File> folders;
    const auto user = shell.getUserVst3Folder();
    // The user folder is listed only if it exists; the system folders are added as the shell
    // reports them, after it.
    if (user != juce::File() && user.isDirectory())
        folders.add (user);
    folders.addArray (shell.getSystemVst3Folders());
    return folders;
}

//==================================================================================================
AppSettings& AppSettings::instance()
{
    // A local static is initialised once even if several threads arrive together, and callers get
    // the object after it has been loaded. Nothing that initialise runs may call instance(),
    // because entering the same initialisation again is undefined behaviour.
    static const std::unique_ptr<AppSettings> store = []
    {
        auto created = std::make_unique<AppSettings> (ToolCatalog::instance());
        created->initialise();
        return created;
    }();
    return *store;
}

AppSettings::AppSettings (ToolCatalog& catalogToUse) : catalog (catalogToUse)
{
    // Starts as an empty object and not as void, because getPluginWindowState can add entries only
    // to an object. The constructor does not touch the file; applyParsed relies on that when it
    // builds a second AppSettings for the defaults.
    synthViews = juce::var (new juce::DynamicObject());
}

AppSettings::AppSettings() : AppSettings (ToolCatalog::instance()) {}

AppSettings::~AppSettings() = default;

// Kept apart from the constructor so that an instance holding plain defaults can be made without
// reading or writing the file.
void AppSettings::initialise()
{
    load();
    if (sessionId.isEmpty())
    {
        // A missing or unreadable file, or one without the key, leaves the id empty. The new id is
        // saved at once so that the next start finds the same one.
        sessionId = juce::Uuid().toString();
        save();
    }
}

juce::File AppSettings::getSettingsFile()
{
    const auto folder = getAppDataFolder();
    // Even a load creates the folder, so a later save has a place to write to.
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder.getChildFile (settingsFileName);
}

void AppSettings::load()
{
    // The drain's diagnostics are for one session's hunt: never carried over a load.
    drainDiagnostics = false;
    const auto file = getSettingsFile();
    if (!file.existsAsFile())
    {
        // Having no file is not treated as damage: the fields keep their present values and the
        // flag records the fact. An unreadable file takes the other path below and does not set
        // it.
        settingsFileMissing = true;
        return;
    }

    juce::String text;
    juce::var root;
    // If the file cannot be read or is over the size limit, root stays void and is handled
    // together with a failed parse.
    if (safefiles::readTextFile (file, maxSettingsFileBytes, text))
        root = safefiles::parseJson (text);

    // The copy has to be made here, before load returns, because initialise saves straight away
    // when there is no session id. A later unreadable file replaces the earlier copy.
    if (root.isVoid())
    {
        // The defaults stay and the next save replaces the file. Keep the unreadable contents beside
        // it, so a hand edit gone wrong does not cost the user every preference.
        if (file.getSize() > 0)
            file.copyFileTo (file.getSiblingFile ("settings-unreadable.json"));
        return;
    }

    applyParsed (root);
}

// Overwrites the fields from the parsed file and does not merge with their present values: an
// absent key gives the default or empty text. Lists and maps are cleared before they are refilled,
// so loading twice does not double them. Some fields depend on others read just before them, so
// the order of the lines matters in places.
void AppSettings::applyParsed (const juce::var& root)
{
    // A fresh instance supplies the defaults, so they are written down once, in the class, and are
    // not affected by what this instance holds now. It refers to the same catalogue but does not
    // change it.
    const AppSettings d (catalog); // the fixed defaults
    const Reader r{root.getDynamicObject()};

    customScanPaths.clear();
    if (auto* list = r.getArray ("customScanPaths"))
        for (const auto& element : *list)
        {
            const auto text = varToText (element);
            if (text.isEmpty())
                continue;
            const auto path = toAbsolutePath (text);
            // Folders that do not exist at this moment are left out, and the next save writes the
            // shortened list.
            if (juce::File (path).isDirectory())
                customScanPaths.add (path);
        }

    {
        const auto text = r.getText ("defaultMidiDirectory");
        // Empty text is kept empty; passing it to toAbsolutePath would turn "not set" into the
        // working directory. Unlike the scan paths, the folder is not checked for existence.
        defaultMidiDirectory = text.isNotEmpty() ? toAbsolutePath (text) : juce::String();
    }
    sessionId = r.getText ("sessionId");
    productPageUrl = r.getText ("productPageUrl");
    reportProblemUrl = r.getText ("reportProblemUrl");
    synthGuidesUrl = r.getText ("synthGuidesUrl").trim();
    privacyPageUrl = r.getText ("privacyPageUrl");
    docsPageUrl = r.getText ("docsPageUrl");
    showQuickStartOnOpen = r.getBool ("showQuickStartOnOpen", d.showQuickStartOnOpen);
    rightClickMode = r.getInt ("rightClickMode", d.rightClickMode);
    transposeFollow = r.getIntClamped ("transposeFollow", d.transposeFollow, 0, 2);
    pitchLabelsCents = r.getBool ("pitchLabelsCents", d.pitchLabelsCents);
    headerScopeShown = r.getBool ("headerScopeShown", d.headerScopeShown);
    mpeTipsShown = r.getText ("mpeTipsShown");
    headerScopeRangeMs = r.getIntClamped ("headerScopeRangeMs", d.headerScopeRangeMs, 10, 1000);
    headerScopeGain = r.getIntClamped ("headerScopeGain", d.headerScopeGain, 0, 8);
    headerScopeStyle = r.getIntClamped ("headerScopeStyle", d.headerScopeStyle, 0, 1);
    headerScopeVolumeColour = r.getBool ("headerScopeVolumeColour", d.headerScopeVolumeColour);
    headerScopeLock = r.getBool ("headerScopeLock", d.headerScopeLock);
    headerScopeLockNote = r.getIntClamped ("headerScopeLockNote", d.headerScopeLockNote, 0, 2);
    // An unlisted number becomes 0, so 3 gives 0. The fallback is the literal 0 and not the class
    // default, and 0 itself comes through the same way.
    headerScopeCycles = keepListed (r.getInt ("headerScopeCycles", d.headerScopeCycles), {1, 2, 4, 8}, 0);
    rightClickPointsMode = r.getIntClamped ("rightClickPointsMode", d.rightClickPointsMode, 0, 1);
    showPitchPoints = r.getBool ("showPitchPoints", d.showPitchPoints);
    showStatusHints = r.getBool ("showStatusHints", d.showStatusHints);
    noteStrikeAnim = r.getBool ("noteStrikeAnim", d.noteStrikeAnim);
    pillCalloutDismissed = r.getBool ("pillCalloutDismissed", d.pillCalloutDismissed);
    stampPanelCollapsed = r.getBool ("stampPanelCollapsed", d.stampPanelCollapsed);
    prefsTab2 = r.getIntClamped ("prefsTab2", d.prefsTab2, 0, 6);
    uiScale = r.getIntClamped ("uiScale", d.uiScale, 75, 200);
    // Needs uiScale from the line above. A file without this key counts any scale other than 100
    // as chosen: 125 gives true and 100 gives false.
    uiScaleChosen = r.getBool ("uiScaleChosen", uiScale != 100);
    {
        const int v = r.getInt ("uiScalePlugin", d.uiScalePlugin);
        // Negative values are kept as they are and do not get clamped up to 75, so -1 stays -1
        // while 50 becomes 75 and 300 becomes 200.
        uiScalePlugin = v < 0 ? v : juce::jlimit (75, 200, v);
    }
    showSynthQuickStart = r.getBool ("showSynthQuickStart", d.showSynthQuickStart);
    showModeOnboarding = r.getBool ("showModeOnboarding", d.showModeOnboarding);
    realisticPianoKeys = r.getBool ("realisticPianoKeys", d.realisticPianoKeys);
    noteShading = r.getIntClamped ("noteShading", d.noteShading, 0, 3);
    bentNoteShading = r.getIntClamped ("bentNoteShading", d.bentNoteShading, 0, 2);
    noteShadingDepth = r.getFloatClamped ("noteShadingDepth", d.noteShadingDepth, 0.0, 2.0);
    barGroupShading = r.getBool ("barGroupShading", d.barGroupShading);
    clapNoteExpressions = r.getBool ("clapNoteExpressions", d.clapNoteExpressions);
    playheadImageFile = r.getText ("playheadImageFile");
    playheadImageSize = r.getFloatClamped ("playheadImageSize", d.playheadImageSize, 8.0, 128.0);
    playheadImageAnchorX = r.getFloatClamped ("playheadImageAnchorX", d.playheadImageAnchorX, 0.0, 1.0);
    playheadImageAnchorY = r.getFloatClamped ("playheadImageAnchorY", d.playheadImageAnchorY, 0.0, 1.0);
    playheadImageTint = r.getBool ("playheadImageTint", d.playheadImageTint);
    scanOverlayOnTop = r.getBool ("scanOverlayOnTop", d.scanOverlayOnTop);
    scanGhostNotes = r.getBool ("scanGhostNotes", d.scanGhostNotes);
    autosaveEnabled = r.getBool ("autosaveEnabled", d.autosaveEnabled);
    autosaveIntervalMin = r.getIntClamped ("autosaveIntervalMin", d.autosaveIntervalMin, 1, 60);
    autosaveKeep = r.getIntClamped ("autosaveKeep", d.autosaveKeep, 1, 100);
    autosaveNextToSketch = r.getBool ("autosaveNextToSketch", d.autosaveNextToSketch);
    scanPanelSections2 = r.getInt ("scanPanelSections2", d.scanPanelSections2);
    scanPanelTab = r.getIntClamped ("scanPanelTab", d.scanPanelTab, 0, 4);
    jiRootSource = r.getInt ("jiRootSource", d.jiRootSource);
    viewBeforeBarOne = r.getBool ("viewBeforeBarOne", d.viewBeforeBarOne);
    timeSnapping = r.getBool ("timeSnapping", d.timeSnapping);
    scanAnchorSnap = r.getBool ("scanAnchorSnap", d.scanAnchorSnap);
    pitchSnapping = r.getBool ("pitchSnapping", d.pitchSnapping);
    scaleWashBrightness = r.getFloatClamped ("scaleWashBrightness", d.scaleWashBrightness, 0.0, 3.0);
    pitchBendRange = r.getIntClamped ("pitchBendRange", d.pitchBendRange, 1, 96);
    recordOffsetMs = r.getIntClamped ("recordOffsetMs", d.recordOffsetMs, -150, 150);
    followOffset = r.getDoubleClamped ("followOffset", d.followOffset, 0.0, 4.0);
    // An older file without the key predates the faster default.
    trackpadScrollSpeed = r.getFloatClamped ("trackpadScrollSpeed", 3.0f, 1.0, 5.0);
    mouseWheelSpeed = r.getFloatClamped ("mouseWheelSpeed", d.mouseWheelSpeed, 0.25, 4.0);
    middleDragZoomSpeed = r.getFloatClamped ("middleDragZoomSpeed", d.middleDragZoomSpeed, 0.25, 4.0);
    autoExpandTimeline = r.getBool ("autoExpandTimeline", d.autoExpandTimeline);
    hideGhostsDuringPlayback = r.getBool ("hideGhostsDuringPlayback", d.hideGhostsDuringPlayback);
    showStopLine2 = r.getBool ("showStopLine2", d.showStopLine2);
    showStartLine = r.getBool ("showStartLine", d.showStartLine);
    showChordReadout = r.getBool ("showChordReadout", d.showChordReadout);
    deleteAnimation = r.getBool ("deleteAnimation", d.deleteAnimation);
    showLfoGenesis = r.getBool ("showLfoGenesis", d.showLfoGenesis);
    autoGridDensity = r.getIntClamped ("autoGridDensity", d.autoGridDensity, 0, 2);
    {
        static constexpr float detailForDensity[] = {0.75f, 1.0f, 1.6f};
        // A file without gridDetail takes its value from the coarser density setting: density 2
        // gives 1.6. autoGridDensity must be read and clamped to 0..2 first, since it indexes this
        // three-entry table.
        gridDetail = r.getFloatClamped ("gridDetail", detailForDensity[autoGridDensity], 0.5, 2.0);
    }
    gridBeatPct = r.getFloatClamped ("gridBeatPct", d.gridBeatPct, 0.0, 1.0);
    gridRowPct = r.getFloatClamped ("gridRowPct", d.gridRowPct, 0.0, 1.0);
    // Each level has numbered keys, gridSubPct0 and gridAppear0 for the first. The loop is bounded
    // by gridSubPct but indexes gridAppear too, so that array needs at least as many levels.
    for (size_t level = 0; level < gridSubPct.size(); ++level)
    {
        const auto sub = "gridSubPct" + juce::String ((int)level);
        const auto appear = "gridAppear" + juce::String ((int)level);
        // toRawUTF8 points into sub, so the name is held in a local that outlives the call.
        gridSubPct[level] = r.getFloatClamped (sub.toRawUTF8(), d.gridSubPct[level], 0.0, 1.0);
        gridAppear[level] = r.getFloatClamped (appear.toRawUTF8(), d.gridAppear[level], 8.0, 4000.0);
    }
    automationPanelOpen = r.getBool ("automationPanelOpen", d.automationPanelOpen);
    gamepadEnabled = r.getBool ("gamepadEnabled", d.gamepadEnabled);
    freeTransformShortcut = r.getBool ("freeTransformShortcut", d.freeTransformShortcut);
    holdEraseHover = r.getBool ("holdEraseHover", d.holdEraseHover);
    stampAuditionKey = r.getText ("stampAuditionKey");
    warpHintDismissed = r.getBool ("warpHintDismissed", d.warpHintDismissed);
    viewTipArmed = r.getBool ("viewTipArmed", d.viewTipArmed);
    viewTipDismissed = r.getBool ("viewTipDismissed", d.viewTipDismissed);
    bitwigTipShown = r.getBool ("bitwigTipShown", d.bitwigTipShown);
    freeTransformSnapX2 = r.getBool ("freeTransformSnapX2", d.freeTransformSnapX2);
    freeTransformSnapY2 = r.getBool ("freeTransformSnapY2", d.freeTransformSnapY2);
    shiftScaleHintDismissed2 = r.getBool ("shiftScaleHintDismissed2", d.shiftScaleHintDismissed2);
    quickDetuneVoices = r.getInt ("quickDetuneVoices", d.quickDetuneVoices);
    navBarVisible = r.getBool ("navBarVisible", d.navBarVisible);
    quickDetuneSpread = r.getDouble ("quickDetuneSpread", d.quickDetuneSpread);
    mpeHighSampleRecording = r.getBool ("mpeHighSampleRecording", d.mpeHighSampleRecording);
    recordSimplifyMode = r.getIntClamped ("recordSimplifyMode", d.recordSimplifyMode, 0, 2);
    recordSimplifyStrength = r.getFloatClamped ("recordSimplifyStrength", d.recordSimplifyStrength, 0.0, 1.0);
    recordSimplifyStrengthExpr =
        r.getFloatClamped ("recordSimplifyStrengthExpr", d.recordSimplifyStrengthExpr, 0.0, 1.0);
    // Has to come after the three values were read, because it replaces them. buildJson always
    // writes the marker as true, so once such a file has been saved the user's own choices are
    // left alone.
    if (!r.getBool ("recordDefaultsV2", false))
    {
        // Files written before the current record defaults existed get them once.
        recordSimplifyMode = 0;
        recordSimplifyStrength = 1.0f;
        recordSimplifyStrengthExpr = 0.75f;
    }
    recordCaptureLFOs = r.getBool ("recordCaptureLFOs", d.recordCaptureLFOs);
    midiInputsChosen = r.getBool ("midiInputsChosen", d.midiInputsChosen);
    preserveFineTuning = r.getBool ("preserveFineTuning", d.preserveFineTuning);
    voicePolishPass = r.getBool ("voicePolishPass", d.voicePolishPass);
    mixerPanelOpen = r.getBool ("mixerPanelOpen", d.mixerPanelOpen);
    playlistOpen = r.getBool ("playlistOpen", d.playlistOpen);
    playlistHeight = r.getInt ("playlistHeight", d.playlistHeight);
    synthOpensDetached = r.getBool ("synthOpensDetached", d.synthOpensDetached);

    // The list is taken over at the length it has in the file; addRecentSketch trims it to the
    // maximum the next time a sketch is added.
    recentSketches.clear();
    if (auto* list = r.getArray ("recentSketches"))
        for (const auto& element : *list)
            recentSketches.add (varToText (element));

    {
        const auto views = r.get ("synthViews");
        // The object is shared with the parsed tree, not copied. A missing or wrongly typed value
        // is replaced by a new empty object, which keeps synthViews usable by
        // getPluginWindowState.
        synthViews =
            views.isObject() && views.getDynamicObject() != nullptr ? views : juce::var (new juce::DynamicObject());
    }
    mixerPanelX = r.getInt ("mixerPanelX", d.mixerPanelX);
    mixerPanelY = r.getInt ("mixerPanelY", d.mixerPanelY);
    // Works like headerScopeCycles, but an unlisted number falls back to 4: 16 stays 16, and 5
    // becomes 4.
    keyAnalysisBars = keepListed (r.getInt ("keyAnalysisBars", d.keyAnalysisBars), {1, 4, 8, 16, 32}, 4);
    cameraFollowSmoothing = r.getFloatClamped ("cameraFollowSmoothing", d.cameraFollowSmoothing, 0.0, 1.0);
    cameraRightClickFollow = r.getBool ("cameraRightClickFollow", d.cameraRightClickFollow);
    brushSimplify = r.getFloatClamped ("brushSimplify", d.brushSimplify, 0.05, 1.0);
    recordCountIn = r.getBool ("recordCountIn", d.recordCountIn);
    auditionWhilePlaying = r.getBool ("auditionWhilePlaying", d.auditionWhilePlaying);
    previewOnDraw = r.getBool ("previewOnDraw", d.previewOnDraw);
    previewOnMove = r.getBool ("previewOnMove", d.previewOnMove);
    previewOnPoints = r.getBool ("previewOnPoints", d.previewOnPoints);
    previewOnArrows = r.getBool ("previewOnArrows", d.previewOnArrows);
    previewOnPianoKeys = r.getBool ("previewOnPianoKeys", d.previewOnPianoKeys);
    previewNoteVelocity = r.getBool ("previewNoteVelocity", d.previewNoteVelocity);
    previewMoveReplay = r.getBool ("previewMoveReplay", d.previewMoveReplay);
    previewsToMidiOut = r.getIntClamped ("previewsToMidiOut", d.previewsToMidiOut, 0, 2);
    lfoMatchSpeed = r.getBool ("lfoMatchSpeed", d.lfoMatchSpeed);
    adjustTimingLast = r.getText ("adjustTimingLast");
    rulerSound = r.getBool ("rulerSound", d.rulerSound);
    brushSnapStart2 = r.getBool ("brushSnapStart2", d.brushSnapStart2);
    // Keeps the low 32 bits, so a colour stored as a negative number still reads correctly: -1
    // becomes 0xffffffff. A missing key gives 0.
    brushColour = r.has ("brushColour") ? (juce::uint32) (varToInt64 (r.get ("brushColour")) & 0xffffffff) : 0u;

    brushRecentColours.clear();
    if (auto* list = r.getArray ("brushRecentColours"))
        for (const auto& element : *list)
        {
            // Stops at the limit, keeping the first colours of a longer list and ignoring the
            // rest.
            if (brushRecentColours.size() >= maxBrushRecentColours)
                break;
            brushRecentColours.add ((juce::uint32) (varToInt64 (element) & 0xffffffff));
        }

    pianoKeyUserWidth = r.getInt ("pianoKeyUserWidth", d.pianoKeyUserWidth);
    synthSpaceLock = r.getBool ("synthSpaceLock", d.synthSpaceLock);
    gridOpacity = r.getFloatClamped ("gridOpacity", d.gridOpacity, 0.0, 1.0);

    // Passes every member of an object-valued key to store, which applies that map's own limits. A
    // key that is missing or not an object stores nothing, so the map stays empty after the
    // clearing below.
    auto readMap = [&r] (const char* key, auto&& store)
    {
        if (auto* object = r.get (key).getDynamicObject())
            for (const auto& member : object->getProperties())
            {
                const auto value = varToDouble (member.value);
                // NaN is replaced before store sees it, since jlimit would pass it on and a
                // comparison with 0 would call it different.
                store (member.name.toString(), std::isnan (value) ? 0.0 : value);
            }
    };
    // Cleared before reading, otherwise names that are no longer in the file would survive a
    // second load.
    themeGridOpacity.clear();
    themeGridTone.clear();
    synthTierOverrides.clear();
    readMap ("themeGridOpacity",
             [this] (const juce::String& n, double v) { themeGridOpacity[n] = (float)juce::jlimit (0.0, 1.0, v); });
    // Tone runs to both sides of zero, so its range is -1..1, where opacity has 0..1: a stored -3
    // becomes -1 here and 0 there.
    readMap ("themeGridTone",
             [this] (const juce::String& n, double v) { themeGridTone[n] = (float)juce::jlimit (-1.0, 1.0, v); });

    exportMidiFormat = r.getIntClamped ("exportMidiFormat", d.exportMidiFormat, -1, 4);
    exportBendRange = r.getIntClamped ("exportBendRange", d.exportBendRange, 1, 96);
    exportIncludePressure = r.getBool ("exportIncludePressure", d.exportIncludePressure);
    exportIncludeSlide = r.getBool ("exportIncludeSlide", d.exportIncludeSlide);
    exportIncludePan = r.getBool ("exportIncludePan", d.exportIncludePan);
    exportOneTrackPerChannel = r.getBool ("exportOneTrackPerChannel", d.exportOneTrackPerChannel);
    exportMidiRange = r.getIntClamped ("exportMidiRange", d.exportMidiRange, 0, 3);
    // Reduces any number to a switch: 2, 0.5 and -1 all become 1, and just 0 stays 0.
    readMap ("synthTierOverrides",
             [this] (const juce::String& n, double v) { synthTierOverrides[n] = v != 0.0 ? 1 : 0; });
    pluginHostingMode = r.getIntClamped ("pluginHostingMode", d.pluginHostingMode, 0, 2);
    quickBarCollapsed = r.getBool ("quickBarCollapsed", d.quickBarCollapsed);

    {
        const auto browse = r.getText ("lastBrowseDirectory");
        lastBrowseDirectory = browse.isNotEmpty() ? toAbsolutePath (browse) : juce::String();
        const auto sketch = r.getText ("lastSketchDirectory");
        lastSketchDirectory = sketch.isNotEmpty() ? toAbsolutePath (sketch) : juce::String();
    }

    keyboardLayout = r.getIntClamped ("keyboardLayout", d.keyboardLayout, 0, 2);
    useSoftwareRenderer = r.getBool ("useSoftwareRenderer", d.useSoftwareRenderer);
    settingsSchemaVersion = r.getInt ("settingsSchemaVersion", d.settingsSchemaVersion);
    // Runs after useSoftwareRenderer was read so that it can override it. The version is then
    // raised and written by the next save, after which a user who turns the software renderer on
    // keeps it.
    if (settingsSchemaVersion < 1)
    {
        // Schema 1 switched everyone back to the standard renderer once.
        useSoftwareRenderer = false;
        settingsSchemaVersion = 1;
    }
    detachedSynthOnTop = r.getBool ("detachedSynthOnTop", d.detachedSynthOnTop);
    usageTelemetryEnabled = r.getBool ("usageTelemetryEnabled", d.usageTelemetryEnabled);

    seenNewsIds.clear();
    if (auto* list = r.getArray ("seenNewsIds"))
        for (const auto& element : *list)
            seenNewsIds.addIfNotAlreadyThere (varToText (element), false);
    lastSeenWhatsNewVersion = r.getText ("lastSeenWhatsNewVersion");
    showWhatsNewOnStartup = r.getBool ("showWhatsNewOnStartup", d.showWhatsNewOnStartup);

    // Values of the open sketch and of this run only.
    assignWidthSource = 0;
    recordRawAndSimplified = false;
    cameraPanelValue = 0.0f;

    // The catalogue is handed the value only if it is an object; otherwise it keeps the shortcuts
    // it already has. The same goes for the modifiers below.
    if (const auto shortcuts = r.get ("shortcuts"); shortcuts.getDynamicObject() != nullptr)
        catalog.loadShortcuts (shortcuts);
    if (const auto modifiers = r.get ("modifiers"); modifiers.getDynamicObject() != nullptr)
        catalog.loadModifiers (modifiers);
}

// Builds the whole tree from the current fields and does not start from the old file, so keys that
// this code does not write disappear at the next save. Any new preference needs a line here as
// well as one in applyParsed.
juce::var AppSettings::buildJson() const
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    auto set = [&o] (const char* key, const juce::var& value) { o->setProperty (key, value); };
    auto setFloat = [&set] (const char* key, float value) { set (key, (double)value); };
    // Leaves the key out when the text is empty; on loading, a missing key gives empty text again,
    // so nothing is lost.
    auto setIfNotEmpty = [&set] (const char* key, const juce::String& text)
    {
        if (text.isNotEmpty())
            set (key, text);
    };
    auto textList = [] (const juce::StringArray& list)
    {
        juce::Array<juce::var> array;
        for (const auto& s : list)
            array.add (s);
        return juce::var (array);
    };

    set ("customScanPaths", textList (customScanPaths));
    set ("seenNewsIds", textList (seenNewsIds));
    set ("lastSeenWhatsNewVersion", lastSeenWhatsNewVersion);
    set ("showWhatsNewOnStartup", showWhatsNewOnStartup);
    setIfNotEmpty ("defaultMidiDirectory", defaultMidiDirectory);
    setIfNotEmpty ("sessionId", sessionId);
    setIfNotEmpty ("productPageUrl", productPageUrl);
    setIfNotEmpty ("reportProblemUrl", reportProblemUrl);
    setIfNotEmpty ("synthGuidesUrl", synthGuidesUrl);
    setIfNotEmpty ("privacyPageUrl", privacyPageUrl);
    setIfNotEmpty ("docsPageUrl", docsPageUrl);
    set ("showQuickStartOnOpen", showQuickStartOnOpen);
    set ("rightClickMode", rightClickMode);
    set ("transposeFollow", transposeFollow);
    set ("pitchLabelsCents", pitchLabelsCents);
    set ("headerScopeShown", headerScopeShown);
    set ("mpeTipsShown", mpeTipsShown);
    set ("headerScopeRangeMs", headerScopeRangeMs);
    set ("headerScopeGain", headerScopeGain);
    set ("headerScopeStyle", headerScopeStyle);
    set ("headerScopeVolumeColour", headerScopeVolumeColour);
    set ("headerScopeLock", headerScopeLock);
    set ("headerScopeLockNote", headerScopeLockNote);
    set ("headerScopeCycles", headerScopeCycles);
    set ("rightClickPointsMode", rightClickPointsMode);
    set ("showPitchPoints", showPitchPoints);
    set ("showStatusHints", showStatusHints);
    set ("noteStrikeAnim", noteStrikeAnim);
    set ("pillCalloutDismissed", pillCalloutDismissed);
    set ("stampPanelCollapsed", stampPanelCollapsed);
    set ("prefsTab2", prefsTab2);
    set ("uiScale", uiScale);
    set ("uiScaleChosen", uiScaleChosen);
    set ("uiScalePlugin", uiScalePlugin);
    set ("showSynthQuickStart", showSynthQuickStart);
    set ("showModeOnboarding", showModeOnboarding);
    set ("realisticPianoKeys", realisticPianoKeys);
    set ("noteShading", noteShading);
    set ("bentNoteShading", bentNoteShading);
    setFloat ("noteShadingDepth", noteShadingDepth);
    set ("barGroupShading", barGroupShading);
    set ("clapNoteExpressions", clapNoteExpressions);
    set ("playheadImageFile", playheadImageFile);
    setFloat ("playheadImageSize", playheadImageSize);
    setFloat ("playheadImageAnchorX", playheadImageAnchorX);
    setFloat ("playheadImageAnchorY", playheadImageAnchorY);
    set ("playheadImageTint", playheadImageTint);
    set ("scanOverlayOnTop", scanOverlayOnTop);
    set ("scanGhostNotes", scanGhostNotes);
    set ("autosaveEnabled", autosaveEnabled);
    set ("autosaveIntervalMin", autosaveIntervalMin);
    set ("autosaveKeep", autosaveKeep);
    set ("autosaveNextToSketch", autosaveNextToSketch);
    set ("scanPanelSections2", scanPanelSections2);
    set ("scanPanelTab", scanPanelTab);
    set ("jiRootSource", jiRootSource);
    set ("viewBeforeBarOne", viewBeforeBarOne);
    set ("timeSnapping", timeSnapping);
    set ("scanAnchorSnap", scanAnchorSnap);
    set ("pitchSnapping", pitchSnapping);
    setFloat ("scaleWashBrightness", scaleWashBrightness);
    set ("pitchBendRange", pitchBendRange);
    set ("recordOffsetMs", recordOffsetMs);
    set ("followOffset", followOffset);
    setFloat ("trackpadScrollSpeed", trackpadScrollSpeed);
    setFloat ("mouseWheelSpeed", mouseWheelSpeed);
    setFloat ("middleDragZoomSpeed", middleDragZoomSpeed);
    set ("autoExpandTimeline", autoExpandTimeline);
    set ("hideGhostsDuringPlayback", hideGhostsDuringPlayback);
    set ("showStopLine2", showStopLine2);
    set ("showStartLine", showStartLine);
    set ("showChordReadout", showChordReadout);
    set ("deleteAnimation", deleteAnimation);
    set ("showLfoGenesis", showLfoGenesis);
    set ("autoGridDensity", autoGridDensity);
    setFloat ("gridDetail", gridDetail);
    setFloat ("gridBeatPct", gridBeatPct);
    setFloat ("gridRowPct", gridRowPct);
    for (size_t level = 0; level < gridSubPct.size(); ++level)
    {
        o->setProperty ("gridSubPct" + juce::String ((int)level), (double)gridSubPct[level]);
        o->setProperty ("gridAppear" + juce::String ((int)level), (double)gridAppear[level]);
    }
    set ("automationPanelOpen", automationPanelOpen);
    set ("gamepadEnabled", gamepadEnabled);
    set ("freeTransformShortcut", freeTransformShortcut);
    set ("holdEraseHover", holdEraseHover);
    set ("stampAuditionKey", stampAuditionKey);
    set ("warpHintDismissed", warpHintDismissed);
    set ("viewTipArmed", viewTipArmed);
    set ("viewTipDismissed", viewTipDismissed);
    set ("bitwigTipShown", bitwigTipShown);
    set ("freeTransformSnapX2", freeTransformSnapX2);
    set ("freeTransformSnapY2", freeTransformSnapY2);
    set ("shiftScaleHintDismissed2", shiftScaleHintDismissed2);
    set ("quickDetuneVoices", quickDetuneVoices);
    set ("navBarVisible", navBarVisible);
    set ("quickDetuneSpread", quickDetuneSpread);
    set ("mpeHighSampleRecording", mpeHighSampleRecording);
    set ("recordSimplifyMode", recordSimplifyMode);
    setFloat ("recordSimplifyStrength", recordSimplifyStrength);
    setFloat ("recordSimplifyStrengthExpr", recordSimplifyStrengthExpr);
    set ("recordCaptureLFOs", recordCaptureLFOs);
    set ("midiInputsChosen", midiInputsChosen);
    set ("preserveFineTuning", preserveFineTuning);
    set ("voicePolishPass", voicePolishPass);
    // Not a field but a marker: it tells applyParsed that the record defaults have already been
    // applied to this file.
    set ("recordDefaultsV2", true);
    set ("mixerPanelOpen", mixerPanelOpen);
    set ("playlistOpen", playlistOpen);
    set ("playlistHeight", playlistHeight);
    set ("synthOpensDetached", synthOpensDetached);
    // Writes an empty object if synthViews holds anything else, so the file always has an object
    // under this key.
    set ("synthViews", synthViews.getDynamicObject() != nullptr ? synthViews : juce::var (new juce::DynamicObject()));
    set ("recentSketches", textList (recentSketches));
    set ("mixerPanelX", mixerPanelX);
    set ("mixerPanelY", mixerPanelY);
    set ("keyAnalysisBars", keyAnalysisBars);
    setFloat ("cameraFollowSmoothing", cameraFollowSmoothing);
    set ("cameraRightClickFollow", cameraRightClickFollow);
    setFloat ("brushSimplify", brushSimplify);
    set ("recordCountIn", recordCountIn);
    set ("auditionWhilePlaying", auditionWhilePlaying);
    set ("previewOnDraw", previewOnDraw);
    set ("previewOnMove", previewOnMove);
    set ("previewOnPoints", previewOnPoints);
    set ("previewOnArrows", previewOnArrows);
    set ("previewOnPianoKeys", previewOnPianoKeys);
    set ("previewNoteVelocity", previewNoteVelocity);
    set ("previewMoveReplay", previewMoveReplay);
    set ("previewsToMidiOut", previewsToMidiOut);
    set ("lfoMatchSpeed", lfoMatchSpeed);
    set ("adjustTimingLast", adjustTimingLast);
    set ("rulerSound", rulerSound);
    set ("brushSnapStart2", brushSnapStart2);
    // Widened to int64 so that colours with the top bit set are written as positive numbers:
    // 0xffffffff is stored as 4294967295 and not as -1.
    set ("brushColour", (juce::int64)brushColour);
    {
        juce::Array<juce::var> colours;
        for (auto c : brushRecentColours)
            colours.add ((juce::int64)c);
        set ("brushRecentColours", colours);
    }
    set ("pianoKeyUserWidth", pianoKeyUserWidth);
    set ("synthSpaceLock", synthSpaceLock);
    setFloat ("gridOpacity", gridOpacity);
    set ("themeGridOpacity", mapToObject (themeGridOpacity));
    set ("themeGridTone", mapToObject (themeGridTone));
    set ("exportMidiFormat", exportMidiFormat);
    set ("exportBendRange", exportBendRange);
    set ("exportIncludePressure", exportIncludePressure);
    set ("exportIncludeSlide", exportIncludeSlide);
    set ("exportIncludePan", exportIncludePan);
    set ("exportOneTrackPerChannel", exportOneTrackPerChannel);
    set ("exportMidiRange", exportMidiRange);
    {
        juce::DynamicObject::Ptr tiers = new juce::DynamicObject();
        // Written as integers, whereas mapToObject above writes its float values as doubles.
        for (const auto& [name, value] : synthTierOverrides)
            tiers->setProperty (name, value);
        set ("synthTierOverrides", juce::var (tiers.get()));
    }
    set ("pluginHostingMode", pluginHostingMode);
    set ("quickBarCollapsed", quickBarCollapsed);
    set ("keyboardLayout", keyboardLayout);
    set ("useSoftwareRenderer", useSoftwareRenderer);
    set ("settingsSchemaVersion", settingsSchemaVersion);
    set ("detachedSynthOnTop", detachedSynthOnTop);
    set ("usageTelemetryEnabled", usageTelemetryEnabled);
    setIfNotEmpty ("lastBrowseDirectory", lastBrowseDirectory);
    setIfNotEmpty ("lastSketchDirectory", lastSketchDirectory);

    // A void value means there is nothing to store, so the key is left out and the next load does
    // not touch the catalogue's shortcuts.
    if (const auto shortcuts = catalog.makeShortcutsValue(); !shortcuts.isVoid())
        set ("shortcuts", shortcuts);
    if (const auto modifiers = catalog.makeModifiersValue(); !modifiers.isVoid())
        set ("modifiers", modifiers);

    return juce::var (o.get());
}

bool AppSettings::save()
{
    // Writes the JSON on a single line with up to 15 decimal places, enough for a float such as
    // 0.1f to come back as the same float. The result of the atomic write is returned, so a caller
    // can tell when saving failed.
    const auto text = juce::JSON::toString (buildJson(), true, 15);
    return safefiles::writeTextAtomically (getSettingsFile(), text);
}

//==================================================================================================
void AppSettings::setScanPanelTab (int tab)
{
    // Uses the same 0..4 range as applyParsed; if the number of tabs changes, both places must
    // follow.
    scanPanelTab = juce::jlimit (0, 4, tab);
    save();
}

void AppSettings::setScanOverlayOnTop (bool onTop)
{
    scanOverlayOnTop = onTop;
    save();
}

void AppSettings::setScanGhostNotes (bool ghosts)
{
    scanGhostNotes = ghosts;
    save();
}

void AppSettings::setScanAnchorSnap (bool snap)
{
    scanAnchorSnap = snap;
    save();
}

void AppSettings::setAssignWidthSource (int value)
{
    assignWidthSource = juce::jlimit (0, 3, value);
    save();
}

void AppSettings::setStampAuditionKey (const juce::String& key)
{
    stampAuditionKey = key;
    save();
}

void AppSettings::addRecentSketch (const juce::String& path)
{
    if (path.isEmpty())
        return;

    // An earlier entry for the path is removed first, so opening a sketch again moves it to the
    // front and does not list it twice. With A, B, C stored, adding C gives C, A, B. The
    // comparison is case-sensitive, so paths that differ in case remain separate entries.
    recentSketches.removeString (path, false);
    recentSketches.insert (0, path);
    // A loop and not a single removal, because the list read from the file may be longer than the
    // limit by more than one.
    while (recentSketches.size() > maxRecentSketches)
        recentSketches.remove (recentSketches.size() - 1);
    save();
}

bool AppSettings::isPluginWindowDetached (const juce::String& pluginKey)
{
    // Asks without creating, so a mere query does not leave an empty entry in synthViews.
    const auto state = getPluginWindowState (*this, pluginKey, false);
    auto* object = state.getDynamicObject();
    // A plug-in without a stored choice follows the general setting for opening synths detached.
    if (object == nullptr || !object->hasProperty ("docked"))
        return synthOpensDetached;
    // The stored key has the opposite meaning, so docked true gives false here. varToBool also
    // accepts text, in case the file was edited by hand.
    return !varToBool (object->getProperty ("docked"));
}

// With saveNow false the value changes in memory alone and reaches the file with the next save,
// whichever setter causes it. That suits a run of quick changes, where just the last one needs
// writing. The other setters with this parameter work the same way.
void AppSettings::setNoteShadingDepth (float value, bool saveNow)
{
    noteShadingDepth = juce::jlimit (0.0f, 2.0f, value);
    if (saveNow)
        save();
}

void AppSettings::setCameraFollowSmoothing (float value, bool saveNow)
{
    cameraFollowSmoothing = juce::jlimit (0.0f, 1.0f, value);
    if (saveNow)
        save();
}

void AppSettings::setBrushSimplify (float value, bool saveNow)
{
    // The lower limit is 0.05 and not 0, as in applyParsed, so a request for 0 stores 0.05.
    brushSimplify = juce::jlimit (0.05f, 1.0f, value);
    if (saveNow)
        save();
}

void AppSettings::setRecordSimplifyStrength (float value, bool saveNow)
{
    recordSimplifyStrength = juce::jlimit (0.0f, 1.0f, value);
    if (saveNow)
        save();
}

void AppSettings::setRecordSimplifyStrengthExpr (float value, bool saveNow)
{
    recordSimplifyStrengthExpr = juce::jlimit (0.0f, 1.0f, value);
    if (saveNow)
        save();
}

void AppSettings::setRollPanelFlag (int index, bool value)
{
    // An index outside the array is ignored, and nothing is saved for it.
    if (index < 0 || index >= (int)rollPanelFlags.size())
        return;
    rollPanelFlags[(size_t)index] = value;
    save();
}

void AppSettings::setCameraPanelValue (float value, bool saveNow)
{
    cameraPanelValue = juce::jlimit (0.0f, 1.0f, value);
    if (saveNow)
        save();
}

void AppSettings::setRollChooserFolder (const juce::String& folder)
{
    rollChooserFolder = folder;
    save();
}

//==================================================================================================
juce::var getPluginWindowState (AppSettings& settings, const juce::String& pluginKey, bool create)
{
    // Spaces at the ends and letter case do not matter, so " Synth " and "synth" share one entry.
    // An empty key is refused because a juce::Identifier must not be empty.
    const auto key = pluginKey.trim().toLowerCase();
    if (key.isEmpty())
        return {};

    auto* views = settings.synthViews.getDynamicObject();
    if (views == nullptr)
        return {};

    const juce::Identifier id (key);
    if (views->hasProperty (id))
    {
        // The returned var refers to the stored object itself. What a caller sets on it is
        // therefore part of synthViews at once, but reaches the file only when save is called.
        const auto existing = views->getProperty (id);
        if (existing.getDynamicObject() != nullptr)
            return existing;
    }

    // An entry that exists but is not an object is treated as missing: a query gets void, and a
    // call with create replaces the entry by a new object.
    if (!create)
        return {};

    juce::var state (new juce::DynamicObject());
    // The entry and the returned var share one object, so the caller can fill it in after this
    // call.
    views->setProperty (id, state);
    return state;
}
