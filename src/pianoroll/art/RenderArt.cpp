// Renders the roll's picture sources (SVG) into the PNG files the program embeds:
//   quillotone_render_art <source.svg> <out.png> <width> <height>
// scripts/make-roll-art runs it for every picture; the PNGs are committed beside their sources.
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: quillotone_render_art <source.svg> <out.png> <width> <height>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const int w = juce::String (argv[3]).getIntValue(), h = juce::String (argv[4]).getIntValue();
    auto xml = juce::parseXML (source);
    auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    if (drawable == nullptr || w <= 0 || h <= 0)
    {
        std::cerr << "cannot read " << source.getFullPathName() << "\n";
        return 1;
    }
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h),
                              juce::RectanglePlacement::centred, 1.0f);
    }
    target.deleteFile();
    juce::FileOutputStream out (target);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
