#include "extraction/AudioSourceFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillotone::extract
{
    namespace
    {
        // Files beyond this many samples per channel are refused rather than decoded into memory.
        constexpr juce::int64 kMaxDecodedSamples = 48000ll * 60 * 60;
    } // namespace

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
        constexpr int kChunk = 65536;
        juce::AudioBuffer<float> buffer (channels, kChunk);
        for (juce::int64 pos = 0; pos < length; pos += kChunk)
        {
            const int n = (int)std::min<juce::int64> (kChunk, length - pos);
            buffer.clear();
            if (!reader->read (&buffer, 0, n, pos, true, true))
            {
                out.error = "the audio file could not be decoded";
                return out;
            }
            float* dest = samples->data() + pos;
            if (channelChoice == 1 || (channelChoice == 2 && channels < 2))
                std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, dest);
            else if (channelChoice == 2)
                std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, dest);
            else
            {
                const float gain = 1.0f / (float)channels;
                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* src = buffer.getReadPointer (ch);
                    for (int i = 0; i < n; ++i)
                        dest[i] += src[i] * gain;
                }
            }
        }

        SpectralAnalysisFields defaults;
        defaults.channelChoice = channelChoice;
        auto ctx = makeSourceContext (defaults, projectBpm, beatOffset);
        ctx->samples = std::move (samples);
        ctx->sampleRate = reader->sampleRate;
        ctx->sampleCount = (int)std::min<juce::int64> (length, std::numeric_limits<int>::max());
        if (file.hasFileExtension ("mp3") && projectBpm > 0.0)
            ctx->decoderDelayBeats = 1152.0 / reader->sampleRate * projectBpm / 60.0;
        out.source = std::move (ctx);
        return out;
    }
} // namespace quillotone::extract
