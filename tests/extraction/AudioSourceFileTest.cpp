#include "extraction/AudioSourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <string_view>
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

    // The same bytes loaded from memory (named as their file) or from their file.
    AudioSourceLoad loadFrom (bool fromMemory, const juce::MemoryBlock& bytes, const juce::File& file)
    {
        return fromMemory ? loadAudioSource (bytes.getData(), bytes.getSize(), file.getFileName(), 120.0, 0.0)
                          : loadAudioSource (file, 120.0, 0.0);
    }

    // Rewrites a FLAC file's stream info to claim this many frames: its 36-bit sample count is the
    // low 4 bits of byte 21, then bytes 22..25.
    bool claimFlacFrames (juce::MemoryBlock& bytes, juce::uint32 frames)
    {
        auto* f = static_cast<juce::uint8*> (bytes.getData());
        if (bytes.getSize() < 26 || juce::String::fromUTF8 ((const char*)f, 4) != "fLaC")
            return false;
        f[21] = (juce::uint8)(f[21] & 0xf0);
        for (int k = 0; k < 4; ++k)
            f[22 + k] = (juce::uint8)(frames >> (8 * (3 - k)));
        return true;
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

// A header that claims far more than its file holds: a cut-off WAV gives the frames it has, and a
// compressed file whose claim no encoder could pack into its bytes is refused, each read from the
// file and from memory. Taken at their word, both claims would be allocated whole (400 MB here)
// and read as silence.
TEST (AudioSourceFile, AHeaderThatClaimsMoreThanItsFileHoldsIsNotTakenAtItsWord)
{
    const juce::File folder (testenv::makeTempSubfolder ("audio").string());
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    constexpr int written = 1000;
    constexpr juce::uint32 claimedFrames = 100000000; // under the hour a file may hold
    const auto wavFile = writeStereoFile (folder, "cut.wav", wav, 44100.0, written);
    const auto flacFile = writeStereoFile (folder, "claims.flac", flac, 44100.0, written);
    juce::MemoryBlock wavBytes, flacBytes;
    ASSERT_TRUE (wavFile.loadFileAsData (wavBytes));
    ASSERT_TRUE (flacFile.loadFileAsData (flacBytes));

    // The WAV's data chunk size (24-bit stereo: 6 bytes a frame), little-endian after "data".
    auto* w = static_cast<juce::uint8*> (wavBytes.getData());
    const std::string_view wavText ((const char*)w, wavBytes.getSize());
    const auto dataAt = wavText.find ("data", 12);
    ASSERT_NE (dataAt, std::string_view::npos);
    const auto dataBytes = claimedFrames * 6u;
    for (int k = 0; k < 4; ++k)
        w[dataAt + 4 + k] = (juce::uint8)(dataBytes >> (8 * k));
    ASSERT_TRUE (claimFlacFrames (flacBytes, claimedFrames));
    ASSERT_TRUE (wavFile.replaceWithData (wavBytes.getData(), wavBytes.getSize()));
    ASSERT_TRUE (flacFile.replaceWithData (flacBytes.getData(), flacBytes.getSize()));

    for (const bool fromMemory : {false, true})
    {
        SCOPED_TRACE (fromMemory ? "from memory" : "from the file");
        const auto cut = loadFrom (fromMemory, wavBytes, wavFile);
        ASSERT_NE (cut.source, nullptr) << cut.error;
        // Every frame written, and no more than the file's bytes could hold.
        EXPECT_GE (cut.source->samples->size(), (size_t)written);
        EXPECT_LE (cut.source->samples->size(), wavBytes.getSize() / 6);
        EXPECT_NEAR ((*cut.source->samples)[written - 1], 0.125f, 1e-5f);

        const auto claims = loadFrom (fromMemory, flacBytes, flacFile);
        EXPECT_EQ (claims.source, nullptr);
        EXPECT_TRUE (claims.error.startsWith ("the audio file is damaged")) << claims.error;
    }
}

// A WAV whose format chunk gives more than 64 bits a sample: the framework then takes a frame's
// bytes from the byte rate, here 4 bytes over 64 channels, which leaves 0 bits a sample. Frames of
// no width cannot be measured against the file's size, so the data chunk's claim (90 million
// frames in 16 bytes) is not read as silence: the file holds no samples, from the file and memory.
TEST (AudioSourceFile, AWavWhoseSamplesHaveNoBitsHoldsNoSamples)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (4 + 24 + 8 + 16);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);     // PCM
    out.writeShort (64);    // channels
    out.writeInt (8000);    // frames a second
    out.writeInt (32000);   // bytes a second: 4 a frame
    out.writeShort (4);     // block align
    out.writeShort (4112);  // bits a sample, over 64
    out.write ("data", 4);
    out.writeInt (0x15ad3a80);
    for (int i = 0; i < 16; ++i)
        out.writeByte ('a');
    const auto bytes = out.getMemoryBlock();
    const juce::File folder (testenv::makeTempSubfolder ("audio").string());
    const auto file = folder.getChildFile ("no-width.wav");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    for (const bool fromMemory : {false, true})
    {
        const auto load = loadFrom (fromMemory, bytes, file);
        EXPECT_EQ (load.source, nullptr) << (fromMemory ? "from memory" : "from the file");
        EXPECT_EQ (load.error, "the audio file holds no samples") << (fromMemory ? "from memory" : "from the file");
    }
}

