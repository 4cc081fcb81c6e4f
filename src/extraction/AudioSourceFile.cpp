#include "extraction/AudioSourceFile.h"

#include "extraction/SpectralAnalyzer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillotone::extract
{
    namespace
    {
        // Files beyond this many samples per channel are refused rather than decoded into memory.
        constexpr juce::int64 kMaxDecodedSamples = 48000ll * 60 * 60;
        // No encoder packs more sample frames than this into a byte (a FLAC frame of 65,535 silent
        // samples still takes a dozen bytes).
        constexpr juce::int64 kMaxFramesPerCompressedByte = 8192;
    } // namespace

    juce::int64 plausibleLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
    {
        const auto claimed = reader.lengthInSamples;
        const auto format = reader.getFormatName();
        if (format == "WAV file" || format == "AIFF file")
        {
            const auto frameBytes = (juce::int64)reader.numChannels * (juce::int64)((reader.bitsPerSample + 7) / 8);
            return frameBytes > 0 ? std::min (claimed, fileBytes / frameBytes) : claimed;
        }
        return claimed / kMaxFramesPerCompressedByte > fileBytes ? -1 : claimed;
    }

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
            // The framework's vector operations: the same sums in the same order, without a loop
            // per sample here.
            float* out = dest + pos;
            if (channelChoice == 1 || (channelChoice == 2 && channels < 2))
                juce::FloatVectorOperations::copy (out, buffer.getReadPointer (0), n);
            else if (channelChoice == 2)
                juce::FloatVectorOperations::copy (out, buffer.getReadPointer (1), n);
            else
            {
                juce::FloatVectorOperations::copy (out, buffer.getReadPointer (0), n);
                for (int ch = 1; ch < channels; ++ch)
                    juce::FloatVectorOperations::add (out, buffer.getReadPointer (ch), n);
                juce::FloatVectorOperations::multiply (out, 1.0f / (float)channels, n);
            }
        }
        return true;
    }

    namespace
    {
        AudioSourceLoad decodeAudioSource (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& fileName,
                                           juce::int64 fileBytes, double projectBpm, double beatOffset,
                                           int channelChoice)
        {
            AudioSourceLoad out;
            if (reader == nullptr)
            {
                out.error = "not a readable audio file: " + fileName;
                return out;
            }
            const auto length = plausibleLength (*reader, fileBytes);
            const int channels = (int)reader->numChannels;
            if (length < 0)
            {
                out.error = "the audio file is damaged: it claims more samples than it can hold";
                return out;
            }
            if (length == 0 || channels <= 0 || !(reader->sampleRate > 0.0))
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
            if (fileName.endsWithIgnoreCase (".mp3") && projectBpm > 0.0)
                ctx->decoderDelayBeats = spectral::kMp3DecoderDelaySamples / reader->sampleRate * projectBpm / 60.0;
            out.source = std::move (ctx);
            return out;
        }
    } // namespace

    AudioSourceLoad loadAudioSource (const juce::File& file, double projectBpm, double beatOffset, int channelChoice)
    {
        if (!file.existsAsFile())
        {
            AudioSourceLoad out;
            out.error = "file not found: " + file.getFullPathName();
            return out;
        }
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return decodeAudioSource (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)),
                                  file.getFileName(), file.getSize(), projectBpm, beatOffset, channelChoice);
    }

    AudioSourceLoad loadAudioSource (const void* data, size_t size, const juce::String& fileName, double projectBpm,
                                     double beatOffset, int channelChoice)
    {
        // As for a file: only the formats that claim the name's extension are tried.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader;
        for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
        {
            auto* format = formats.getKnownFormat (i);
            for (const auto& extension : format->getFileExtensions())
                if (fileName.endsWithIgnoreCase (extension))
                {
                    reader.reset (format->createReaderFor (new juce::MemoryInputStream (data, size, false), true));
                    break;
                }
        }
        return decodeAudioSource (std::move (reader), fileName, (juce::int64)size, projectBpm, beatOffset, channelChoice);
    }
} // namespace quillotone::extract
