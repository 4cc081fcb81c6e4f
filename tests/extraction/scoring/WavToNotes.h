#pragma once

// One audio file through the extraction job with its default settings, the notes written as
// "onset offset midi" lines in seconds (the scoring scripts' format). Shared by the scoring tests
// and the extract-wavs program the comparison script runs.

#include "extraction/AudioSourceFile.h"
#include "extraction/ExtractJob.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <fstream>

namespace scoring
{
    // The notes of wav written to est; the failure's text, or empty when it worked.
    inline juce::String extractWavToNotes (const juce::File& wav, const juce::File& est, int threads = 0)
    {
        using namespace quillotone::extract;
        // At 120 BPM a beat is half a second: the notes' beats convert back to seconds exactly.
        const auto load = loadAudioSource (wav, 120.0, 0.0);
        if (load.source == nullptr)
            return load.error.isEmpty() ? juce::String ("cannot read") : load.error;
        ExtractRequest req;
        req.source = load.source;
        req.sampleCount = (int64_t)load.source->samples->size();
        req.threads = threads;
        std::atomic<bool> cancel{false};
        const auto result = runExtraction (req, cancel);
        if (result->status != ExtractionStatus::Notes && result->status != ExtractionStatus::NoNotes)
            return "extraction failed: " + juce::String (result->message);
        std::ofstream out (est.getFullPathName().toStdString());
        for (const auto& n : result->notes)
            out << n.startBeat * 0.5 << ' ' << (n.startBeat + n.lengthBeats) * 0.5 << ' '
                << (n.midiNote + n.centsOffset / 100.0) << '\n';
        return out ? juce::String() : juce::String ("cannot write ") + est.getFullPathName();
    }
} // namespace scoring
