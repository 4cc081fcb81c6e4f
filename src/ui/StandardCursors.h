#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pointer shapes by the framework's names. On X11 the framework makes its dragging-hand and
// copying cursors from GIF bytes read by its own GIF reader, which reads before its buffer; those
// two are drawn here instead, each one shared cursor so that comparing cursors still works. Every
// other type is the framework's. Message thread.
juce::MouseCursor standardCursor (juce::MouseCursor::StandardCursorType type);
