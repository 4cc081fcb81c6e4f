// Fuzz target for the SoundFont parser and renderer. Built as a libFuzzer target with clang when
// QUILLOTONE_SF2_LIBFUZZER is on, for instance
//     cmake -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLOTONE_SANITIZE=address -DQUILLOTONE_SF2_LIBFUZZER=ON
//     ./build-fuzz/tests/instruments/sf2/instruments_sf2_fuzz -max_len=4096 corpus/
// otherwise a small driver replays the files named on its command line through the same entry point.

#include "instruments/sf2/Sf2Font.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto font = Sf2Font::loadFromMemory (data, size);
    if (font == nullptr)
        return 0;
    font->setOutput (Sf2Font::stereoSpans, 44100.0f, 0.0f);
    font->setMaxVoices (16);
    font->ensureChannels (16);
    font->setZoneSwitching (1, 0.05f);
    font->buildLoudnessTable();
    float out[2 * 256];
    for (int p = 0; p < font->presetCount() && p < 16; ++p)
    {
        font->setChannelPreset (p, p);
        font->channelNoteOn (p, 30 + 5 * p, 0.9f);
        font->setChannelPitchWheel (p, 16383);
    }
    for (int i = 0; i < 8; ++i)
        font->render (out, 256);
    return 0;
}

#ifndef QUILLOTONE_LIBFUZZER
int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        std::ifstream in (argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
        std::printf ("%s: ok\n", argv[i]);
    }
    return 0;
}
#endif
