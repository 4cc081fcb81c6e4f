#include "extraction/AudioSourceFile.h"

#include "extraction/SpectralAnalyzer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillotone::extract
{
    namespace
    {
        // Files beyond this many samples per channel are refused rather than decoded into memory.
        constexpr juce::int64 kMaxDecodedSamples = 48000ll * 60 * 60;
    } // namespace

    bool readMonoSamples (juce::AudioFormatReader& reader, juce::int64 start, int count, int channelChoice, float* dest,
                          const std::atomic<bool>* cancel)
    {
        const int channels = (int)reader.numChannels;
        if (channels <= 0 || count < 0)
            return false;
        constexpr int kChunk = 65536;
        juce::AudioBuffer<float> buffer (channels, std::min (kChunk, std::max (count, 1)));
        for (int pos = 0; pos < count; pos += kChunk)
        {
            if (cancel != nullptr && cancel->load())
                return false;
            const int n = std::min (kChunk, count - pos);
            buffer.clear();
            if (!reader.read (&buffer, 0, n, start + pos, true, true))
                return false;
            float* out = dest + pos;
            if (channelChoice == 1 || (channelChoice == 2 && channels < 2))
                std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out);
            else if (channelChoice == 2)
                std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, out);
            else
            {
                std::fill (out, out + n, 0.0f);
                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* src = buffer.getReadPointer (ch);
                    for (int i = 0; i < n; ++i)
                        out[i] += src[i];
                }
                const float scale = 1.0f / (float)channels;
                for (int i = 0; i < n; ++i)
                    out[i] *= scale;
            }
        }
        return true;
    }

    AudioSourceLoad loadAudioSource (const juce::File& file, double projectBpm, double beatOffset, int channelChoice)
    {
        AudioSourceLoad out;
        if (!file.existsAsFile())
        {
            out.error = "file not found: " + file.getFullPathName();
            return out;
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
        {
            out.error = "not a readable audio file: " + file.getFileName();
            return out;
        }
        const auto length = reader->lengthInSamples;
        const int channels = (int)reader->numChannels;
        if (length <= 0 || channels <= 0 || !(reader->sampleRate > 0.0))
        {
            out.error = "the audio file holds no samples";
            return out;
        }
        if (length > kMaxDecodedSamples)
        {
            out.error = "the audio file is too long to analyse";
            return out;
        }

        auto samples = std::make_shared<std::vector<float>> ((size_t)length, 0.0f);
        if (!readMonoSamples (*reader, 0, (int)length, channelChoice, samples->data()))
        {
            out.error = "the audio file could not be decoded";
            return out;
        }

        SpectralAnalysisFields defaults;
        defaults.channelChoice = channelChoice;
        auto ctx = makeSourceContext (defaults, projectBpm, beatOffset);
        ctx->samples = std::move (samples);
        ctx->sampleRate = reader->sampleRate;
        ctx->sampleCount = (int)std::min<juce::int64> (length, std::numeric_limits<int>::max());
        if (file.hasFileExtension ("mp3") && projectBpm > 0.0)
            ctx->decoderDelayBeats = spectral::kMp3DecoderDelaySamples / reader->sampleRate * projectBpm / 60.0;
        out.source = std::move (ctx);
        return out;
    }
} // namespace quillotone::extract
