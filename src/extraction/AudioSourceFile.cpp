#include "extraction/AudioSourceFile.h"

#include "audiofiles/SafeAudioFormats.h"
#include "extraction/SpectralAnalyzer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <vector>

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

    namespace
    {
        std::uint8_t crc8 (const std::uint8_t* p, size_t n) noexcept
        {
            std::uint8_t crc = 0; // polynomial x^8 + x^2 + x + 1, as FLAC frame headers use
            for (size_t i = 0; i < n; ++i)
            {
                crc ^= p[i];
                for (int k = 0; k < 8; ++k)
                    crc = (std::uint8_t)((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
            }
            return crc;
        }

        // The block size of the FLAC frame header at p (at most 16 bytes there), or 0 when none
        // is there. Only what a decoder refuses is refused: the sync code, the reserved block
        // size, sample rate and channel codes, the number's coding and the CRC.
        int flacHeaderSamples (const std::uint8_t* p, size_t available) noexcept
        {
            if (available < 6 || p[0] != 0xff || (p[1] & 0xfe) != 0xf8)
                return 0;
            const int sizeCode = p[2] >> 4, rateCode = p[2] & 0x0f, channelCode = p[3] >> 4;
            if (sizeCode == 0 || rateCode == 15 || channelCode >= 11)
                return 0;
            size_t at = 4;
            int extra = 0; // continuation bytes of the coded frame or sample number
            if ((p[at] & 0x80) == 0)
                extra = 0;
            else if ((p[at] & 0xe0) == 0xc0)
                extra = 1;
            else if ((p[at] & 0xf0) == 0xe0)
                extra = 2;
            else if ((p[at] & 0xf8) == 0xf0)
                extra = 3;
            else if ((p[at] & 0xfc) == 0xf8)
                extra = 4;
            else if ((p[at] & 0xfe) == 0xfc)
                extra = 5;
            else if (p[at] == 0xfe)
                extra = 6;
            else
                return 0;
            ++at;
            for (int k = 0; k < extra; ++k, ++at)
                if (at >= available || (p[at] & 0xc0) != 0x80)
                    return 0;
            int samples = 0;
            if (sizeCode == 1)
                samples = 192;
            else if (sizeCode <= 5)
                samples = 576 << (sizeCode - 2);
            else if (sizeCode == 6)
            {
                if (at >= available)
                    return 0;
                samples = p[at++] + 1;
            }
            else if (sizeCode == 7)
            {
                if (at + 1 >= available)
                    return 0;
                samples = ((p[at] << 8) | p[at + 1]) + 1;
                at += 2;
            }
            else
                samples = 256 << (sizeCode - 8);
            at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
            if (at >= available || crc8 (p, at) != p[at])
                return 0;
            return samples;
        }
    } // namespace

    juce::int64 flacFrameSamples (juce::InputStream& bytes)
    {
        // A header is at most 16 bytes: each piece keeps the last 15 of the one before it.
        constexpr size_t kHeader = 16, kPiece = 1 << 16;
        std::vector<std::uint8_t> window (kPiece + kHeader);
        size_t kept = 0;
        juce::int64 total = 0;
        bytes.setPosition (0);
        for (;;)
        {
            const int got = bytes.read (window.data() + kept, (int)kPiece);
            const size_t filled = kept + (size_t)std::max (got, 0);
            const bool last = got <= 0 || bytes.isExhausted();
            const size_t scanTo = last ? filled : (filled > kHeader - 1 ? filled - (kHeader - 1) : 0);
            size_t i = 0;
            while (i < scanTo)
            {
                const int samples = flacHeaderSamples (window.data() + i, filled - i);
                total += samples;
                i += samples > 0 ? 6 : 1; // no two headers overlap
            }
            if (last)
                return total;
            kept = filled - i;
            std::memmove (window.data(), window.data() + i, kept);
        }
    }

    juce::int64 plausibleLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes, juce::InputStream* bytes)
    {
        const auto claimed = reader.lengthInSamples;
        const auto format = reader.getFormatName();
        if (format == "WAV file" || format == "AIFF file")
        {
            // A frame of no bytes (the framework gives 0 bits a sample when a header's byte rate
            // is below one byte a channel) holds nothing; its claim is no measure of the file.
            const auto frameBytes = (juce::int64)reader.numChannels * (juce::int64)((reader.bitsPerSample + 7) / 8);
            return frameBytes > 0 ? std::min (claimed, fileBytes / frameBytes) : 0;
        }
        if (claimed / kMaxFramesPerCompressedByte > fileBytes)
            return -1;
        // A cut-off or damaged FLAC file gives the samples of the frames it has, as a WAV does.
        if (format == "FLAC file" && bytes != nullptr)
            return std::min (claimed, flacFrameSamples (*bytes));
        return claimed;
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
                                           juce::int64 fileBytes, juce::InputStream* bytes, double projectBpm,
                                           double beatOffset, int channelChoice)
        {
            AudioSourceLoad out;
            if (reader == nullptr)
            {
                out.error = "not a readable audio file: " + fileName;
                return out;
            }
            const auto length = plausibleLength (*reader, fileBytes, bytes);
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
        quillotone::registerSafeFormats (formats);
        juce::FileInputStream bytes (file);
        return decodeAudioSource (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)),
                                  file.getFileName(), file.getSize(), bytes.openedOk() ? &bytes : nullptr, projectBpm,
                                  beatOffset, channelChoice);
    }

    AudioSourceLoad loadAudioSource (const void* data, size_t size, const juce::String& fileName, double projectBpm,
                                     double beatOffset, int channelChoice)
    {
        // As for a file: only the formats that claim the name's extension are tried.
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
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
        juce::MemoryInputStream bytes (data, size, false);
        return decodeAudioSource (std::move (reader), fileName, (juce::int64)size, &bytes, projectBpm, beatOffset,
                                  channelChoice);
    }
} // namespace quillotone::extract
