/*
 * Reads single screen pixels over an X connection that the sampler opens when built and closes
 * when destroyed. Each sample asks for the root window's current size, rejects points outside it,
 * fetches a 1 by 1 image and widens its colour channels to eight bits. Error traps surround the
 * requests, so a failure turns into a false result.
 */
#include "pianoroll/eyedropper/ScreenSampler.h"

#include "ui/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillotone
{
namespace
{
    // A channel of a pixel through its mask, widened to 0..255.
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        // An empty mask has no set bit, so the loop below would never end.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        int bits = 0;
        while (((mask >> (shift + bits)) & 1u) != 0)
            ++bits;
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = (1ul << bits) - 1ul;
        // Adding half of top rounds to nearest. For a 5-bit channel top is 31, so 16 gives (4080 +
        // 15) / 31 = 132 and 31 gives 255.
        return (juce::uint8) ((value * 255ul + top / 2ul) / top);
    }

    class X11ScreenSampler final : public ScreenSampler
    {
    public:
        X11ScreenSampler() : display (XOpenDisplay (nullptr)) {}
        ~X11ScreenSampler() override
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        bool sample (juce::Point<int> p, juce::Colour& out) override
        {
            if (display == nullptr)
                return false;
            const Window root = DefaultRootWindow (display);
            XWindowAttributes attributes{};
            {
                x11::ScopedErrorTrap trap (display);
                if (XGetWindowAttributes (display, root, &attributes) == 0 || trap.failed())
                    return false;
            }
            // Outside the root window the read itself raises an error: checked first.
            if (p.x < 0 || p.y < 0 || p.x >= attributes.width || p.y >= attributes.height)
                return false;
            XImage* image = nullptr;
            bool failed = false;
            {
                x11::ScopedErrorTrap trap (display);
                image = XGetImage (display, root, p.x, p.y, 1, 1, AllPlanes, ZPixmap);
                // Kept in a variable because the trap ends with this scope, while the image must
                // still be freed.
                failed = trap.failed();
            }
            if (image == nullptr)
                return false;
            const unsigned long pixel = XGetPixel (image, 0, 0);
            const auto r = channel (pixel, image->red_mask), g = channel (pixel, image->green_mask), b = channel (pixel, image->blue_mask);
            // Freed before failed is tested, so an image that arrived along with an error does not
            // leak.
            XDestroyImage (image);
            if (failed)
                return false;
            out = juce::Colour (r, g, b, (juce::uint8) 255);
            return true;
        }

    private:
        Display* display;
    };
} // namespace

std::unique_ptr<ScreenSampler> makeX11ScreenSampler() { return std::make_unique<X11ScreenSampler>(); }
} // namespace quillotone
