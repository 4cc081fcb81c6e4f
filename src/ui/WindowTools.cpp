/*
 * Resizes editor windows by hand and fits them to their display. A grip turns mouse movement into
 * offsets from the press point and passes begin, drag and end to its EditorWindowHost, which does
 * the resizing. Steps that have to wait for the message loop are posted with a safe pointer to the
 * host's component, while the size clamps act at once on the areas PlatformWindowing reports.
 * Everything here touches components and belongs on the message thread.
 */
#include "ui/WindowTools.h"

#include "ui/PlatformWindowing.h"

WindowGrip::WindowGrip (EditorWindowHost& o, int k) : owner (o), kind (k) {}

void WindowGrip::paint (juce::Graphics& g)
{
    // The edge grips paint nothing but still take the mouse.
    if (kind != 0)
        return;
    bool over = false, down = false;
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        // Hovering counts for a mouse or pen; a touch shows up through the dragging test below.
        if (source.getComponentUnderMouse() == this && (source.isMouse() || source.isPen()))
            over = true;
        if (source.isDragging() && source.getComponentUnderMouse() == this)
            over = down = true;
    }
    getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), over, down);
}

bool WindowGrip::hitTest (int x, int y)
{
    const int w = getWidth(), h = getHeight();
    // The width test also protects the division below.
    if (kind != 0 || w <= 0)
        return true;
    // Accepts the lower-right triangle plus a band of a quarter of the height: in a 16 x 16 grip
    // the column x = 0 starts at y = 12, and x = 15 takes the whole column.
    return y >= h - (h * x / w) - h / 4;
}

void WindowGrip::mouseDown (const juce::MouseEvent&)
{
    // Taken in screen coordinates, since the grip itself moves while the window is resized.
    startMouse = juce::Desktop::getMousePosition();
    owner.beginWindowResize();
}

void WindowGrip::mouseDrag (const juce::MouseEvent&)
{
    // The offset is the total since the press, not since the last event, so a skipped event loses
    // nothing.
    const auto d = juce::Desktop::getMousePosition() - startMouse;
    owner.dragWindowResize (kind == 2 ? 0 : d.x, kind == 1 ? 0 : d.y);
}

void WindowGrip::mouseUp (const juce::MouseEvent&)
{
    owner.endWindowResize();
}

std::unique_ptr<WindowGrip> makeWindowGrip (EditorWindowHost& owner, int kind)
{
    auto grip = std::make_unique<WindowGrip> (owner, kind);
    grip->setMouseCursor (kind == 0   ? juce::MouseCursor::BottomRightCornerResizeCursor
                          : kind == 1 ? juce::MouseCursor::LeftRightResizeCursor
                                      : juce::MouseCursor::UpDownResizeCursor);
    grip->setRepaintsOnMouseActivity (kind == 0);
    grip->setAlwaysOnTop (true);
    return grip;
}

//==================================================================================================
void postInitialWindowSize (EditorWindowHost& editor, int width, int height, int minWidth, int minHeight)
{
    juce::Component::SafePointer<juce::Component> safe (&editor.windowComponent());
    auto* host = &editor;
    // host is a plain pointer, used after the safe pointer shows that the window component is
    // alive; the host therefore has to live as long as that component.
    juce::MessageManager::callAsync ([safe, host, width, height, minWidth, minHeight]
    {
        if (safe != nullptr)
            host->applyInitialWindowSize (width, height, minWidth, minHeight);
    });
}

bool refitFullscreenNow (juce::Component& editor)
{
    auto* top = editor.getTopLevelComponent();
    const auto& windowing = PlatformWindowing::get();
    const auto display = windowing.displayFor (windowing.screenBoundsOf (*top));
    if (!display)
        return false;
    // A 1920 x 1080 display at 0, 0 gives -1, -1 with 1922 x 1082.
    const auto wanted = display->total.expanded (1);
    if (top->getBounds() == wanted)
        return false;
    top->setBounds (wanted);
    return true;
}

