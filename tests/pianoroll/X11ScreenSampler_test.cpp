/*
 * Checks the colours that makeX11ScreenSampler reads against pixels whose colour is known in
 * advance. Each test arranges a screen first, through X11Session windows, a second server or an
 * unset DISPLAY, then makes a sampler and compares both its return value and the colour it leaves
 * behind. DISPLAY and the Xlib error handler belong to the whole process, so small scoped types
 * change them and put them back. That makes order matter: the variable has to be in place before
 * the sampler is made and has to outlive its use.
 */
#include "pianoroll/eyedropper/ScreenSampler.h"
#include "support/TestDisplay.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"
#include "ui/X11ErrorTrap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <optional>

// The eyedropper's X11 screen reader against real servers: a plain window filled with one colour
// read back exactly (and as ImageMagick reads it), points off the screen refused without an X
// error ending the process, no display at all, and a 16-bit screen.

using quillotone::makeX11ScreenSampler;

namespace
{
    // DISPLAY set (or unset, for nullptr) while this lives.
    struct DisplayVariable
    {
        // Empty when DISPLAY was not set at all, so the destructor can tell that apart from a
        // variable set to an empty string.
        std::optional<std::string> before;
        explicit DisplayVariable (const char* value)
        {
            // The text is copied, because the pointer from getenv may no longer be valid once
            // setenv or unsetenv has run.
            if (const char* d = std::getenv ("DISPLAY"))
                before = d;
            if (value != nullptr)
                ::setenv ("DISPLAY", value, 1);
            else
                ::unsetenv ("DISPLAY");
        }
        ~DisplayVariable()
        {
            if (before)
                ::setenv ("DISPLAY", before->c_str(), 1);
            else
                ::unsetenv ("DISPLAY");
        }
    };

    // Xlib's own handler, which ends the process on any error, while this lives.
    struct DefaultXErrorHandler
    {
        // Passing null reinstalls Xlib's default handler and returns the one that was active, so
        // this initialiser both makes the switch and remembers what to restore.
        XErrorHandler before = XSetErrorHandler (nullptr);
        ~DefaultXErrorHandler() { XSetErrorHandler (before); }
    };

    // One pixel of the root window as ImageMagick's import reads it; none when it fails.
    std::optional<juce::Colour> importPixel (juce::Point<int> p, const juce::File& folder)
    {
        // The point is part of the name, so reads of different points do not share an image.
        const auto file = folder.getChildFile ("import-" + juce::String (p.x) + "-" + juce::String (p.y) + ".png");
        juce::ChildProcess import;
        if (!import.start (juce::StringArray {"import", "-window", "root", "-crop", "1x1+" + juce::String (p.x) + "+" + juce::String (p.y),
                                              "+repage", file.getFullPathName()}))
            return std::nullopt;
        // The exit code counts only after the process has ended, so the wait comes first; a
        // timeout gives no colour either.
        if (!import.waitForProcessToFinish (testenv::waitCeilingMs) || import.getExitCode() != 0)
            return std::nullopt;
        const auto image = juce::ImageFileFormat::loadFrom (file);
        if (!image.isValid())
            return std::nullopt;
        return image.getPixelAt (0, 0);
    }
} // namespace

