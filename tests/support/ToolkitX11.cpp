// The toolkit's own X connection, for tests that must order an X event against the message loop.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "support/X11Window.h"

namespace testenv
{
ToolkitDelivery deliverConfigureNotifyToEmbedding (unsigned long window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return ToolkitDelivery::noEvent;
    XEvent event {};
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // The round trip brings in everything the server sent before it.
        XSync (display, False);
        if (XCheckTypedWindowEvent (display, (::Window) window, ConfigureNotify, &event) != True)
            return ToolkitDelivery::noEvent;
    }
    // What the toolkit's loop does with an event it reads (its window message dispatch asks the
    // embeddings first).
    return juce::juce_handleXEmbedEvent (nullptr, &event) ? ToolkitDelivery::delivered : ToolkitDelivery::notEmbedded;
}
} // namespace testenv
