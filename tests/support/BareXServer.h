#pragma once

// A bare X server (Xvfb, no window manager) lacks the window-manager atoms, and the framework
// then sets a window property with atom 0, which the server refuses with a fatal error. Interning
// the atoms first, as a window manager would have, lets a test put real windows on the screen. The
// test main does it on the program's own server; the returned connection stays open for the
// program's life, since a bare server forgets its atoms when its last client leaves.
struct _XDisplay;

namespace testx
{
    _XDisplay* internWindowManagerAtoms();
}
