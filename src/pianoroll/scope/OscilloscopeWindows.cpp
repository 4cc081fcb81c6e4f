#include "pianoroll/scope/OscilloscopeWindows.h"

#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quillotone
{
namespace
{
    constexpr int shownSamples = 1024, searchSamples = 2048;
    constexpr int titleHeight = 22;
} // namespace

OscilloscopeWindow::OscilloscopeWindow (QuillotoneAudioProcessor& p) : processor (p)
{
    setOpaque (true);
}

void OscilloscopeWindow::setSampleRateAndTempo (double sampleRate, double tempo) noexcept
{
    if (sampleRate > 0.0)
        capturing.sampleRate = sampleRate;
    if (tempo > 0.0)
        capturing.tempo = tempo;
}

OscilloscopeWindow::~OscilloscopeWindow() { stopTimer(); }

juce::Rectangle<int> OscilloscopeWindow::getCloseButtonBounds() const
{
    return {getWidth() - titleHeight, 0, titleHeight, titleHeight};
}

bool OscilloscopeWindow::onScreen() const
{
    if (!isVisible())
        return false;
    if (getParentComponent() == nullptr)
    {
        const auto* peer = getPeer();
        return peer != nullptr && !peer->isMinimised();
    }
    const auto* top = getTopLevelComponent();
    const auto* peer = top != nullptr ? top->getPeer() : nullptr;
    return isShowing() && peer != nullptr && !peer->isMinimised();
}

void OscilloscopeWindow::capture()
{
    const auto& display = processor.getBlockDisplay();
    // The position first, then the samples: every sample before it is a finished one.
    const int w = display.scopeIndex();
    scope::captureRings (capturing, display.scopeRing (0), nullptr, w); // the right ring only for the XY view
    scope::measurePeak (capturing, false);
    // The newest rising zero crossing that still leaves a whole window after it.
    const int total = shownSamples + searchSamples;
    std::vector<float> window ((size_t)total);
    for (int i = 0; i < total; ++i)
        window[(size_t)i] = capturing.left[(size_t) scope::wrap (w - total + i)];
    int start = searchSamples;
    for (int i = searchSamples - 1; i > 0; --i)
        if (window[(size_t)i - 1] < 0.0f && window[(size_t)i] >= 0.0f)
        {
            start = i;
            break;
        }
    shown.assign (window.begin() + start, window.begin() + start + shownSamples);
}

bool OscilloscopeWindow::tick()
{
    if (!onScreen())
    {
        lastGrooveQueryBeat = -1.0; // shown again, it asks afresh rather than drawing a backlog
        return false;
    }
    capturing.sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : capturing.sampleRate;
    capturing.tempo = processor.getTempoBpm() > 0.0 ? processor.getTempoBpm() : capturing.tempo;
    if (scope::completePick (capturing, pickedNote))
        repaint();
    const auto& display = processor.getBlockDisplay();
    scope::updateLiveFrequency (capturing, noteFrequency, display.lastFrequency());
    capture();
    if (capturing.mode == scope::TriggerMode::follow)
        scope::followFrequency (capturing, capturing.followTop ? display.highestFrequency() : display.lowestFrequency());
    return true;
}

void OscilloscopeWindow::timerCallback()
{
    if (tick())
        repaint();
}

void OscilloscopeWindow::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.fillAll (juce::Colour (0xFF0B1220u));
    g.setColour (juce::Colour (0xFF1E293Bu));
    g.fillRect (b.withHeight ((float)titleHeight));
    g.setColour (juce::Colour (0xFFCBD5E1u));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("Visualizer", b.withHeight ((float)titleHeight).reduced (8.0f, 0.0f), juce::Justification::centredLeft);
    const auto cross = getCloseButtonBounds().toFloat().reduced (7.0f);
    g.drawLine ({cross.getTopLeft(), cross.getBottomRight()}, 1.5f);
    g.drawLine ({cross.getBottomLeft(), cross.getTopRight()}, 1.5f);

    auto plot = b.withTrimmedTop ((float)titleHeight).reduced (6.0f);
    g.setColour (juce::Colour (0xFF334155u));
    g.drawHorizontalLine ((int)plot.getCentreY(), plot.getX(), plot.getRight());
    if (shown.size() < 2)
        return;
    float peak = 0.0f;
    for (float v : shown)
        peak = std::max (peak, std::abs (v));
    const float gain = 1.0f / std::max (peak, 1.0f / 12.0f);
    juce::Path wave;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const float x = plot.getX() + plot.getWidth() * (float)i / (float)(shown.size() - 1);
        const float y = plot.getCentreY() - shown[i] * gain * plot.getHeight() * 0.45f;
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    g.setColour (juce::Colour (0xFF38BDF8u));
    g.strokePath (wave, juce::PathStrokeType (1.5f));
    g.setColour (juce::Colour (0xFF475569u));
    g.drawRect (b, 1.0f);
}

