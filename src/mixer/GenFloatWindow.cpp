#include "mixer/GenFloatWindow.h"

GenFloatWindow::GenFloatWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xFF0A0E1Au),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);
}

GenFloatWindow::~GenFloatWindow()
{
    onClose = nullptr;
    clearContentComponent();
}

void GenFloatWindow::closeButtonPressed()
{
    if (auto close = onClose)
        close();
}
