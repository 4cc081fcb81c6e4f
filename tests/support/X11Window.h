#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <sys/types.h>

typedef struct _XDisplay Display;

namespace testenv
{
    // One top-level window of a child program on the test display: found by the program's pid,
    // captured with XGetImage, driven with XTest input.
    class X11Window
    {
    public:
        ~X11Window();
        X11Window (X11Window&&) noexcept;
        X11Window& operator= (X11Window&&) = delete;

        // The largest mapped window that the process owns, waiting for it up to the limit.
        static std::optional<X11Window> findForProcess (pid_t pid, int limitMs);

        // The window's size and its place on the screen.
        juce::Rectangle<int> screenBounds() const;
        // Waits until the window has this size; false at the limit.
        bool waitForSize (int width, int height, int limitMs) const;

        // The window's pixels now (opaque RGB).
        juce::Image capture() const;
        static bool savePng (const juce::Image& image, const juce::File& file);

        // Pointer input at window coordinates, through XTest.
        void moveMouse (juce::Point<int> p) const;
        void click (juce::Point<int> p, int button = 1) const;
        void typeKey (const char* keySymName) const;

    private:
        X11Window (Display* display, unsigned long window, pid_t pid);
        // The program may replace its window (a new title bar makes a new one): look it up again.
        bool refind() const;
        Display* display = nullptr;
        mutable unsigned long window = 0;
        pid_t pid = 0;
    };

    // Where a component that paints the given 1-pixel outline colour at its top-left corner sits
    // in a captured image: the first pixel with that colour to its right and below as well.
    std::optional<juce::Point<int>> findOutlineCorner (const juce::Image& image, juce::Colour outline);
} // namespace testenv
