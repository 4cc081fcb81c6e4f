/*
 * Turns an audio file into a scan layer and starts its analysis. The work is layered:
 * startScanFromRoll builds a request and reports the outcome, addLayerToRoll adds what the roll
 * needs (messages, listeners, the timer), and addSpectralLayer changes the list and starts the
 * load. A request passes its checks before the list is touched, and the load comes last, when the
 * analyser is fully set up. Results travel back as a StartResult, which tells the callers what is
 * left to do or say.
 */
#include "pianoroll/scan/AudioScanStart.h"

#include "extraction/ScanLayerList.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/drop/FileDrop.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

namespace quillotone::scan
{
    // Walks the name once, number by number. A number from 40 to 300 followed by "bpm" wins at
    // once; otherwise the first plausible bare number is kept as a weak guess and returned at the
    // end. "Track 120 loop 95 BPM" keeps 120 as the weak guess, then returns 95.
    double guessBpmFromFileName (const juce::String& fileName)
    {
        const auto name = fileName.toLowerCase();
        const int n = name.length();
        double weak = 0.0;
        bool haveWeak = false;
        for (int i = 0; i < n;)
        {
            if (!juce::CharacterFunctions::isDigit (name[i]))
            {
                ++i;
                continue;
            }
            int end = i;
            while (end < n && (juce::CharacterFunctions::isDigit (name[end]) || name[end] == '.'))
                ++end;
            const auto run = name.substring (i, end);
            const double v = safefiles::decimalOf (run);
            const bool cleanLeft = i == 0 || !juce::CharacterFunctions::isLetterOrDigit (name[i - 1]);
            int after = end;
            while (after < n && name[after] == ' ')
                ++after;
            // Spaces before the word are allowed, and a name that ends here simply yields a
            // shorter text that does not match.
            if (name.substring (after, after + 3) == "bpm" && v >= 40.0 && v <= 300.0)
                return v;
            // Only the digits before the first dot are counted, so "120.5" passes as a three-digit
            // number.
            const auto whole = run.upToFirstOccurrenceOf (".", false, false);
            const bool letterAfter = end < n && juce::CharacterFunctions::isLetter (name[end]);
            // A bare number has to look like a tempo on its own: "take95" fails on the letter
            // before it, "90s" on the letter after it and "090" on its leading zero.
            if (!haveWeak && cleanLeft && (whole.length() == 2 || whole.length() == 3) && !run.startsWithChar ('0')
                && v >= 60.0 && v <= 200.0 && !letterAfter)
            {
                weak = v;
                haveWeak = true;
            }
            // Goes on behind the whole run, so its later digits are not read as another number.
            i = end;
        }
        return haveWeak ? weak : 0.0;
    }

    StartResult addSpectralLayer (ScanLayerList& layers, const ScanLayerRequest& r,
                                  const std::function<void (SpectralAnalyzer&)>& beforeLoad)
    {
        const juce::File file (r.path);
        if (r.path.isEmpty() || file.isDirectory() || !file.existsAsFile())
            return StartResult::notAFile;
        // A request to replace with no active layer counts as an addition, so the layer limit
        // applies to it.
        const bool replacing = r.replaceActive && layers.getActiveScanLayer() != nullptr;
        if (!replacing && (int)layers.layers.size() >= ScanLayerList::kMaxLayers)
            return StartResult::layersFull;
        // The old layer goes first, so a full list of eight drops to seven and ends at eight
        // again.
        if (replacing)
            layers.removeLayer (layers.getActiveLayerId());
        auto analyser = std::make_shared<SpectralAnalyzer>();
        auto& layer = layers.appendLayer (r.name.isNotEmpty() ? r.name : file.getFileName(), analyser, r.origin, r.path, r.ownsFile);
        layers.selectLayer ((int)layer.id);
        layers.compareA = layers.compareB = -1;
        layers.compareToggle = false;
        analyser->setColourScheme (0);
        // Out-of-range choices are held to the nearest end: a detail of 9 becomes 5, a channel of
        // -1 becomes 0.
        analyser->fields.channelChoice = juce::jlimit (0, 2, r.channel);
        analyser->fields.detail = juce::jlimit (0, 5, r.detail);
        // Zero and negative tempos are all stored as -1, so the analyser sees one value for "none
        // given".
        analyser->fields.sourceBpm.store (r.audioBpm > 0.0 ? r.audioBpm : -1.0);
        analyser->sectionStart = r.sectionStart;
        analyser->sectionEnd = r.sectionEnd;
        if (beforeLoad)
            beforeLoad (*analyser);
        analyser->startSourceLoad (r.path, r.projectBpm > 0.0 ? r.projectBpm : 120.0, r.beatOffset);
        return StartResult::started;
    }

