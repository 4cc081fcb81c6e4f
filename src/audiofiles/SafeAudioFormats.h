#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillotone
{
    // Registers the formats an outside audio file may be read in: WAV (the default), AIFF, FLAC,
    // Ogg Vorbis and MP3. MP3 goes through Mpg123AudioFormat; the framework's own MP3 decoder
    // writes past its buffers on some frames, so no reader may reach it. Use this wherever
    // registerBasicFormats would be called.
    void registerSafeFormats (juce::AudioFormatManager& formats);
} // namespace quillotone