void postFullscreenRefit (EditorWindowHost& editor)
{
    juce::Component::SafePointer<juce::Component> safe (&editor.windowComponent());
    auto* host = &editor;
    juce::MessageManager::callAsync ([safe, host]
    {
        // Asked again on arrival, as the window may have left fullscreen since the step was
        // posted.
        if (safe != nullptr && host->isFullscreenWindow())
            refitFullscreenNow (*safe);
    });
}

//==================================================================================================
bool clampSizeToDisplay (const juce::Component& c, int& width, int& height, int minWidth, int minHeight, int margin)
{
    const auto& windowing = PlatformWindowing::get();
    if (!windowing.isOnDesktop (c))
        return false;
    const auto screen = windowing.screenBoundsOf (c);
    const auto display = windowing.displayFor (screen);
    if (!display || display->user.getWidth() < 200 || display->user.getHeight() < 200)
        return false;
    const auto area = display->user;
    const int maxW = area.getRight() - screen.getX() - margin;
    const int maxH = area.getBottom() - screen.getY() - margin;
    // With 310 px of room, a wanted 800 and a minimum of 400, the inner part gives 400 and the
    // outer limit of max (310, 320) brings it to 320.
    const int newW = std::min (std::max (minWidth, std::min (maxW, width)), std::max (maxW, 320));
    const int newH = std::min (std::max (minHeight, std::min (maxH, height)), std::max (maxH, 240));
    const bool changed = newW != width || newH != height;
    width = newW;
    height = newH;
    return changed;
}

void setSizeClampedToDisplay (juce::Component& c, int width, int height, int minWidth, int minHeight, int margin)
{
    const auto& windowing = PlatformWindowing::get();
    auto* top = c.getTopLevelComponent();
    const auto display = windowing.isOnDesktop (*top) ? windowing.displayFor (windowing.screenBoundsOf (*top))
                                                      : std::optional<PlatformWindowing::DisplayAreas>();
    if (!display || display->user.getWidth() < 200 || display->user.getHeight() < 200)
    {
        c.setSize (width, height);
        return;
    }
    const auto area = display->user;
    const int availW = std::max (0, area.getWidth() - 2 * margin), availH = std::max (0, area.getHeight() - 2 * margin);
    // What the top-level window adds around the component, such as its frame, has to fit the
    // display as well.
    const int extraW = std::max (0, top->getWidth() - c.getWidth()), extraH = std::max (0, top->getHeight() - c.getHeight());
    const int w = std::max (minWidth, std::min (availW - extraW, width));
    const int h = std::max (minHeight, std::min (availH - extraH, height));
    if (windowing.isStandalone())
    {
        // Resized first, because the position check below reads the top level's bounds afterwards.
        c.setSize (w, h);
        if (top == &c)
            return;
        auto b = windowing.screenBoundsOf (*top);
        const int loX = area.getX() + margin, loY = area.getY() + margin;
        // With an area starting at 0, a margin of 10 and 1900 available, a window 1000 wide may
        // sit at x = 10 to 910. An oversized window is pinned to the left margin.
        const int x = juce::jlimit (loX, std::max (loX, loX + availW - b.getWidth()), b.getX());
        const int y = juce::jlimit (loY, std::max (loY, loY + availH - b.getHeight()), b.getY());
        if (x != b.getX() || y != b.getY())
            top->setTopLeftPosition (x, y);
        return;
    }
    // Outside the standalone program the window is not moved, so the size is cut to the room right
    // of and below the component.
    int cw = w, ch = h;
    clampSizeToDisplay (c, cw, ch, minWidth, minHeight, margin);
    c.setSize (cw, ch);
}

void switchRenderingEngine (juce::Component& c, bool software)
{
    auto* top = c.getTopLevelComponent();
    auto* peer = top != nullptr && c.isShowing() ? top->getPeer() : nullptr;
    if (peer == nullptr)
        return;
    const int engine = software ? 0 : 1;
    if (engine < peer->getAvailableRenderingEngines().size())
        peer->setCurrentRenderingEngine (engine);
}
