#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The content of a detached synth window: a toolbar of pills (RE-DOCK, PINNED/AUTO and the Space
// target) above one editor component, not owned: the hosted synth's editor or the built-in
// instrument panel (which also gets a Refresh button). A resizable editor fills the area under the
// toolbar, a fixed one keeps its size, centred. Polls the interface scale every 250 ms and grows
// the window by the toolbar's change. Message thread.
class FloatContentHost : public juce::Component, private juce::Timer
{
public:
    FloatContentHost();
    ~FloatContentHost() override;

    // The pills' callbacks: released on RE-DOCK, on PINNED/AUTO, and after SPACE flipped
    // "synthSpaceLock". The Refresh button shows only while onRefresh is set.
    std::function<void()> onRedock, onPin, onSpace, onRefresh;

    void setEditor (juce::Component* editor, bool resizable);
    void setPanel (juce::Component* panel) { setEditor (panel, true); }
    juce::Component* getEditor() const noexcept { return editor.getComponent(); }
    juce::Component* getPanel() const noexcept { return getEditor(); }
    bool isEditorResizable() const noexcept { return editorResizable; }
    // Forgets the editor without touching it (it is being deleted).
    void forgetEditor();

    static int toolbarHeight (float scale) { return juce::roundToInt (32.0f * scale); }
    enum Pill
    {
        redockPill = 0,
        pinPill,
        spacePill,
        numPills
    };
    juce::Rectangle<float> getPillBounds (int pill) const { return pills[(size_t) pill]; }
    bool isHovered (int pill) const { return hovered[(size_t) pill]; }
    int getScalePercent() const noexcept { return scalePercent; }
    // One pass of the scale poll (the timer calls it).
    void followScale();

    juce::TextButton refreshButton {"Refresh"};

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { followScale(); }
    void layoutPills (float scale);
    int pillAt (juce::Point<float> p, float grow) const;

    juce::Component::SafePointer<juce::Component> editor;
    bool editorResizable = false;
    int scalePercent = 100;
    std::array<juce::Rectangle<float>, numPills> pills;
    std::array<bool, numPills> hovered {}, pressed {};
};

// The window's own size rule for a hosted editor: the window's limits, then the plug-in's own
// constrainer on the area under the toolbar, the edge opposite the dragged one held. The first
// three corrections of one window go to the breadcrumb log.
class FloatEditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    juce::ComponentBoundsConstrainer* pluginConstrainer = nullptr; // not owned; null for fixed editors
    int logCount = 0;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override;
};

// The desktop window of a detached synth: "<name> - Quillotone" on the system's title bar with
// minimise and close, resizable without a corner resizer, above all windows while
// "detachedSynthOnTop" is on, never taking the keyboard focus. Its close button only asks the owner
// (onClose); the owner deletes it. Message thread.
class DetachedSynthWindow : public juce::DocumentWindow
{
public:
    // Without onDesktop the window stays off the screen (headless tests).
    DetachedSynthWindow (const juce::String& name, std::function<void()> onClose, bool onDesktop = true);
    ~DetachedSynthWindow() override;

    std::function<void()> onClose;
    void closeButtonPressed() override;

    static constexpr juce::uint32 backgroundArgb = 0xFF0A0E1Au;
};
