#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillotone
{
    // Reads MPEG audio (MP3, and MP2/MP1 in an .mp3 file) through libmpg123, pulling the bytes from
    // the given stream through the library's replaceable reader, so the library never opens a path.
    // Gapless trimming is off: the output keeps the encoder's padding and the decoder's delay, as the
    // framework's decoder did, so callers' start-offset compensation stays right. Read-only; a
    // reader is used by one thread at a time.
    class Mpg123AudioFormat : public juce::AudioFormat
    {
    public:
        Mpg123AudioFormat();
        ~Mpg123AudioFormat() override;

        juce::Array<int> getPossibleSampleRates() override;
        juce::Array<int> getPossibleBitDepths() override;
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }
        bool isCompressed() override { return true; }

        // Null when the stream holds no MPEG audio the library can decode; the stream is then
        // deleted only when deleteStreamIfOpeningFails is set.
        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                                  bool deleteStreamIfOpeningFails) override;

        // Writing MP3 is not offered.
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override;
        using juce::AudioFormat::createWriterFor;
    };
} // namespace quillotone
