#pragma once

// A roll over a processor whose scan layer list holds a loaded layer of three tones, and the
// scan panel helpers its tests share: paint, then press a painted control through the roll.

#include "extraction/ScanFixtures.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/scan/RollExtraction.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace scanroll
{
    constexpr double rate = 44100.0;
    inline std::vector<float> threeTones() { return scanfix::threeTones (rate); }

    struct ScannedRoll
    {
        QuillotoneAudioProcessor processor;
        bool ready = false;

        explicit ScannedRoll (bool load = true) { ready = !load || addLayer ("three-tones.wav"); }
        ~ScannedRoll() { processor.scanLayers.clear(); }

        bool addLayer (const juce::String& name)
        {
            const auto file = scanfix::tempFile (name);
            if (!scanfix::writeWav (file, threeTones(), rate))
                return false;
            auto analyser = std::make_shared<SpectralAnalyzer>();
            auto& layer = processor.scanLayers.appendLayer (name.toStdString(), analyser, 0, file.getFullPathName(), false);
            processor.scanLayers.selectLayer ((int)layer.id);
            return scanfix::load (*analyser, file, 120.0, 0.0);
        }

        // A layer that is never loaded: enough for the panel's rows.
        ScanLayer& addEmptyLayer (const juce::String& name)
        {
            auto& layer = processor.scanLayers.appendLayer (name, std::make_shared<SpectralAnalyzer>(), 0, {}, false);
            processor.scanLayers.selectLayer ((int)layer.id);
            return layer;
        }

        // The layer's picture is made after the load and replaces the latest snapshot once; a
        // trace waits for it, or the new snapshot ends the trace as a changed scan.
        bool waitForPicture()
        {
            const auto analyser = processor.scanLayers.getActiveAnalyser();
            return analyser != nullptr
                   && testenv::pumpUntil ([&] { return analyser->getColourView().valid && analyser->getLatestSnapshot() != nullptr; }, 60000);
        }
    };

    // Presses the centre of one of the panel's rectangles through the roll's press chain.
    inline void click (rollrig::RollRig& rig, juce::Rectangle<float> r, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        ASSERT_FALSE (r.isEmpty()) << "the control was not painted";
        rig.press (r.getCentre(), mods);
        rig.release (r.getCentre());
    }

    inline quillotone::scan::ScanPanel& panelAfterPaint (rollrig::RollRig& rig)
    {
        rig.paint();
        return rig->getExtraction().panel();
    }
} // namespace scanroll
