/*
 * Turns a voice setup into an XML document and applies such a document back. Saving gathers values
 * from the engine and from the optional recorder and panel into one tree. Loading checks the root
 * tag, then applies engine, recorder, switches, curves and layout in that order, straight into the
 * live objects. The switch and pad name tables serve both directions, and a name's position picks
 * its array slot. Many engine and recorder values are atomics set one by one, so another thread
 * can see a preset half applied.
 */
#include "editor/voice/VoicePresetFile.h"

#include "settings/SafeFiles.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include <algorithm>

namespace quillotone
{
// Builds the path only and creates nothing, so writing a preset fails while the folder does not
// exist.
juce::File getVoicePresetsFolder (const juce::File& documentsFolder)
{
    return documentsFolder.getChildFile ("Quillotone").getChildFile ("Voice Presets");
}

namespace
{
    // Must equal the length of the engine's per-route arrays, as both routeList overloads take
    // exactly this size, and of the panel's routeSpacingMs, which is indexed up to this bound.
    constexpr int routes = 11;

    // Puts a comma after the last value too, so 5 and 7 would end as "5,7,". Each atomic is loaded
    // separately, so the text is no single snapshot if the engine changes meanwhile.
    juce::String routeList (const std::array<std::atomic<std::int32_t>, routes>& values)
    {
        juce::String text;
        for (const auto& v : values)
            text << (int)v.load() << ",";
        return text;
    }

    // Flags become 1 and 0, so readRouteList can read them as integers like the other lists.
    juce::String routeList (const std::array<std::atomic<bool>, routes>& values)
    {
        juce::String text;
        for (const auto& v : values)
            text << (v.load() ? 1 : 0) << ",";
        return text;
    }

    // Unlike routeList, commas stand only between items: 4 and 2 give "4,2", and an empty
    // container gives an empty string, which loads as no rows.
    template <typename Container> juce::String joined (const Container& values)
    {
        juce::StringArray items;
        for (const auto v : values)
            items.add (juce::String ((int)v));
        return items.joinIntoString (",");
    }

    // Applies a route list's tokens: an empty or missing token leaves that route alone.
    template <typename Store> void readRouteList (const juce::XmlElement& e, const char* key, Store&& store)
    {
        if (!e.hasAttribute (key))
            return;
        const auto tokens = juce::StringArray::fromTokens (e.getStringAttribute (key), ",", "");
        // The bound drops surplus tokens, among them the empty one after routeList's closing
        // comma. With "5,,7" route 0 gets 5, route 1 keeps its value, route 2 gets 7, and the
        // later routes stay as they are.
        for (int i = 0; i < std::min (tokens.size(), routes); ++i)
            if (tokens[i].trim().isNotEmpty())
                store (i, tokens[i].trim().getIntValue());
    }

    // The current values serve as fallbacks, so a partial section changes only what it names. The
    // limits apply either way: a stripExtra of 900 becomes 400, a card size of 0.1 becomes 0.35.
    void readLayoutSection (VoicePresetPanelValues& p, const juce::XmlElement& e)
    {
        p.cardAudio = juce::jlimit (0.35f, 6.0f, (float)safefiles::doubleAttribute (e, "cardAudio", p.cardAudio));
        p.cardVowel = juce::jlimit (0.35f, 6.0f, (float)safefiles::doubleAttribute (e, "cardVowel", p.cardVowel));
        p.cardPitch = juce::jlimit (0.35f, 6.0f, (float)safefiles::doubleAttribute (e, "cardPitch", p.cardPitch));
        p.stripExtra = juce::jlimit (0, 400, e.getIntAttribute ("stripExtra", p.stripExtra));
        p.stripPinned = e.getBoolAttribute ("stripPinned", p.stripPinned);
    }

