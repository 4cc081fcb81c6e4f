// Audio files to scan (WAV, FLAC, Ogg Vorbis and MP3, chosen by their first bytes as a user's file
// names would) and the plug-in description cache.
#include "FuzzTarget.h"

#include "extraction/AudioSourceFile.h"
#include "hosting/DescriptionCache.h"

#include <cstring>

QUILLOTONE_FUZZ_TARGET (audio_source)
{
    auto startsWith = [&] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };
    const char* extension = startsWith ("RIFF") ? ".wav" : startsWith ("fLaC") ? ".flac" : startsWith ("OggS") ? ".ogg" : ".mp3";
    (void)quillotone::extract::loadAudioSource (fuzz::writeInput (data, size, extension), 120.0, 0.0);
}

QUILLOTONE_FUZZ_TARGET (description_cache)
{
    // A path that names no file: the entry's recorded size must then be 0 to be taken.
    const juce::String pluginPath ("/quillotone-fuzz/Missing Synth.vst3");
    const auto file = quillotone::getPluginCacheFile (pluginPath);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    (void)quillotone::loadCachedDescription (pluginPath);
}
