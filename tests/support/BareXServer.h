#pragma once

// A bare X server (Xvfb, no window manager) lacks the window-manager atoms, and the framework
// then sets a window property with atom 0, which the server refuses with a fatal error. Interning
// the atoms first, as a window manager would have, lets a test put real windows on the screen.
// Linking BareXServer.cpp does it before main; the call is there for a display opened later.
namespace testx
{
    void internWindowManagerAtoms();
}
