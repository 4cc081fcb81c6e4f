/*
 * Carries voice settings between the engine, the input recorder, this class's members and the
 * places that store them: preset files and the processor's route texts. Opening an editor either
 * loads the default preset or reads the engine's running routes, then loads the voice profile. A
 * preset load fills a local copy of the panel values first, and the members, curves and route
 * layout follow once the read has succeeded. Printing an audio file runs in the background and
 * ends in a callback that turns the analysed frames into notes, route lanes and, if wanted, a
 * spectral layer. Callbacks that may outlive the editor hold a weak pointer to alive and check it
 * before touching any member.
 */
#include "editor/voice/VoiceTakes.h"

#include "editor/voice/VoicePresetFile.h"

#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/SafeFiles.h"

namespace quillotone
{
namespace
{
    // The tempo is read when the returned function is called, not when it is made, so a reader
    // follows later tempo changes. It holds the processor by reference and must not be called
    // after the processor is gone.
    std::function<double()> processorTempo (QuillotoneAudioProcessor& p)
    {
        return [&p] { return p.getTempoBpm(); };
    }
} // namespace

void VoiceTakes::startUp()
{
    auto& engine = processor.getVoiceEngine();
    const auto docs = hooks.documentsFolder ? hooks.documentsFolder()
                                            : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // exchange returns the old flag, so the first editor on this engine sees false and loads the
    // default preset. A reopened editor sees true, leaves the engine's settings alone and rebuilds
    // enabledRoutes from them.
    if (!engine.editorOpened.exchange (true))
    {
        const auto preset = getVoicePresetsFolder (docs).getChildFile ("Default.qvp");
        if (preset.existsAsFile())
            loadVoicePreset (preset, true);
    }
    else
    {
        enabledRoutes.clear();
        for (int r = 0; r < voiceroutes::count; ++r)
            if (engine.routeSettings (r).on)
                enabledRoutes.push_back (r);
    }
    // The profile is loaded last on both paths, after any default preset has been applied.
    profileKeeper = std::make_unique<VoiceProfileKeeper> (currentProfile, processor.getInputRecorder(), engine, docs);
    profileKeeper->loadCurrentVoiceProfile();
}

VoicePresetPanelValues VoiceTakes::getPresetPanelValues() const
{
    // panelValues alone can be out of date: spacings, slots and switches live in their own members
    // and are copied over it here. The switch keys must stay the same as those handled in
    // loadVoicePreset, or a saved switch would not find its way back.
    auto values = panelValues;
    values.exprSpacingMs = exprSpacingMs;
    values.routeSpacingMs = routeSpacingMs;
    values.routeSlots = routeSlots;
    values.uiSwitch ("flatNotes") = options.flatNotes;
    values.uiSwitch ("scan") = options.scan;
    values.uiSwitch ("previewPlayback") = options.previewPlayback;
    values.uiSwitch ("recNotes") = options.printLiveOn;
    values.uiSwitch ("recExpr") = options.routeLanes;
    values.uiSwitch ("recTrigs") = options.triggerHits;
    values.uiSwitch ("monNotes") = options.monNotes;
    values.uiSwitch ("monExpr") = options.monExpr;
    values.uiSwitch ("monTrigs") = options.monTrigs;
    values.uiSwitch ("previewMonitor") = micInputOn;
    return values;
}

void VoiceTakes::applyCurvePad (int pad, const std::array<float, 33>& samples)
{
    // Pad 0 shapes the recorder's dynamics. The other pads go to the route that curvePadRoute
    // names, and a negative route means the samples are dropped.
    if (pad == 0)
        processor.getInputRecorder().setDynamicsCurve (samples.data(), (int)samples.size());
    else if (const int route = curvePadRoute (pad); route >= 0)
        processor.getVoiceEngine().setRouteCurve (route, samples.data(), (int)samples.size());
}

bool VoiceTakes::loadVoicePreset (const juce::File& file, bool quiet)
{
    VoicePresetTargets targets{processor.getVoiceEngine(), &processor.getInputRecorder(), {}};
    // Runs while the file is being read and writes straight into options, so these switches are
    // not part of the copy held in panel. A key that matches no branch is ignored. The
    // previewMonitor branch acts on a change only, because setVoiceInputEnabled resets the input
    // even when the state stays the same.
    targets.setSwitch = [this] (const juce::String& key, bool on) {
        if (key == "flatNotes")
            options.flatNotes = on;
        else if (key == "scan")
            options.scan = on;
        else if (key == "previewPlayback")
            options.previewPlayback = on;
        else if (key == "recNotes")
            options.printLiveOn = on;
        else if (key == "recExpr")
            options.routeLanes = on;
        else if (key == "recTrigs")
            options.triggerHits = on;
        else if (key == "monNotes")
            options.monNotes = on;
        else if (key == "monExpr")
            options.monExpr = on;
        else if (key == "monTrigs")
            options.monTrigs = on;
        else if (key == "previewMonitor" && on != micInputOn)
            setVoiceInputEnabled (on);
    };
    // The reader works on this copy, so a failed read returns with panelValues, the spacings and
    // the route slots as they were.
    auto panel = getPresetPanelValues();
    targets.panel = &panel;
    const bool read = loadVoicePresetFile (targets, file, quiet, [this, file, quiet] (const juce::String& text) {
        if (!quiet)
            roll.showStatusToast (text, safefiles::storedFileName (file.getFullPathName()));
    });
    if (!read)
        return false;
    panelValues = panel;
    exprSpacingMs = panel.exprSpacingMs;
    // The pads' curves reach the recorder and the routes even while no panel shows them.
    for (int pad = 0; pad < curvePadCount; ++pad)
        applyCurvePad (pad, sampleCurvePoints (panelValues.curves[(size_t)pad]));
    // Sets routeSlots and routeSpacingMs and also stores both in the processor, which is why the
    // route spacing is not assigned beside exprSpacingMs. It has to come before the rebuild, so
    // that the new panel is built from the loaded layout.
    setRouteLayout (panel.routeSlots, panel.routeSpacingMs);
    if (hooks.rebuildVoicePanel)
        hooks.rebuildVoicePanel();
    if (!quiet)
        roll.showStatusToast ("Preset loaded: " + file.getFileNameWithoutExtension(), "All tabs applied.");
    return true;
}

bool VoiceTakes::saveVoicePreset (const juce::File& file)
{
    VoicePresetTargets targets{processor.getVoiceEngine(), &processor.getInputRecorder(), {}};
    // No setSwitch is needed for writing: the current switch states travel inside this snapshot.
    auto panel = getPresetPanelValues();
    targets.panel = &panel;
    // A name without the preset extension gets it: "Lead" becomes "Lead.qvp", and "Lead.txt" also
    // becomes "Lead.qvp", since an existing extension is replaced.
    const auto target = file.hasFileExtension ("qvp") ? file : file.withFileExtension ("qvp");
    const bool written = writeVoicePresetFile (targets, target);
    if (!written)
    {
        // Nothing was kept: say so rather than report a save.
        roll.showStatusToast ("Could not save preset", target.getFullPathName());
        return false;
    }
    roll.showStatusToast ("Preset saved: " + target.getFileNameWithoutExtension(), "Everything in the voice panel, one file.");
    if (hooks.rebuildVoicePanel)
        hooks.rebuildVoicePanel();
    return written;
}

void VoiceTakes::chooseVoicePresetFileToSave()
{
    const auto documents = hooks.documentsFolder ? hooks.documentsFolder()
                                                 : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto folder = getVoicePresetsFolder (documents);
    (void)folder.createDirectory();
    // The chooser is a member because it must stay alive until its asynchronous dialog has
    // finished. A local one would be destroyed when this method returns.
    presetChooser = std::make_unique<juce::FileChooser> ("Save voice preset", folder.getChildFile ("MyVoice.qvp"), "*.qvp");
    std::weak_ptr<bool> stillHere = alive;
    presetChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                                [this, stillHere] (const juce::FileChooser& chooser) {
                                    // Checked before anything else, since this may be dangling by
                                    // the time the dialog closes.
                                    if (stillHere.expired())
                                        return;
                                    const auto chosen = chooser.getResult();
                                    // A cancelled dialog gives an empty File, and nothing is saved
                                    // then.
                                    if (chosen != juce::File())
                                        saveVoicePreset (chosen);
                                });
}

