#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What the window grips and the posted window steps ask of the editor that owns them.
class EditorWindowHost
{
public:
    virtual ~EditorWindowHost() = default;
    virtual juce::Component& windowComponent() = 0;
    virtual void beginWindowResize() = 0;
    virtual void dragWindowResize (int dx, int dy) = 0;
    virtual void flushPendingResize() = 0;
    // The drag is over: the waiting size applied now, the resize no longer live.
    virtual void endWindowResize() = 0;
    // Sizes the editor at start-up and keeps it inside its display.
    virtual void applyInitialWindowSize (int width, int height, int minWidth, int minHeight) = 0;
    virtual bool isFullscreenWindow() const = 0;
};

// A resize grip: kind 0 the bottom-right corner, 1 the right edge, 2 the bottom edge.
class WindowGrip : public juce::Component
{
public:
    WindowGrip (EditorWindowHost& owner, int kind);

    int getKind() const noexcept { return kind; }
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    EditorWindowHost& owner;
    int kind = 0;
    juce::Point<int> startMouse;
};

std::unique_ptr<WindowGrip> makeWindowGrip (EditorWindowHost& owner, int kind);

// Posted steps: each holds a safe pointer and does nothing once the editor is gone.
void postInitialWindowSize (EditorWindowHost& editor, int width, int height, int minWidth, int minHeight);
void postFullscreenRefit (EditorWindowHost& editor);
// The refit itself: the top level over its display grown by 1 px each side; false when nothing moved.
bool refitFullscreenNow (juce::Component& editor);

// Fits a wanted size into the room the display leaves right of and below the component; true when
// it changed the size. Never bounds below 320 x 240, which wins over the minimum.
bool clampSizeToDisplay (const juce::Component& c, int& width, int& height, int minWidth, int minHeight, int margin);
// Sets the component's size inside its display, moving a standalone top-level window back inside.
void setSizeClampedToDisplay (juce::Component& c, int width, int height, int minWidth, int minHeight, int margin);

// The compatibility renderer switched at once in the window holding the component: engine 0 (the
// software renderer) when on, engine 1 when off. A window offering no such engine (Linux has the
// software one only) is left alone. Nothing happens while the component is not on screen.
void switchRenderingEngine (juce::Component& c, bool software);