    StartResult addFileAsScanLayer (ScanLayerList& layers, const juce::File& file, double projectBpm)
    {
        ScanLayerRequest r;
        r.path = file.getFullPathName();
        r.projectBpm = projectBpm;
        // Takes the analyser's own default detail in place of the request's.
        r.detail = SpectralAnalysisFields {}.detail;
        return addSpectralLayer (layers, r);
    }

    void attachScanListeners (PianoRollEditor& roll, ScanLayerList& layers)
    {
        const juce::Component::SafePointer<PianoRollEditor> weak (&roll);
        // Runs over the whole list, so layers that already had a listener get an equivalent new
        // one. That lets addLayerToRoll call it for each added layer.
        for (const auto& layer : layers.layers)
            if (layer != nullptr && layer->analyser != nullptr)
                // Called on the analyser's threads: only a post, and the roll may be gone by then.
                layer->analyser->setSnapshotListener ([weak] {
                    juce::MessageManager::callAsync ([weak] {
                        // The safe pointer is read only here, on the message thread, where
                        // components are deleted.
                        if (auto* r = weak.getComponent())
                            r->repaint();
                    });
                });
    }

    void detachScanListeners (ScanLayerList& layers)
    {
        // A repaint posted before this can still run afterwards; its safe pointer covers a roll
        // that is gone.
        for (const auto& layer : layers.layers)
            if (layer != nullptr && layer->analyser != nullptr)
                layer->analyser->setSnapshotListener ({});
    }

    StartResult addLayerToRoll (PianoRollEditor& roll, const ScanLayerRequest& r)
    {
        auto* processor = roll.getProcessor();
        if (processor == nullptr)
            return StartResult::noLayerList;
        // Catches an empty path or a folder only. A missing file is refused by addSpectralLayer,
        // or answered with layersFull if the list is full.
        if (r.path.isEmpty() || juce::File (r.path).isDirectory())
            return StartResult::notAFile;
        auto& layers = processor->scanLayers;
        // The same test as in addSpectralLayer, made earlier because the toast and the deletion of
        // an owned file happen at this level.
        const bool replacing = r.replaceActive && layers.getActiveScanLayer() != nullptr;
        if (!replacing && (int) layers.layers.size() >= ScanLayerList::kMaxLayers)
        {
            roll.showStatusToast ("Scan layers are full", "Delete one of the 8 layers, then try again");
            if (r.ownsFile)
                juce::File (r.path).deleteFile(); // a render made for this layer has no other owner
            return StartResult::layersFull;
        }
        // Read before the layer is added, since the list is no longer empty afterwards.
        const bool first = layers.layers.empty();
        // The listeners go on before the load starts, so no picture is missed.
        const auto result = addSpectralLayer (layers, r, [&] (SpectralAnalyzer&) { attachScanListeners (roll, layers); });
        if (result != StartResult::started)
            return result;
        if (first)
            AppSettings::instance().setScanPanelTab (1);
        roll.syncActiveScanLayer();
        roll.wakeTimer(); // the tick follows the load and shows the layer when it is ready
        roll.repaint();
        return result;
    }

    StartResult startScanFromRoll (PianoRollEditor& roll, const juce::File& file)
    {
        ScanLayerRequest r;
        r.path = file.getFullPathName();
        r.projectBpm = roll.getProcessor() != nullptr ? roll.getProcessor()->getTempoBpm() : 120.0;
        r.detail = SpectralAnalysisFields {}.detail;
        const auto result = addLayerToRoll (roll, r);
        // A full list needs no message here, as addLayerToRoll has already shown its toast.
        if (result == StartResult::started)
            roll.showStatusMessage ("Scanning " + file.getFileName(), 3000);
        else if (result == StartResult::notAFile && file.getFullPathName().isNotEmpty() && !file.isDirectory())
            drop::showNotice (roll, "Could not scan " + file.getFileName(), "The file is missing");
        roll.repaint();
        return result;
    }
} // namespace quillotone::scan
