// Audio files to scan (WAV, FLAC, Ogg Vorbis and MP3, chosen by their first bytes as a user's file
// names would).
#include "FuzzTarget.h"

#include "extraction/AudioSourceFile.h"

#include <cstring>

QUILLOTONE_FUZZ_TARGET (audio_source)
{
    auto startsWith = [&] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };
    const char* name = startsWith ("RIFF") ? "input.wav" : startsWith ("fLaC") ? "input.flac" : startsWith ("OggS") ? "input.ogg" : "input.mp3";
    (void)quillotone::extract::loadAudioSource (data, size, name, 120.0, 0.0);
}
