// The SoundFont parser, and the renderer on whatever it accepted: every preset played with its
// pitch wheel at the top, so zones, envelopes and samples all get used.
#include "FuzzTarget.h"

#include "instruments/sf2/Sf2Font.h"

QUILLOTONE_FUZZ_TARGET (soundfont)
{
    auto font = Sf2Font::loadFromMemory (data, size);
    if (font == nullptr)
        return;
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
}
