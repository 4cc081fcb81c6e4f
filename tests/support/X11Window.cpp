#include "support/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace testenv
{
    namespace
    {
        std::optional<pid_t> windowPid (Display* d, Window w)
        {
            const Atom pidAtom = XInternAtom (d, "_NET_WM_PID", True);
            if (pidAtom == None)
                return std::nullopt;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            std::optional<pid_t> result;
            if (XGetWindowProperty (d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data) == Success
                && data != nullptr)
            {
                if (items == 1 && format == 32)
                    result = (pid_t) * reinterpret_cast<unsigned long*> (data);
                XFree (data);
            }
            return result;
        }

        void collect (Display* d, Window w, pid_t pid, Window& best, long& bestArea)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (d, w, &a) != 0 && a.map_state == IsViewable && windowPid (d, w) == pid)
            {
                const long area = (long)a.width * a.height;
                if (area > bestArea)
                {
                    best = w;
                    bestArea = area;
                }
            }
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree (d, w, &root, &parent, &children, &n) != 0)
            {
                for (unsigned int i = 0; i < n; ++i)
                    collect (d, children[i], pid, best, bestArea);
                if (children != nullptr)
                    XFree (children);
            }
        }
        // A window that went away between two requests is an answer, not a reason to exit.
        int ignoreErrors (Display*, XErrorEvent*)
        {
            return 0;
        }

        Window largestWindowOf (Display* d, pid_t pid)
        {
            Window best = 0;
            long area = 0;
            collect (d, DefaultRootWindow (d), pid, best, area);
            return area > 100 * 100 ? best : 0;
        }
    } // namespace

    X11Window::X11Window (Display* d, unsigned long w, pid_t p) : display (d), window (w), pid (p) {}

    X11Window::X11Window (X11Window&& other) noexcept : display (other.display), window (other.window), pid (other.pid)
    {
        other.display = nullptr;
    }

    bool X11Window::refind() const
    {
        XSync (display, False);
        const auto w = largestWindowOf (display, pid);
        if (w == 0)
            return false;
        window = w;
        return true;
    }

    X11Window::~X11Window()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    std::optional<X11Window> X11Window::findForProcess (pid_t pid, int limitMs)
    {
        XSetErrorHandler (ignoreErrors);
        Display* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return std::nullopt;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;
        do
        {
            if (const auto best = largestWindowOf (d, pid); best != 0)
                return X11Window (d, best, pid);
            juce::Thread::sleep (50);
        } while (juce::Time::getMillisecondCounter() < end);
        XCloseDisplay (d);
        return std::nullopt;
    }

    juce::Rectangle<int> X11Window::screenBounds() const
    {
        XWindowAttributes a {};
        if (XGetWindowAttributes (display, window, &a) == 0 || a.map_state != IsViewable)
            if (!refind() || XGetWindowAttributes (display, window, &a) == 0)
                return {};
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }

    bool X11Window::waitForSize (int width, int height, int limitMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;
        do
        {
            const auto b = screenBounds();
            if (b.getWidth() == width && b.getHeight() == height)
                return true;
            juce::Thread::sleep (50);
        } while (juce::Time::getMillisecondCounter() < end);
        return false;
    }

    juce::Image X11Window::capture() const
    {
        const auto b = screenBounds();
        if (b.isEmpty())
            return {};
        XImage* x = XGetImage (display, window, 0, 0, (unsigned)b.getWidth(), (unsigned)b.getHeight(), AllPlanes, ZPixmap);
        if (x == nullptr)
            return {};
        juce::Image image (juce::Image::RGB, b.getWidth(), b.getHeight(), false);
        for (int yy = 0; yy < b.getHeight(); ++yy)
            for (int xx = 0; xx < b.getWidth(); ++xx)
            {
                const auto p = XGetPixel (x, xx, yy);
                image.setPixelAt (xx, yy, juce::Colour ((juce::uint8)((p & x->red_mask) >> 16), (juce::uint8)((p & x->green_mask) >> 8),
                                                        (juce::uint8)(p & x->blue_mask)));
            }
        XDestroyImage (x);
        return image;
    }

    bool X11Window::savePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    void X11Window::moveMouse (juce::Point<int> p) const
    {
        const auto b = screenBounds();
        XTestFakeMotionEvent (display, -1, b.getX() + p.x, b.getY() + p.y, CurrentTime);
        XFlush (display);
    }

    void X11Window::click (juce::Point<int> p, int button) const
    {
        moveMouse (p);
        juce::Thread::sleep (30);
        XTestFakeButtonEvent (display, (unsigned)button, True, CurrentTime);
        XFlush (display);
        juce::Thread::sleep (30);
        XTestFakeButtonEvent (display, (unsigned)button, False, CurrentTime);
        XFlush (display);
    }

    void X11Window::typeKey (const char* keySymName) const
    {
        const auto code = XKeysymToKeycode (display, XStringToKeysym (keySymName));
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
    }

    std::optional<juce::Point<int>> findOutlineCorner (const juce::Image& image, juce::Colour outline)
    {
        for (int y = 0; y + 1 < image.getHeight(); ++y)
            for (int x = 0; x + 1 < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == outline && image.getPixelAt (x + 1, y) == outline && image.getPixelAt (x, y + 1) == outline)
                    return juce::Point<int> (x, y);
        return std::nullopt;
    }
} // namespace testenv
