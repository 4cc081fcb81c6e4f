/*
 * Fills the caller's format manager with five formats, which the manager then owns and deletes;
 * the true passed with WAV makes it the default one.
 */
#include "audiofiles/SafeAudioFormats.h"

#include "audiofiles/Mpg123AudioFormat.h"

namespace quillotone
{
    void registerSafeFormats (juce::AudioFormatManager& formats)
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);
        formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
        formats.registerFormat (new Mpg123AudioFormat(), false);
    }
} // namespace quillotone
