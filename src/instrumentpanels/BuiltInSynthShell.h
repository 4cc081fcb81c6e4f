#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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

    // The four instruments' panels, one per page (not owned; they must outlive the shell's use).
    void setPanels (std::array<juce::Component*, pageCount> pagePanels);
    juce::Component* getPanel (int p) const noexcept { return panels[(size_t) juce::jlimit (0, pageCount - 1, p)]; }

    // Shows the page (and the shell); a page picked on the tab row also counts as chosen.
    void showPage (int page);
    // The same, the page counting as chosen.
    void showSynthPage() { choosePage (synthPage); }
    void showSamplerPage() { choosePage (samplerPage); }
    void showSoundFontPage() { choosePage (soundFontPage); }
    void showKitPage() { choosePage (kitPage); }
    int getPage() const noexcept { return page; }
    bool pageChosen = false;
    bool detached = false;
    // The editor tells the shell when it went into its own window and when it came back.
    void setDetached (bool isDetached);

    std::function<void()> onDetach, onParametersChanged, onClose, onDockBack;

    // The page the user picked on the tab row (the editor selects that instrument).
    std::function<void (int page)> onPageChosen;
    // The MIDI routing dialog on its instrument page (the editor opens it).
    std::function<void()> onRouting;

    juce::Rectangle<int> getTabArea (int page) const;
    juce::Rectangle<int> getPanelArea() const;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void choosePage (int p)
    {
        pageChosen = true;
        showPage (p);
    }
    int page = synthPage;
    std::array<juce::Component*, pageCount> panels {};
};