void OscilloscopeWindow::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    if (getCloseButtonBounds().contains (e.getPosition()))
    {
        if (onClose)
            onClose (*this);
        return;
    }
    if (e.y < titleHeight)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
    }
}

void OscilloscopeWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

juce::Rectangle<int> OscilloscopeWindows::placement (juce::Rectangle<float> area, float s, int n)
{
    const int width = std::max (0, std::min ((int)area.getWidth() - (int)(40.0f * s), (int)(420.0f * s)));
    const int height = (int)(220.0f * s);
    const int step = (int)(26.0f * s);
    const int x = (int)(area.getX() + area.getWidth() * 0.5f) + step * n - width / 2;
    const int y = (int)area.getY() + step * n + (int)(30.0f * s);
    return {x, y, width, height};
}

OscilloscopeWindow* OscilloscopeWindows::open (juce::Component& roll, QuillotoneAudioProcessor& processor,
                                                juce::Rectangle<float> area, float s,
                                                const std::function<void (OscilloscopeWindow&)>& feed)
{
    if (count() >= maxOpen)
        return nullptr;
    owner = &roll;
    tapped = &processor;
    auto window = std::make_unique<OscilloscopeWindow> (processor);
    window->setSampleRateAndTempo (processor.getSampleRate(), processor.getTempoBpm());
    window->setBounds (placement (area, s, count()));
    if (feed)
        feed (*window);
    // Posted: the cross is still in its press when it asks. The roll may be gone by then, or the
    // window closed with the others and another opened in its place.
    window->onClose = [this, safeRoll = juce::Component::SafePointer<juce::Component> (&roll)] (OscilloscopeWindow& w)
    {
        juce::MessageManager::callAsync ([this, safeRoll, safe = juce::Component::SafePointer<OscilloscopeWindow> (&w)]
        {
            if (safeRoll != nullptr && safe != nullptr)
                close (*safe);
        });
    };
    roll.addAndMakeVisible (*window);
    window->active = true;
    processor.setScopeActive (true);
    window->startTicking();
    window->toFront (false);
    windows.push_back (std::move (window));
    roll.repaint();
    return windows.back().get();
}

void OscilloscopeWindows::close (OscilloscopeWindow& w)
{
    const auto it = std::find_if (windows.begin(), windows.end(), [&w] (const std::unique_ptr<OscilloscopeWindow>& p) { return p.get() == &w; });
    if (it == windows.end())
        return;
    w.active = false;
    w.stopTicking();
    w.setVisible (false);
    if (auto* parent = w.getParentComponent())
        parent->removeChildComponent (&w);
    windows.erase (it); // deletes it; the others keep their order
    if (windows.empty())
        releaseTap (tapped);
    if (owner != nullptr)
        owner->repaint();
}

void OscilloscopeWindows::closeAll (juce::Component& roll, QuillotoneAudioProcessor* processor)
{
    for (auto& w : windows)
    {
        w->active = false;
        w->stopTicking();
        w->setVisible (false);
        if (auto* parent = w->getParentComponent())
            parent->removeChildComponent (w.get());
    }
    windows.clear();
    releaseTap (processor);
    roll.repaint();
}

void OscilloscopeWindows::releaseTap (QuillotoneAudioProcessor* processor)
{
    if (onAllClosed)
        onAllClosed();
    else if (processor != nullptr)
        processor->setScopeActive (false);
}
} // namespace quillotone
