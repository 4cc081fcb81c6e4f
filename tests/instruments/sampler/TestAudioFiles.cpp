/*
 * Generates channels of float samples and turns them either into an audio file through a JUCE
 * format writer or into a SampleData record in memory. Both paths take the frame count from the
 * first channel, so the other channels must be at least as long.
 */
#include "TestAudioFiles.h"

#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <numbers>

namespace sampletest
{
    std::vector<float> sine (double hz, double rate, int frames, float amplitude)
    {
        std::vector<float> out ((size_t)frames);
        for (int i = 0; i < frames; ++i)
            out[(size_t)i] = amplitude * (float)std::sin (2.0 * std::numbers::pi * hz * i / rate);
        return out;
    }

    std::vector<float> constant (float value, int frames)
    {
        return std::vector<float> ((size_t)frames, value);
    }

    // Returns false for an unknown extension before touching a file that may already exist.
    bool writeAudioFile (const juce::File& file, const Channels& channels, double rate)
    {
        std::unique_ptr<juce::AudioFormat> format;
        const auto ext = file.getFileExtension().toLowerCase();
        if (ext == ".wav")
            format = std::make_unique<juce::WavAudioFormat>();
        else if (ext == ".flac")
            format = std::make_unique<juce::FlacAudioFormat>();
        else if (ext == ".ogg")
            format = std::make_unique<juce::OggVorbisAudioFormat>();
        else
            return false;

        // A FileOutputStream opened on an existing file continues at its end, so old content has
        // to go first.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (!stream->openedOk())
            return false;
        // WAV takes 32 bits, while the FLAC writer goes no higher than 24. The quality index
        // matters for Ogg only.
        const int bits = ext == ".ogg" ? 16 : (ext == ".flac" ? 24 : 32);
        const int quality = ext == ".ogg" ? 8 : 0;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned)channels.size(), bits, {}, quality));
        // When no writer is made the stream still belongs to the unique_ptr, which closes it on
        // this return.
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        const int frames = channels.empty() ? 0 : (int)channels[0].size();
        std::vector<const float*> ptrs;
        for (const auto& c : channels)
            ptrs.push_back (c.data());
        // The writer is destroyed on return, which completes the file and closes the stream.
        return writer->writeFromFloatArrays (ptrs.data(), (int)ptrs.size(), frames);
    }

    juce::File makeFolder (const char* prefix)
    {
        return juce::File (juce::String (testenv::makeTempSubfolder (prefix).string()));
    }

    std::shared_ptr<SampleData> makeSample (const Channels& channels, double rate)
    {
        const int frames = channels.empty() ? 0 : (int)channels[0].size();
        auto buffer = std::make_shared<juce::AudioBuffer<float>> ((int)channels.size(), frames);
        for (int c = 0; c < (int)channels.size(); ++c)
            buffer->copyFrom (c, 0, channels[(size_t)c].data(), frames);
        auto data = std::make_shared<SampleData>();
        // Comes before loopEnd is set, because that copies the length belonging to this audio.
        data->setAudio (std::move (buffer));
        data->sampleRate = rate;
        data->loopEnd = data->length;
        data->name = "generated";
        return data;
    }
} // namespace sampletest