// A FLAC header's claim within what its bytes could pack is cut to the samples of the frames the
// file holds, from the file and from memory, so a damaged count is not decoded as minutes of
// silence. The noise makes the file span many of the pieces the frames are looked for in.
TEST (AudioSourceFile, AFlacClaimIsCutToTheSamplesOfTheFramesItHolds)
{
    const juce::File folder (testenv::makeTempSubfolder ("audio").string());
    constexpr int written = 100000;
    juce::AudioBuffer<float> noise (2, written);
    juce::Random random (178);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < written; ++i)
            noise.setSample (ch, i, random.nextFloat() - 0.5f);
    const auto file = folder.getChildFile ("noise.flac");
    {
        juce::FlacAudioFormat flac;
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release(); // the writer owns it now
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (noise, 0, written));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), (size_t) 3 << 16);
    juce::MemoryInputStream whole (bytes, false);
    EXPECT_EQ (flacFrameSamples (whole), written);

    // The frames after zeros that put the first header across the end of the first 64 KiB piece
    // read, at each of its bytes: it is still found, and so is every frame after it.
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    size_t firstFrame = 4;
    for (bool last = false; !last && firstFrame + 4 <= bytes.getSize();)
    {
        last = (b[firstFrame] & 0x80) != 0;
        firstFrame += 4 + (size_t) ((b[firstFrame + 1] << 16) | (b[firstFrame + 2] << 8) | b[firstFrame + 3]);
    }
    ASSERT_LT (firstFrame + 2, bytes.getSize());
    ASSERT_EQ (b[firstFrame], 0xff);
    for (size_t across = 1; across < 16; ++across)
    {
        juce::MemoryOutputStream shifted;
        shifted.writeRepeatedByte (0, (size_t) 65536 - across);
        shifted.write (b + firstFrame, bytes.getSize() - firstFrame);
        juce::MemoryInputStream in (shifted.getData(), shifted.getDataSize(), false);
        EXPECT_EQ (flacFrameSamples (in), written) << across << " bytes of the first header before the piece's end";
    }

    constexpr juce::uint32 claimedFrames = 50000000;
    ASSERT_TRUE (claimFlacFrames (bytes, claimedFrames));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    for (const bool fromMemory : {false, true})
    {
        SCOPED_TRACE (fromMemory ? "from memory" : "from the file");
        const auto load = loadFrom (fromMemory, bytes, file);
        ASSERT_NE (load.source, nullptr) << load.error;
        ASSERT_EQ (load.source->samples->size(), (size_t) written);
        const float last = 0.5f * (noise.getSample (0, written - 1) + noise.getSample (1, written - 1));
        EXPECT_NEAR (load.source->samples->back(), last, 1e-5f);
    }
}
