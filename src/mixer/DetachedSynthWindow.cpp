#include "mixer/DetachedSynthWindow.h"

#include "ui/StyleFonts.h"

FloatContentHost::FloatContentHost()
{
    for (auto* b : { &redockButton, &refreshButton, &pinButton })
        addAndMakeVisible (b);
    redockButton.onClick = [this] { if (onRedock) onRedock(); };
    refreshButton.onClick = [this] { if (onRefresh) onRefresh(); };
    pinButton.onClick = [this] { if (onPin) onPin(); };
}

void FloatContentHost::setPanel (juce::Component* p)
{
    panel = p;
    if (p != nullptr)
    {
        p->setVisible (true);
        addAndMakeVisible (p);
    }
    resized();
}

void FloatContentHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0A0E16u));
}

void FloatContentHost::resized()
{
    auto area = getLocalBounds();
    auto row = area.removeFromTop (30).reduced (4);
    for (auto* b : { &pinButton, &refreshButton, &redockButton })
        b->setBounds (row.removeFromRight (72).reduced (2, 0));
    if (auto* p = panel.getComponent(); p != nullptr && p->getParentComponent() == this)
        p->setBounds (area);
}

DetachedSynthWindow::DetachedSynthWindow (const juce::String& name, std::function<void()> onClose)
    : juce::DocumentWindow (name, juce::Colour (0xFF0A0E16u), juce::DocumentWindow::closeButton), closeRequested (std::move (onClose))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
}

void DetachedSynthWindow::closeButtonPressed()
{
    if (closeRequested)
        closeRequested();
}
