#include "extraction/AudioSourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace quillotone::extract;

namespace
{
    // A stereo file whose left channel holds 0.5 and right channel -0.25 throughout.
    juce::File writeStereoFile (const juce::File& folder, const juce::String& name, juce::AudioFormat& format,
                                double sampleRate, int samples)
    {
        auto file = folder.getChildFile (name);
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return {};
        stream.release(); // the writer owns it now
        juce::AudioBuffer<float> buffer (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            buffer.setSample (0, i, 0.5f);
            buffer.setSample (1, i, -0.25f);
        }
        writer->writeFromAudioSampleBuffer (buffer, 0, samples);
        return file;
    }
} // namespace

TEST (AudioSourceFile, DecodesToMonoByChannelChoice)
{
    const juce::File folder (testenv::makeTempSubfolder ("audio").string());
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
    };
    const Case formats[] = {{&wav, "stereo.wav"}, {&flac, "stereo.flac"}};
    for (const auto& f : formats)
    {
        SCOPED_TRACE (f.name);
        const auto file = writeStereoFile (folder, f.name, *f.format, 44100.0, 70000);
        struct Choice
        {
            int channelChoice;
            float expected;
        };
        const Choice choices[] = {{0, 0.125f}, {1, 0.5f}, {2, -0.25f}};
        for (const auto& c : choices)
        {
            const auto load = loadAudioSource (file, 100.0, 2.0, c.channelChoice);
            ASSERT_NE (load.source, nullptr) << load.error;
            EXPECT_TRUE (load.error.isEmpty());
            EXPECT_EQ (load.source->sampleRate, 44100.0);
            ASSERT_EQ (load.source->samples->size(), 70000u);
            EXPECT_EQ (load.source->sampleCount, 70000);
            EXPECT_EQ (load.source->channelChoice, c.channelChoice);
            EXPECT_EQ (load.source->projectBpm, 100.0);
            EXPECT_EQ (load.source->beatOffset, 2.0);
            EXPECT_EQ (load.source->decoderDelayBeats, 0.0);
            for (size_t i : {(size_t)0, (size_t)65535, (size_t)65536, (size_t)69999})
                EXPECT_NEAR ((*load.source->samples)[i], c.expected, 1e-5f) << i;
        }
    }
}

TEST (AudioSourceFile, UnreadableFilesGiveAnError)
{
    const juce::File folder (testenv::makeTempSubfolder ("audio").string());
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio"));
    struct Case
    {
        juce::File file;
        const char* errorStart;
    };
    const Case cases[] = {
        {folder.getChildFile ("missing.wav"), "file not found"},
        {text, "not a readable audio file"},
    };
    for (const auto& c : cases)
    {
        const auto load = loadAudioSource (c.file, 120.0, 0.0);
        EXPECT_EQ (load.source, nullptr);
        EXPECT_TRUE (load.error.startsWith (c.errorStart)) << load.error;
    }
}

TEST (AudioSourceFile, AnMp3sDelayIsTheOneItsDecoderAdds)
{
    // A click at a known sample through lame: where the decoded click lands, less the delay the
    // loader reports, is where it was written.
    const juce::File folder (testenv::makeTempSubfolder ("mp3").string());
    const int clickAt = 12000;
    const double rate = 44100.0, bpm = 120.0;
    const auto wavFile = folder.getChildFile ("click.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (wavFile.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> buffer (1, 30000);
        buffer.clear();
        for (int i = 0; i < 8; ++i)
            buffer.setSample (0, clickAt + i, 0.8f * (1.0f - (float)i / 8.0f));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    const auto mp3File = folder.getChildFile ("click.mp3");
    juce::ChildProcess lame;
    ASSERT_TRUE (lame.start (juce::StringArray{"lame", "--silent", "-b", "320", wavFile.getFullPathName(),
                                               mp3File.getFullPathName()}));
    lame.waitForProcessToFinish (60000);
    ASSERT_EQ (lame.getExitCode(), 0u);

    const auto load = loadAudioSource (mp3File, bpm, 0.0);
    ASSERT_NE (load.source, nullptr) << load.error;
    const auto& samples = *load.source->samples;
    size_t peak = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > std::abs (samples[peak]))
            peak = i;
    const double delaySamples = load.source->decoderDelayBeats * 60.0 / bpm * rate;
    EXPECT_NEAR ((double)peak - delaySamples, (double)clickAt, 2.0);
}