TEST (X11ScreenSampler, ReadsAFilledWindowExactlyAndRefusesPointsOffTheScreen)
{
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    const juce::Rectangle<int> area (300, 200, 160, 120);
    const auto window = x11.showFilledWindow (area, juce::Colour (0xFFFF3366u), testenv::waitCeilingMs);
    ASSERT_NE (window, 0u) << "the filled window shows";

    auto sampler = makeX11ScreenSampler();
    juce::Colour c;
    ASSERT_TRUE (sampler->sample (area.getCentre(), c));
    EXPECT_EQ (c.getARGB(), 0xFFFF3366u);
    // getBottomRight lies just outside the rectangle: 300 + 160 and 200 + 120 give (460, 320), so
    // the last filled pixel is (459, 319).
    ASSERT_TRUE (sampler->sample (area.getBottomRight() - juce::Point<int> (1, 1), c));
    EXPECT_EQ (c.getARGB(), 0xFFFF3366u) << "its last pixel";
    ASSERT_TRUE (sampler->sample (area.getBottomRight(), c));
    EXPECT_NE (c.getARGB(), 0xFFFF3366u) << "the first one past it";

    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("x11-sampler").string()));
    const auto imported = importPixel (area.getCentre(), folder);
    ASSERT_TRUE (imported.has_value()) << "import ran";
    EXPECT_EQ (imported->getARGB(), 0xFFFF3366u);

    {
        // Off the root window: refused before any read, so even Xlib's own handler sees nothing.
        DefaultXErrorHandler strict;
        // One negative point, one far to the right, then the first column and the first row past a
        // 1920 by 1080 screen.
        for (const auto p : {juce::Point<int> (-5, -5), juce::Point<int> (5000, 10), juce::Point<int> (1920, 0), juce::Point<int> (0, 1080)})
        {
            // Set again for each point, so a refused read that still wrote a colour shows up at
            // that very point.
            c = juce::Colour (0xFF010203u);
            EXPECT_FALSE (sampler->sample (p, c)) << p.toString();
            EXPECT_EQ (c.getARGB(), 0xFF010203u) << "untouched";
        }
        EXPECT_TRUE (sampler->sample ({1919, 1079}, c)) << "the screen's last pixel";

        // A read that does fail is caught by the trap instead of ending the process.
        Display* d = XOpenDisplay (nullptr);
        ASSERT_NE (d, nullptr);
        {
            quillotone::x11::ScopedErrorTrap trap (d);
            // Column 5000 is outside the root window, so the server answers with an error and
            // XGetImage returns null.
            XImage* image = XGetImage (d, DefaultRootWindow (d), 5000, 10, 1, 1, AllPlanes, ZPixmap);
            EXPECT_EQ (image, nullptr);
            EXPECT_TRUE (trap.failed());
        }
        {
            // A new trap on the same connection has to start without the failure that the previous
            // one recorded.
            quillotone::x11::ScopedErrorTrap trap (d);
            XImage* image = XGetImage (d, DefaultRootWindow (d), 10, 10, 1, 1, AllPlanes, ZPixmap);
            EXPECT_NE (image, nullptr);
            if (image != nullptr)
                XDestroyImage (image);
            EXPECT_FALSE (trap.failed()) << "a trap counts only its own errors";
        }
        XCloseDisplay (d);
    }
    EXPECT_TRUE (sampler->sample (area.getCentre(), c)) << "the connection still reads";
    x11.destroyWindow (window);
}

TEST (X11ScreenSampler, WithoutADisplayNothingIsRead)
{
    // Lives to the end of the test, so neither making the sampler nor sampling finds a server
    // name.
    const DisplayVariable none (nullptr);
    auto sampler = makeX11ScreenSampler();
    juce::Colour c (0xFF010203u);
    EXPECT_FALSE (sampler->sample ({10, 10}, c));
    EXPECT_EQ (c.getARGB(), 0xFF010203u);
}

TEST (X11ScreenSampler, ASixteenBitScreenDecodesThroughItsMasks)
{
    testx::ExtraServer server ("640x480x16");
    ASSERT_TRUE (server.running());
    testenv::X11Session x11 (server.name().c_str());
    ASSERT_TRUE (x11.isOpen());
    struct Case
    {
        // Every channel is either 0 or 255. Sixteen bits cannot hold eight for each channel, so
        // values in between might not come back exactly, while these extremes can.
        juce::Colour colour;
        juce::Rectangle<int> area;
    } cases[] = {
        {juce::Colour (0xFFFF0000u), {20, 20, 60, 60}},
        {juce::Colour (0xFF00FF00u), {100, 20, 60, 60}},
        {juce::Colour (0xFF0000FFu), {180, 20, 60, 60}},
        {juce::Colour (0xFFFFFFFFu), {260, 20, 60, 60}},
    };
    for (const auto& k : cases)
        ASSERT_NE (x11.showFilledWindow (k.area, k.colour, testenv::waitCeilingMs), 0u) << k.colour.toDisplayString (true);

    // The session above was given the server's name directly; the sampler takes none, so DISPLAY
    // has to point to this server before it is made.
    const DisplayVariable other (server.name().c_str());
    auto sampler = makeX11ScreenSampler();
    for (const auto& k : cases)
    {
        juce::Colour c;
        ASSERT_TRUE (sampler->sample (k.area.getCentre(), c));
        EXPECT_EQ (c.getARGB(), k.colour.getARGB()) << "read " << c.toDisplayString (true);
    }
    juce::Colour c;
    // Columns run from 0 to 639. The point would be valid on a 1920 wide screen, so the bounds
    // must come from the server in use.
    EXPECT_FALSE (sampler->sample ({640, 10}, c)) << "this screen is 640 wide";
}
