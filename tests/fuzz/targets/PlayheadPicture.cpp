// The playhead picture (PNG, GIF or SVG text) as the roll loads and draws it.
#include "FuzzTarget.h"

#include "pianoroll/paint/PlayheadSkin.h"

QUILLOTONE_FUZZ_TARGET (playhead_picture)
{
    quillotone::PlayheadSkin skin;
    const bool svg = size > 0 && (data[0] == '<' || data[0] == ' ' || data[0] == '\n');
    if (svg)
        skin.loadSvgText (fuzz::asText (data, size));
    else
        skin.loadFile (fuzz::writeInput (data, size, ".png"));
    if (skin.hasPicture())
    {
        juce::Image canvas (juce::Image::ARGB, 32, 32, true);
        juce::Graphics g (canvas);
        skin.draw (g, {0.0f, 0.0f, 32.0f, 32.0f}, true, juce::Colours::white, 1.0f);
    }
}
