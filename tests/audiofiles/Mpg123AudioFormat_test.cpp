// MP3 read through libmpg123: files lame makes decode to their rate, channels, length and tone,
// line up with lame's own decoding after the decoder delay callers compensate, read the same from
// any stream and from any start, and damaged inputs are refused or read without fault.
#include "audiofiles/Mpg123AudioFormat.h"
#include "audiofiles/SafeAudioFormats.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
    using quillotone::Mpg123AudioFormat;

    // lame's encoder delay (576) and the synthesis filterbank's (529): where an encoded sample
    // lands in a decoding that trims nothing.
    constexpr int kDecoderDelay = 576 + 529;

    bool run (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        if (!p.start (args, 0))
            return false;
        if (!p.waitForProcessToFinish (120000))
        {
            p.kill();
            return false;
        }
        return p.getExitCode() == 0;
    }

    using Channels = std::vector<std::vector<float>>;

    Channels readAll (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer ((int)reader.numChannels, (int)reader.lengthInSamples);
        reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        Channels out;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
        return out;
    }

    bool writeWav (const juce::File& file, const Channels& x, double rate)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned int)x.size(), 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        juce::AudioBuffer<float> buffer ((int)x.size(), (int)x[0].size());
        for (size_t c = 0; c < x.size(); ++c)
            buffer.copyFrom ((int)c, 0, x[c].data(), (int)x[c].size());
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    // Frequency from the rising zero crossings between two sample indices.
    double toneOf (const std::vector<float>& y, size_t from, size_t to, double rate)
    {
        std::vector<double> crossings;
        for (size_t i = from + 1; i < to; ++i)
            if (y[i - 1] < 0.0f && y[i] >= 0.0f)
                crossings.push_back ((double)(i - 1) + y[i - 1] / (double)(y[i - 1] - y[i]));
        if (crossings.size() < 2)
            return 0.0;
        return rate * (double)(crossings.size() - 1) / (crossings.back() - crossings.front());
    }

    struct Encoding
    {
        const char* name;
        double rate;
        int channels;
        double tone; // the second channel carries 1.5 times this
        const char* kbps;
        const char* resampleKhz;
        int samplesPerFrame;
    };

    const Encoding kEncodings[] = {
        {"mono44", 44100.0, 1, 440.0, "128", "44.1", 1152},
        {"stereo48", 48000.0, 2, 1000.0, "192", "48", 1152},
        {"stereo22", 22050.0, 2, 330.0, "64", "22.05", 576}, // MPEG-2: half-size frames
        {"mono32", 32000.0, 1, 660.0, "96", "32", 1152},
    };

    struct Encoded
    {
        juce::File mp3;
        Channels source;
        Channels lameDecoding;
    };

    constexpr double kNoiseSeconds = 0.25;

    // Per channel a quarter second of noise (which lines decodings up without a period's
    // ambiguity), then a sine to 1.5 s; encoded by lame and decoded by lame, which trims the delay
    // and the padding, so its decoding starts where the source did.
    Encoded encode (const Encoding& e, const juce::File& folder)
    {
        Encoded out;
        const int n = (int)(e.rate * 1.5);
        juce::Random random (11);
        for (int c = 0; c < e.channels; ++c)
        {
            std::vector<float> x ((size_t)n);
            const double f = e.tone * (c == 0 ? 1.0 : 1.5);
            for (int i = 0; i < n; ++i)
                x[(size_t)i] = i < (int)(e.rate * kNoiseSeconds)
                                   ? 0.3f * (random.nextFloat() * 2.0f - 1.0f)
                                   : 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * f * i / e.rate);
            out.source.push_back (std::move (x));
        }
        const auto wav = folder.getChildFile (juce::String (e.name) + ".wav");
        out.mp3 = folder.getChildFile (juce::String (e.name) + ".mp3");
        const auto back = folder.getChildFile (juce::String (e.name) + "-lame.wav");
        if (!writeWav (wav, out.source, e.rate)
            || !run ({"lame", "--silent", "-b", e.kbps, "--resample", e.resampleKhz, wav.getFullPathName(),
                      out.mp3.getFullPathName()})
            || !run ({"lame", "--silent", "--decode", out.mp3.getFullPathName(), back.getFullPathName()}))
            return {};
        juce::WavAudioFormat wavFormat;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wavFormat.createReaderFor (back.createInputStream().release(), true));
        if (reader != nullptr)
            out.lameDecoding = readAll (*reader);
        return out;
    }

    TEST (SafeAudioFormats, TheBasicFormatsWithMp3ThroughOurOwnReader)
    {
        juce::AudioFormatManager basic, safe;
        basic.registerBasicFormats();
        quillotone::registerSafeFormats (safe);
        std::set<juce::String> basicNames, safeNames;
        for (int i = 0; i < basic.getNumKnownFormats(); ++i)
            basicNames.insert (basic.getKnownFormat (i)->getFormatName());
        for (int i = 0; i < safe.getNumKnownFormats(); ++i)
        {
            auto* format = safe.getKnownFormat (i);
            safeNames.insert (format->getFormatName());
            EXPECT_EQ (dynamic_cast<juce::MP3AudioFormat*> (format), nullptr) << format->getFormatName();
        }
        EXPECT_EQ (safeNames, basicNames);
        EXPECT_NE (dynamic_cast<Mpg123AudioFormat*> (safe.findFormatForFileExtension (".mp3")), nullptr);
        EXPECT_NE (dynamic_cast<juce::WavAudioFormat*> (safe.getDefaultFormat()), nullptr);
    }

    TEST (Mpg123AudioFormat, LameFilesDecodeToTheirRateChannelsLengthToneAndLameDecodingAfterTheDelay)
    {
        const juce::File folder (testenv::makeTempSubfolder ("mp3").string());
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        for (const auto& e : kEncodings)
        {
            SCOPED_TRACE (e.name);
            const auto encoded = encode (e, folder);
            ASSERT_EQ ((int)encoded.lameDecoding.size(), e.channels);
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (encoded.mp3));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->getFormatName(), "MP3 file");
            EXPECT_EQ (reader->sampleRate, e.rate);
            ASSERT_EQ ((int)reader->numChannels, e.channels);
            const auto n = (juce::int64)encoded.source[0].size();
            // Whole frames, holding the delay, the source and less than two frames of padding.
            EXPECT_EQ (reader->lengthInSamples % e.samplesPerFrame, 0) << reader->lengthInSamples;
            EXPECT_GE (reader->lengthInSamples, n + kDecoderDelay);
            EXPECT_LT (reader->lengthInSamples, n + kDecoderDelay + 2 * e.samplesPerFrame + 576);

            const auto ours = readAll (*reader);
            const auto& lame = encoded.lameDecoding;
            for (int c = 0; c < e.channels; ++c)
            {
                SCOPED_TRACE (c);
                const double f = e.tone * (c == 0 ? 1.0 : 1.5);
                const size_t from = (size_t)kDecoderDelay + (size_t)(e.rate * (kNoiseSeconds + 0.1));
                EXPECT_NEAR (toneOf (ours[(size_t)c], from, from + (size_t)(e.rate * 0.9), e.rate), f, f * 0.002);

                // The lag that best lines ours up with lame's decoding is the delay, and there
                // they agree to within lame's 16-bit output.
                const size_t span = std::min<size_t> (lame[(size_t)c].size(), (size_t)n) - 4000;
                int bestLag = -1;
                double bestError = 1e30;
                for (int lag = 0; lag <= 3000; ++lag)
                {
                    double error = 0.0;
                    for (size_t i = 0; i < span; i += 3)
                    {
                        const double d = ours[(size_t)c][i + (size_t)lag] - lame[(size_t)c][i];
                        error += d * d;
                    }
                    if (error < bestError)
                    {
                        bestError = error;
                        bestLag = lag;
                    }
                }
                EXPECT_EQ (bestLag, kDecoderDelay);
                float worst = 0.0f;
                for (size_t i = 0; i < span; ++i)
                    worst = std::max (worst, std::abs (ours[(size_t)c][i + (size_t)kDecoderDelay] - lame[(size_t)c][i]));
                EXPECT_LT (worst, 2.0e-3f);
            }
        }
    }

    TEST (Mpg123AudioFormat, AnyStreamAndAnyStartReadTheSameSamples)
    {
        const juce::File folder (testenv::makeTempSubfolder ("mp3").string());
        const auto encoded = encode (kEncodings[1], folder);
        ASSERT_FALSE (encoded.lameDecoding.empty());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (encoded.mp3.loadFileAsData (bytes));

        Mpg123AudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> fromFile (
            format.createReaderFor (encoded.mp3.createInputStream().release(), true));
        std::unique_ptr<juce::AudioFormatReader> fromMemory (
            format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        ASSERT_NE (fromFile, nullptr);
        ASSERT_NE (fromMemory, nullptr);
        ASSERT_EQ (fromMemory->lengthInSamples, fromFile->lengthInSamples);
        const auto whole = readAll (*fromFile);
        EXPECT_EQ (readAll (*fromMemory), whole);

        // Starts out of order: mid-frame, on frame edges, back to the start, and over the end.
        const int length = (int)fromMemory->lengthInSamples;
        const int count = 3000;
        const int starts[] = {5000, 1, 1151, 1152, 0, 40000, 17, length - 1000, 2304};
        for (const int start : starts)
        {
            SCOPED_TRACE (start);
            juce::AudioBuffer<float> section (2, count);
            section.clear();
            ASSERT_TRUE (fromMemory->read (&section, 0, count, start, true, true));
            float worst = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; ++i)
                {
                    const float expected = start + i < length ? whole[(size_t)c][(size_t)(start + i)] : 0.0f;
                    worst = std::max (worst, std::abs (section.getSample (c, i) - expected));
                }
            EXPECT_LT (worst, 1.0e-6f);
        }
    }

    // What a damaged or hostile input is: the fuzz corpus of audio sources (among them inputs that
    // once made the framework's decoder write past a buffer), and cuts and flips of a real file.
    TEST (Mpg123AudioFormat, DamagedInputsAreRefusedOrReadWithoutFault)
    {
        const juce::File folder (testenv::makeTempSubfolder ("mp3").string());
        const auto encoded = encode (kEncodings[1], folder);
        juce::MemoryBlock real;
        ASSERT_TRUE (encoded.mp3.loadFileAsData (real));

        std::vector<juce::MemoryBlock> inputs;
        const auto corpus = juce::File (QUILLOTONE_AUDIO_CORPUS).findChildFiles (juce::File::findFiles, false);
        ASSERT_FALSE (corpus.isEmpty());
        for (const auto& file : corpus)
        {
            inputs.emplace_back();
            ASSERT_TRUE (file.loadFileAsData (inputs.back()));
        }
        inputs.emplace_back();
        inputs.emplace_back ("not audio at all, only words", 28);
        for (const size_t cut : {(size_t)4, (size_t)417, real.getSize() / 3, real.getSize() - 1})
            inputs.emplace_back (real.getData(), cut);
        juce::Random random (7);
        for (int round = 0; round < 8; ++round)
        {
            juce::MemoryBlock flipped (real);
            auto* b = static_cast<juce::uint8*> (flipped.getData());
            for (int k = 0; k < 64; ++k)
                b[random.nextInt ((int)flipped.getSize())] ^= (juce::uint8)(1 + random.nextInt (255));
            inputs.push_back (std::move (flipped));
        }

        Mpg123AudioFormat format;
        int read = 0;
        for (size_t k = 0; k < inputs.size(); ++k)
        {
            SCOPED_TRACE (k);
            // Not handed over on failure: the stream must outlive a refusal untouched by delete.
            juce::MemoryInputStream stream (inputs[k], false);
            std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (&stream, false));
            if (reader == nullptr)
            {
                EXPECT_GE (stream.getTotalLength(), 0);
                continue;
            }
            ++read;
            ASSERT_GT (reader->lengthInSamples, 0);
            // No encoder packs more than 1152 samples a channel into a 4-byte frame header.
            EXPECT_LE (reader->lengthInSamples, (juce::int64)inputs[k].getSize() * 1152 / 4 + 1152);
            const int length = (int)reader->lengthInSamples;
            juce::AudioBuffer<float> buffer ((int)reader->numChannels, length + 100);
            EXPECT_TRUE (reader->read (&buffer, 0, length + 100, 0, true, true));
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << " " << i;
            reader->input = nullptr; // the stream is this loop's, not the reader's to delete
        }
        EXPECT_GT (read, 0); // the real file's longer cuts at least
    }
} // namespace
