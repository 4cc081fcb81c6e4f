#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// "What's New" over the whole editor: a card with the News and Release Notes tabs, the "Show new
// items on startup" box and Close. Without a news feed the News tab shows its empty state and the
// Release Notes tab the notes this build carries. Every way out (Close, the cross, a click on the
// backdrop, Escape) marks the news seen, records the version as shown and calls onClose; the owner
// removes and deletes it.
class WhatsNewDialog : public juce::Component
{
public:
    enum HitTarget
    {
        none = 0,
        closeButton = 1,
        startupToggle = 3,
        closeIcon = 9,
        newsTab = 100,
        notesTab = 101,
    };

    WhatsNewDialog (bool preferNews, juce::String appVersion);

    std::function<void()> onClose;

    int getActiveTab() const noexcept { return activeTab; }
    juce::Rectangle<float> getPanelBounds() const;
    juce::Rectangle<float> getTabBounds (int tab) const;
    juce::Rectangle<float> getCloseIconBounds() const;
    juce::Rectangle<float> getCloseButtonBounds() const;
    juce::Rectangle<float> getStartupToggleBounds() const;
    HitTarget hitTestTarget (juce::Point<float> p) const;

    // The notes this build carries: section headings and their items.
    struct NoteSection
    {
        juce::String heading;
        juce::StringArray items;
    };
    static std::vector<NoteSection> builtInNoteSections();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void dismiss();
    void paintNews (juce::Graphics&, juce::Rectangle<float> area);
    void paintNotes (juce::Graphics&, juce::Rectangle<float> area);

    float headerHeight = 0.0f, tabBarHeight = 0.0f, footerHeight = 0.0f;
    juce::String appVersion;
    int activeTab = 1;
    int hoverTarget = none;
};