namespace
{
    // Route rows from a text: each token trimmed and read as an integer (0 for what is no number);
    // routes 0..10 not yet listed are appended.
    std::vector<int> parseRouteSlots (const juce::String& text)
    {
        std::vector<int> slots;
        for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
        {
            const int r = item.trim().getIntValue();
            // Out-of-range and repeated routes are dropped and the order of first mention is kept.
            // "3, 3, 12, x" gives 3 and 0: the second 3 is a repeat, 12 is above 10, and x reads
            // as 0.
            if (r >= 0 && r < 11 && std::find (slots.begin(), slots.end(), r) == slots.end())
                slots.push_back (r);
        }
        return slots;
    }
} // namespace

juce::String VoiceTakes::getVoiceRouteSlotsText() const
{
    juce::StringArray items;
    for (int r : routeSlots)
        items.add (juce::String (r));
    return items.joinIntoString (",");
}

// Stores both texts together. The position in the spacing text is the route number, while the
// slots text holds route numbers in row order.
void VoiceTakes::saveVoiceRouteLayout()
{
    auto& routes = processor.getVoiceRoutes();
    juce::StringArray spacing;
    for (int ms : routeSpacingMs)
        spacing.add (juce::String (ms));
    routes.setSlots (getVoiceRouteSlotsText());
    routes.setSpacing (spacing.joinIntoString (","));
}

// What gets stored is the parsed list written out again, not the caller's text, so repeats and
// out-of-range entries do not reach the processor.
void VoiceTakes::setVoiceRouteSlots (const juce::String& text)
{
    routeSlots = parseRouteSlots (text);
    saveVoiceRouteLayout();
}