    // Runs after the engine and recorder sections, so the setSwitch callback finds those settings
    // in place, but before the curves and the layout are read.
    void readUiSection (const VoicePresetTargets& t, const juce::XmlElement& e, bool quiet)
    {
        if (auto* p = t.panel)
        {
            p->style = e.getIntAttribute ("style", p->style);
            p->scale = e.getIntAttribute ("scale", p->scale);
            p->curvePreset = e.getIntAttribute ("curvePreset", p->curvePreset);
            p->scaleSel = e.getIntAttribute ("scaleSel", p->scaleSel);
        }
        for (const char* key : voicePresetUiSwitches())
        {
            // At start the monitor stays as the singer left it.
            if (!e.hasAttribute (key) || (quiet && juce::String (key) == "previewMonitor"))
                continue;
            const bool on = e.getBoolAttribute (key);
            if (t.panel != nullptr)
                t.panel->uiSwitch (key) = on;
            if (t.setSwitch)
                t.setSwitch (key, on);
        }
    }

    // The engine reads its own attributes first; the keys that need a limit, a list or another
    // owner are then applied on top, so for those the values set here are the ones that last.
    void readEngineSection (const VoicePresetTargets& t, const juce::XmlElement& e)
    {
        auto& engine = t.engine;
        engine.readEngineSettings (e);
        // Without the attribute check a preset lacking trigWait would read as 0 and be raised to
        // 1, instead of leaving the wait alone.
        if (e.hasAttribute ("trigWait"))
            engine.trigWait.exchange (juce::jlimit (1, 3, e.getIntAttribute ("trigWait")));
        readRouteList (e, "routeReleaseMs", [&] (int i, int v) { engine.routeReleaseMs[(size_t)i].exchange (v); });
        readRouteList (e, "routeInvert", [&] (int i, int v) { engine.routeInvert[(size_t)i].exchange (v != 0); });
        readRouteList (e, "routeCcScope", [&] (int i, int v) { engine.routeCcScope[(size_t)i].exchange (v); });
        // The older single scope for every route.
        if (const int scope = e.getIntAttribute ("ccScope", 0); scope > 0)
            for (auto& s : engine.routeCcScope)
                if (s.load() == 0)
                    s.exchange (scope + 1);
        if (auto* r = t.recorder)
        {
            if (e.hasAttribute ("levelWindowMs"))
                r->setVoiceAnalysisWindowMs (juce::jlimit (3.0f, 21.0f, (float)safefiles::doubleAttribute (e, "levelWindowMs")));
            if (e.hasAttribute ("templateLock"))
            {
                const auto lock = (float)safefiles::doubleAttribute (e, "templateLock");
                // The recorder and its tracker hold separate copies of this weight. Set both
                // together: writeVoicePreset saves the recorder's copy alone.
                r->templateWeight.exchange (lock);
                r->getTracker().templateWeight.exchange (lock);
            }
        }
        if (auto* panel = t.panel)
        {
            if (e.hasAttribute ("exprSpacingMs"))
                panel->exprSpacingMs = juce::jlimit (2, 60, e.getIntAttribute ("exprSpacingMs"));
            if (e.hasAttribute ("routeSpacingMs"))
            {
                const auto tokens = juce::StringArray::fromTokens (e.getStringAttribute ("routeSpacingMs"), ",", "");
                for (int i = 0; i < std::min (tokens.size(), routes); ++i)
                {
                    const int v = tokens[i].trim().getIntValue();
                    // Here an empty token counts, unlike in readRouteList: it reads as 0, the
                    // common spacing. Other results lie in 2 to 60, so "0,1,75" gives 0, 2 and 60.
                    panel->routeSpacingMs[(size_t)i] = v <= 0 ? 0 : (v == 1 ? 2 : std::min (v, 60));
                }
            }
            // The rows are the preset's alone: none when it names none.
            panel->routeSlots.clear();
            // The order of the text becomes the order of the rows. "4, 2,4,11,x" leaves 4 and 2:
            // the second 4 is a repeat, 11 is past the last route, and x fails the character test,
            // without which getIntValue would make it route 0.
            for (const auto& token : juce::StringArray::fromTokens (e.getStringAttribute ("routeSlots"), ",", ""))
            {
                const auto item = token.trim();
                const int v = item.getIntValue();
                if (item.isNotEmpty() && item.containsOnly ("-0123456789") && v >= 0 && v < routes
                    && std::find (panel->routeSlots.begin(), panel->routeSlots.end(), v) == panel->routeSlots.end())
                    panel->routeSlots.push_back (v);
            }
        }
    }
} // namespace

// Positions here are the indexes of VoicePresetPanelValues::switches, so a new name means a larger
// size in both places. A list shorter than its declared size would still compile and end in null
// pointers.
const std::array<const char*, 13>& voicePresetUiSwitches()
{
    static const std::array<const char*, 13> keys = {"flatNotes", "anchorQuiet", "recNotes",       "voiceTrace", "recExpr",
                                                     "recTrigs",  "monNotes",    "monExpr",        "monTrigs",   "gateSame",
                                                     "scan",      "previewMonitor", "previewPlayback"};
    return keys;
}

// Index n names the element of curves[n] when saving and loading, so reordering the names would
// put the curves of existing files on other pads.
const std::array<const char*, curvePadCount>& voicePresetPadNames()
{
    static const std::array<const char*, curvePadCount> names = {"PadDyn",   "PadLoud",  "PadMouth", "PadNoise",
                                                                 "PadTongue", "PadJaw",  "PadPitch", "PadGrowl",
                                                                 "PadReso",  "PadBend",  "PadClip",  "PadPunch"};
    return names;
}

// Compares text, not pointers, so a key may come from anywhere. The reference points into this
// object and lasts no longer than it does.
bool& VoicePresetPanelValues::uiSwitch (const char* key)
{
    const auto& keys = voicePresetUiSwitches();
    for (size_t i = 0; i < keys.size(); ++i)
        if (juce::String (keys[i]) == key)
            return switches[i];
    // An unknown key stops a debug build. In a release build the caller gets one shared dummy, so
    // a write changes no real switch.
    jassertfalse;
    static bool unknown = false;
    return unknown;
}

// Gives a fresh panel a curve on each pad. Loading does not return to these: a pad missing from a
// preset keeps the panel's present curve.
std::array<CurvePoints, curvePadCount> VoicePresetPanelValues::defaultCurves()
{
    std::array<CurvePoints, curvePadCount> curves;
    curves.fill (defaultCurvePoints());
    return curves;
}

void readCurvePad (const juce::XmlElement& root, const juce::String& name, CurvePoints& curve)
{
    const auto* pad = root.getChildByName (name);
    if (pad == nullptr)
        return;
    // Points are gathered apart from the target, so the curve is replaced as a whole or not at
    // all; an element with a single point leaves it untouched.
    CurvePoints read;
    for (const auto* pt : pad->getChildIterator())
        read.push_back ({(float)safefiles::doubleAttribute (*pt, "x"), (float)safefiles::doubleAttribute (*pt, "y"),
                         (float)safefiles::doubleAttribute (*pt, "bend")});
    if (read.size() >= 2)
        curve = std::move (read);
}

// Adds an element on each call without looking for an existing one. Call it once per pad:
// readCurvePad takes the first match, so a second element would not be read back.
void writeCurvePad (juce::XmlElement& root, const juce::String& name, const CurvePoints& curve)
{
    auto* pad = root.createNewChildElement (name);
    for (const auto& p : curve)
    {
        auto* pt = pad->createNewChildElement ("Pt");
        pt->setAttribute ("x", (double)p.x);
        pt->setAttribute ("y", (double)p.y);
        pt->setAttribute ("bend", (double)p.bend);
    }
}

// Decides which engine attributes reach the file. A name with neither a branch in writeVoicePreset
// nor an attribute from the engine is written as an empty string, and an engine attribute missing
// from this list is dropped.
const std::array<const char*, 82>& voicePresetEngineKeys()
{
    static const std::array<const char*, 82> keys = {
        "sensitivity",    "octaveShift",     "semitoneShift",    "gateOn",           "gateOff",
        "pressureEnabled", "autoTuneAmount", "retuneMs",         "flexAmount",       "humanizeAmt",
        "tuneScaleMask",  "styleMaxSlew",    "styleSolidClarity", "breathGuard",     "velLookaheadMs",
        "loudSmooth",     "mouthSmooth",     "tuneGate",         "slideFromBrightness", "noiseRouteOn",
        "noiseSmooth",    "noiseInvert",     "noiseMode",        "noteEntryMode",    "attackHoldMs",
        "noiseCC",        "pitchSmoothWin",  "stacPreviewBend",  "retrigGuardMs",    "triggersActive",
        "routeReleaseMs", "routeInvert",     "routeCcScope",     "offOnGateOffOnly", "loudTarget",
        "mouthTarget",    "noiseStartsNotes", "jawRouteOn",      "jawSmooth",        "jawTarget",
        "tongueRouteOn",  "tongueSmooth",    "tongueTarget",     "splitInterval",    "bendPolicy",
        "renoteCents",    "noteSnapKey",     "renoteStepBeats",  "velSource",        "renoteLegato",
        "trigWait",       "releaseMs",       "cc14bit",          "pitchRouteOn",     "pitchSmooth",
        "pitchTarget",    "growlRouteOn",    "growlSmooth",      "growlTarget",      "vowelTune",
        "formantScale",   "loudPeakMix",     "levelWindowMs",    "exprSpacingMs",    "routeSpacingMs",
        "mapShowOut",     "mapShowMeas",     "mapShowTmpl",      "templateLock",     "routeSlots",
        "resoRouteOn",    "resoSmooth",      "resoTarget",       "bendRouteOn",      "bendSmooth",
        "bendTarget",     "clipRouteOn",     "clipSmooth",       "clipTarget",       "punchRouteOn",
        "punchSmooth",    "punchTarget"};
    return keys;
}

// The sections are the same without a recorder or a panel: default panel values are written,
// levelWindowMs is 21, templateLock is 0.8, and the "Recorder" element stays empty.
std::unique_ptr<juce::XmlElement> writeVoicePreset (const VoicePresetTargets& t)
{
    auto root = std::make_unique<juce::XmlElement> ("QOVoicePreset");
    root->setAttribute ("version", 1);
    const VoicePresetPanelValues defaults;
    const auto& panel = t.panel != nullptr ? *t.panel : defaults;

    auto* layout = root->createNewChildElement ("Layout");
    layout->setAttribute ("cardAudio", (double)panel.cardAudio);
    layout->setAttribute ("cardVowel", (double)panel.cardVowel);
    layout->setAttribute ("cardPitch", (double)panel.cardPitch);
    layout->setAttribute ("stripExtra", panel.stripExtra);
    layout->setAttribute ("stripPinned", panel.stripPinned ? 1 : 0);

    // The engine's own keys as it writes them, then every attribute in the file's order.
    juce::XmlElement settings ("Engine");
    // This element is scratch space. The loop copies from it by name, so the order in the file
    // does not depend on the engine, while the text of the numbers stays as the engine wrote it.
    t.engine.writeEngineSettings (settings);
    auto* engine = root->createNewChildElement ("Engine");
    for (const char* key : voicePresetEngineKeys())
    {
        const juce::String k (key);
        if (k == "routeReleaseMs")
            engine->setAttribute (k, routeList (t.engine.routeReleaseMs));
        else if (k == "routeInvert")
            engine->setAttribute (k, routeList (t.engine.routeInvert));
        else if (k == "routeCcScope")
            engine->setAttribute (k, routeList (t.engine.routeCcScope));
        else if (k == "levelWindowMs")
            engine->setAttribute (k, t.recorder != nullptr ? (double)t.recorder->levelWindowMs.load() : 21.0);
        else if (k == "templateLock")
            engine->setAttribute (k, t.recorder != nullptr ? (double)t.recorder->templateWeight.load() : 0.8);
        else if (k == "exprSpacingMs")
            engine->setAttribute (k, panel.exprSpacingMs);
        else if (k == "routeSpacingMs")
            engine->setAttribute (k, joined (panel.routeSpacingMs));
        else if (k == "routeSlots")
            engine->setAttribute (k, joined (panel.routeSlots));
        else
            engine->setAttribute (k, settings.getStringAttribute (k));
    }

    auto* rec = root->createNewChildElement ("Recorder");
    if (const auto* r = t.recorder)
    {
        rec->setAttribute ("hpfHz", (double)r->highPassHz.load());
        rec->setAttribute ("lpfHz", (double)r->lowPassHz.load());
        rec->setAttribute ("curveEnabled", r->dynamicsOn.load() ? 1 : 0);
        // Loading does not read this back; a "Recorder" element switches auto gain off whatever is
        // stored here.
        rec->setAttribute ("autoGain", r->autoGainOn.load() ? 1 : 0);
    }

    auto* ui = root->createNewChildElement ("UI");
    ui->setAttribute ("style", panel.style);
    ui->setAttribute ("scale", panel.scale);
    ui->setAttribute ("curvePreset", panel.curvePreset);
    const auto& switches = voicePresetUiSwitches();
    for (size_t i = 0; i < switches.size(); ++i)
    {
        // scaleSel is an integer choice outside the switch table, so its place before the last
        // switch has to be made by hand.
        if (juce::String (switches[i]) == "previewPlayback")
            ui->setAttribute ("scaleSel", panel.scaleSel);
        ui->setAttribute (switches[i], panel.switches[i] ? 1 : 0);
    }

    for (int pad = 0; pad < curvePadCount; ++pad)
        writeCurvePad (*root, voicePresetPadNames()[(size_t)pad], panel.curves[(size_t)pad]);
    return root;
}

bool writeVoicePresetFile (const VoicePresetTargets& targets, const juce::File& file)
{
    // withFileExtension replaces the last extension: "Soft.v2" is saved as "Soft.qvp". "Soft.QVP"
    // stays as it is, because the test ignores case.
    const auto target = file.hasFileExtension ("qvp") ? file : file.withFileExtension ("qvp");
    // JUCE writes a temporary file and then puts it over the target, so a failed write returns
    // false and leaves an existing preset in place.
    return writeVoicePreset (targets)->writeTo (target);
}

// The file is checked before the first change, so false means that nothing was touched. After that
// each section is optional, and a root without children still returns true.
bool loadVoicePresetFile (const VoicePresetTargets& t, const juce::File& file, bool quiet,
                          const std::function<void (const juce::String&)>& showMessage)
{
    std::unique_ptr<juce::XmlElement> xml;
    // A preset is a small file from outside: anything large, not XML or nested without end is
    // refused.
    juce::String text;
    if (file.existsAsFile() && safefiles::readTextFile (file, 4 * 1024 * 1024, text))
        xml = safefiles::parseXml (text);
    if (xml == nullptr || !xml->hasTagName ("QOVoicePreset"))
    {
        if (!quiet && showMessage)
            showMessage ("Could not read preset");
        return false;
    }
    if (auto* engine = xml->getChildByName ("Engine"))
        readEngineSection (t, *engine);
    // An empty "Recorder" element still switches auto gain off; the filters and the dynamics
    // switch change only when their attributes are present.
    if (auto* rec = xml->getChildByName ("Recorder"); rec != nullptr && t.recorder != nullptr)
    {
        // The input gain belongs to the singer, not the preset: a preset never turns auto gain on.
        t.recorder->autoGainOn.exchange (false);
        if (rec->hasAttribute ("hpfHz"))
            t.recorder->highPassHz.exchange ((float)safefiles::doubleAttribute (*rec, "hpfHz"));
        if (rec->hasAttribute ("lpfHz"))
            t.recorder->lowPassHz.exchange ((float)safefiles::doubleAttribute (*rec, "lpfHz"));
        if (rec->hasAttribute ("curveEnabled"))
            t.recorder->dynamicsOn.exchange (rec->getIntAttribute ("curveEnabled") != 0);
    }
    if (auto* ui = xml->getChildByName ("UI"))
        readUiSection (t, *ui, quiet);
    if (auto* panel = t.panel)
    {
        // The pads are children of the root, so they load even when the "UI" or "Layout" section
        // is absent.
        for (int pad = 0; pad < curvePadCount; ++pad)
            readCurvePad (*xml, voicePresetPadNames()[(size_t)pad], panel->curves[(size_t)pad]);
        if (auto* layout = xml->getChildByName ("Layout"))
            readLayoutSection (*panel, *layout);
    }
    return true;
}
} // namespace quillotone
