#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The built-in instruments' card in the synth view: a dark card with a title bar (float and close
// buttons, a resize grip) whose body is the current page's panel, or, while that panel floats in
// a window of its own, a notice with a "Re-dock" button. The editor owns the four panels and
// decides what choosing, floating and closing mean; the shell lays out and decorates. Message
// thread only.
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
    // The one table of page titles: the card, the floating window and the parameter strip.
    static juce::String pageTitle (int page);
    juce::String getPageTitle() const { return pageTitle (page); }
    // What the shell says while the panel floats.
    juce::String getNoticeText() const { return getPageTitle() + " is floating"; }

    // The four panels in page order (not owned; the editor keeps them for the shell's life).
    BuiltInSynthShell (juce::Component* synthPanel, juce::Component* samplerPanel, juce::Component* soundFontPanel,
                       juce::Component* kitPanel);
    ~BuiltInSynthShell() override;

    juce::Component* getPanel (int p) const noexcept { return panels[(size_t) juce::jlimit (0, pageCount - 1, p)]; }

    // Shows the page (and the shell). While detached only the page and the notice change.
    void showPage (int page);
    // The same, the page counting as chosen (the editor restores a chosen page on its own).
    void showSynthPage() { choosePage (synthPage); }
    void showSamplerPage() { choosePage (samplerPage); }
    void showSoundFontPage() { choosePage (soundFontPage); }
    void showKitPage() { choosePage (kitPage); }
    void choosePage (int p)
    {
        pageChosen = true;
        showPage (p);
    }
    int getPage() const noexcept { return page; }
    // Set by every chosen page; the editor clears it when it closes or hides the shell.
    bool pageChosen = false;
    bool detached = false;
    // true: the current panel went into the floating window, the ones still here hide; false:
    // all four come back and the current page shows.
    void setDetached (bool isDetached);

    // The title bar's float and close buttons and the notice's "Re-dock" (empty ones are skipped).
    std::function<void()> onDetach, onClose, onDockBack;

    // The card in the shell's coordinates, from the size override and the offset.
    juce::Rectangle<float> getCardBounds() const;
    static constexpr float offsetLimit = 4000.0f;
    juce::Point<float> getCardOffset() const noexcept { return offset; }
    juce::Rectangle<float> getFloatButtonBounds() const noexcept { return floatButton; }
    juce::Rectangle<float> getCloseButtonBounds() const noexcept { return closeButton; }
    juce::Rectangle<float> getRedockButtonBounds() const noexcept { return redockButton; }
    juce::Rectangle<float> getGripBounds() const;
    int titleBarHeight() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updatePageVisibility();
    void paintCard (juce::Graphics&, float s);
    void paintNotice (juce::Graphics&, float s);

    enum class Drag
    {
        none,
        moving,
        resizing
    };

    std::array<juce::Component*, pageCount> panels {};
    int page = synthPage;
    juce::Point<float> sizeOverride, offset;
    Drag drag = Drag::none;
    juce::Point<float> dragStartMouse, dragStartOffset;
    juce::Rectangle<float> dragStartCard;
    juce::Point<float> lastMouse {-100.0f, -100.0f};
    bool gripHover = false, floatHover = false, closeHover = false;
    juce::Rectangle<float> floatButton, closeButton, redockButton;
};