void VoiceTakes::setRouteLayout (std::vector<int> slots, const std::array<int, 11>& spacingMs)
{
    routeSlots = std::move (slots);
    routeSpacingMs = spacingMs;
    saveVoiceRouteLayout();
}

void VoiceTakes::loadVoiceRouteLayout()
{
    const auto& routes = processor.getVoiceRoutes();
    // Empty texts leave the rows and spacings as they are; spacings are taken as written.
    if (const auto slots = routes.getSlots(); slots.isNotEmpty())
        routeSlots = parseRouteSlots (slots);
    if (const auto text = routes.getSpacing(); text.isNotEmpty())
    {
        // A short list changes just the routes it covers: "120,80" sets routes 0 and 1 and leaves
        // 2 to 10 alone. Entries past the eleventh are ignored.
        const auto spacing = juce::StringArray::fromTokens (text, ",", "");
        for (int r = 0; r < 11 && r < spacing.size(); ++r)
            routeSpacingMs[(size_t)r] = spacing[r].trim().getIntValue();
    }
    if (hooks.rebuildVoicePanel)
        hooks.rebuildVoicePanel();
}

VoiceRouteReader VoiceTakes::makeVoiceRouteReader (int route) const
{
    // The namespace must be written out: the member of the same name hides the free function.
    return quillotone::makeVoiceRouteReader (processor.getVoiceEngine(), route, processorTempo (processor));
}

VoiceRouteReader VoiceTakes::getVoiceRouteReaderForCc (int controller) const
{
    return quillotone::getVoiceRouteReaderForCc (processor.getVoiceEngine(), controller, processorTempo (processor));
}

bool VoiceTakes::writeVoiceRouteLanes (const std::vector<VoiceFrameIn>& frames)
{
    RouteLaneSettings settings;
    settings.tempoBpm = tempo();
    settings.subdivisions = options.subdivisions;
    settings.ccWindowMs = options.ccWindowMs;
    const bool written = quillotone::writeVoiceRouteLanes (frames, roll.getSequence(), processor.getVoiceEngine(), settings);
    if (written)
        roll.repaint();
    return written;
}

void VoiceTakes::printAudioFileToNotes()
{
    if (recorder->loadedFileSamples() < 1)
    {
        if (hooks.showToast)
            hooks.showToast ("No audio file loaded", "Drop an audio file on the voice panel first");
        return;
    }
    const auto path = recorder->loadedFilePath();
    // Cuts at either kind of separator, whatever the platform. A text without one passes through
    // whole.
    const auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    if (hooks.showToast)
        hooks.showToast ("Printing " + name, "Analyzing in the background - notes land at the playhead when done.");
    std::weak_ptr<bool> guard = alive;
    // Path and name are captured by value, so the result is still reported under the right file if
    // another one is loaded meanwhile.
    recorder->startTakeImport (128, [this, guard, path, name] (std::shared_ptr<std::vector<PitchTracker::Frame>> frames) {
        // The editor may have closed while the file was analysed.
        if (guard.expired())
            return;
        // Null means the import could not start, which is kept apart from an analysis that ran and
        // found no frames.
        if (frames == nullptr)
        {
            if (hooks.showToast)
                hooks.showToast ("Recorder is busy", "A file is still loading - try again.");
            return;
        }
        const double rate = recorder->loadedFileRate();
        // Written as a negation so that a NaN rate is refused too. The rate is a divisor below.
        if (frames->empty() || !(rate > 0.0))
        {
            if (hooks.showToast)
                hooks.showToast ("Print produced nothing", "Check gates/clarity against the file");
            return;
        }
        // Tempo and playhead are read when the analysis is done, so the notes land where the
        // playhead is at that moment. One tempo is used for the whole file.
        const double bpm = tempo();
        const double start = hooks.playheadBeat ? hooks.playheadBeat() : 0.0;
        processor.getVoiceEngine().setVoiceEngineTempo (processor.getTempoBpm());
        std::vector<VoiceFrameIn> in;
        in.reserve (frames->size());
        // Sample positions become beats: at 48000 Hz and 120 bpm, sample 96000 is 2 seconds or 4
        // beats in, so with the playhead at beat 8 it lands on beat 12.
        for (const auto& f : *frames)
            in.push_back (toVoiceFrameIn (f, (double)f.samplePosition * bpm / 60.0 / rate + start));
        // Notes and lanes are made from the same frames, so they line up. The count in the final
        // message covers the notes alone.
        const int count = roll.printTakeToNotes (in, printSettings (false));
        writeVoiceRouteLanes (in);
        const juce::File file (path);
        if (options.scan && !file.isDirectory() && hooks.addSpectralLayer)
            hooks.addSpectralLayer (file, bpm, start);
        if (hooks.showToast)
            hooks.showToast (juce::String (count) + " note(s) printed from " + name,
                             options.scan ? "Placed at the playhead + spectrogram scanning..."
                                          : "Placed at the playhead with the current settings");
    });
}
} // namespace quillotone
