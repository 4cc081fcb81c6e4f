#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The built-in instruments' panel in the synth view: one page each for the synthesizer, the
// sampler, the SoundFont player and the drum kit, with a tab row to choose among them. It
// remembers the page shown last and whether the user chose one, and whether it floats in a window
// of its own. The instruments' own controls grow inside the pages.
class BuiltInSynthShell : public juce::Component
{
public:
    enum Page
    {
        synthPage = 0,
        samplerPage = 1,
        soundFontPage = 2,
        kitPage = 3
    };
    static constexpr int pageCount = 4;
    static juce::String pageTitle (int page);

    BuiltInSynthShell();

    // Shows the page (and the shell); a page picked on the tab row also counts as chosen.
    void showPage (int page);
    int getPage() const noexcept { return page; }
    bool pageChosen = false;
    bool detached = false;

    // The page the user picked on the tab row (the editor selects that instrument).
    std::function<void (int page)> onPageChosen;
    // The MIDI routing dialog on its instrument page (the editor opens it).
    std::function<void()> onRouting;

    juce::Rectangle<int> getTabArea (int page) const;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int page = synthPage;
};
