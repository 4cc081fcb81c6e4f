#include "pianoroll/RollRig.h"

#include "settings/AppSettings.h"

#include <cstdlib>

namespace rollrig
{

RollRig::RollRig (int width, int height, QuillotoneAudioProcessor* processor)
{
    // The interface scale is pinned so layouts do not depend on the test display.
    AppSettings::instance().uiScalePlugin = 100;
    AppSettings::instance().uiScale = 100;
    roll = std::make_unique<PianoRollEditor> (sequence, processor);
    auto& clocksHook = roll->getHooks().clocks;
    clocksHook.millisecondCounter = [this] { return clocks.ms; };
    clocksHook.hiResMs = [this] { return clocks.hiResMs; };
    clocksHook.wallMs = [this] { return clocks.wallMs; };
    roll->onStatusMessage = [this] (const juce::String& text, int) { statusMessages.add (text); };
    roll->setSize (width, height);
}

RollRig::~RollRig()
{
    roll.reset();
}

int RollRig::addNote (int noteNumber, double start, double length)
{
    return sequence.addNote (noteNumber, start, length);
}

juce::Image RollRig::paint()
{
    juce::Image image (juce::Image::ARGB, roll->getWidth(), roll->getHeight(), true);
    juce::Graphics g (image);
    roll->paintEntireComponent (g, true);
    return image;
}

juce::String RollRig::paintWithProbe (juce::Point<int> p, juce::Image* out)
{
    juce::Image image (juce::Image::ARGB, roll->getWidth(), roll->getHeight(), true);
    auto& probe = roll->getPaintProbe();
    probe.arm (image, p);
    {
        juce::Graphics g (image);
        roll->paintEntireComponent (g, true);
    }
    probe.disarm();
    if (out != nullptr)
        *out = image;
    return probe.text;
}

juce::MouseEvent RollRig::mouseAt (juce::Point<float> p, juce::ModifierKeys mods, int clicks) const
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, roll.get(),
                             roll.get(), now, p, now, clicks, false);
}

void RollRig::wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods, float deltaX)
{
    juce::MouseWheelDetails w;
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    roll->mouseWheelMove (mouseAt (p, mods), w);
}

std::filesystem::path RollRig::savePng (const juce::Image& image, const char* name)
{
    if (folder.empty())
        folder = testenv::makeTempSubfolder ("roll");
    const auto path = folder / name;
    juce::File file (path.string());
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    png.writeImageToStream (image, stream);
    return path;
}

bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace rollrig
