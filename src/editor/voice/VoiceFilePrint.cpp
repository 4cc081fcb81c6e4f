#include "editor/voice/VoiceTakes.h"

#include "editor/voice/VoicePresetFile.h"

#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone
{
namespace
{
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
    profileKeeper = std::make_unique<VoiceProfileKeeper> (currentProfile, processor.getInputRecorder(), engine, docs);
    profileKeeper->loadCurrentVoiceProfile();
}

bool VoiceTakes::loadVoicePreset (const juce::File& file, bool quiet)
{
    VoicePresetTargets targets{processor.getVoiceEngine(), &processor.getInputRecorder(), {}};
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
    };
    return loadVoicePresetFile (targets, file, quiet, [this] (const juce::String& text) { roll.showStatusMessage (text, 3000); });
}

void VoiceTakes::loadVoiceRouteCcs()
{
    const auto& routes = processor.getVoiceRoutes();
    routeSlots.clear();
    for (const auto& item : juce::StringArray::fromTokens (routes.slots, ",", ""))
    {
        const auto text = item.trim();
        if (text.isEmpty() || !text.containsOnly ("0123456789"))
            continue;
        const int r = text.getIntValue();
        // Routes 0..10, each shown once.
        if (r >= 0 && r < 11 && std::find (routeSlots.begin(), routeSlots.end(), r) == routeSlots.end())
            routeSlots.push_back (r);
    }
    routeSpacingMs.fill (0);
    const auto spacing = juce::StringArray::fromTokens (routes.spacing, ",", "");
    for (int r = 0; r < 11 && r < spacing.size(); ++r)
    {
        const int ms = spacing[r].trim().getIntValue();
        routeSpacingMs[(size_t)r] = ms <= 0 ? 0 : std::clamp (ms, 2, 60);
    }
}

VoiceRouteReader VoiceTakes::makeVoiceRouteReader (int route) const
{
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
    const auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    if (hooks.showToast)
        hooks.showToast ("Printing " + name, "Analyzing in the background - notes land at the playhead when done.");
    std::weak_ptr<bool> guard = alive;
    recorder->startTakeImport (128, [this, guard, path, name] (std::shared_ptr<std::vector<PitchTracker::Frame>> frames) {
        // The editor may have closed while the file was analysed.
        if (guard.expired())
            return;
        if (frames == nullptr)
        {
            if (hooks.showToast)
                hooks.showToast ("Recorder is busy", "A file is still loading - try again.");
            return;
        }
        const double rate = recorder->loadedFileRate();
        if (frames->empty() || !(rate > 0.0))
        {
            if (hooks.showToast)
                hooks.showToast ("Print produced nothing", "Check gates/clarity against the file");
            return;
        }
        const double bpm = tempo();
        const double start = hooks.playheadBeat ? hooks.playheadBeat() : 0.0;
        std::vector<VoiceFrameIn> in;
        in.reserve (frames->size());
        for (const auto& f : *frames)
            in.push_back (toVoiceFrameIn (f, (double)f.samplePosition * bpm / 60.0 / rate + start));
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
