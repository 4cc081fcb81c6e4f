#pragma once

// Drags files out of our windows into other programs (file managers, hosts, editors) over the X11
// drag-and-drop protocol (XDND), as a drag source of our own: the framework's X11 drag source makes
// its dragging-hand cursor from GIF bytes that its GIF reader reads before its buffer, on every
// drag. Our source talks to the drop target over a display connection of its own, so the
// framework's windows keep their pointer events (the press that started the drag still ends in a
// mouse-up). Message thread.
#include <juce_core/juce_core.h>

namespace quillotone
{
// Starts dragging `files` (absolute paths) from the press now held; the drop ends on its own once
// the button is released. False when nothing was started: no files, no display, no button held, or
// a drag of ours already running.
bool dragFilesOut (const juce::StringArray& files);

// The "text/uri-list" a target receives for these paths: one file:// URI a line, each ended by
// CR LF, every byte outside the unreserved characters and "/" written as %XX.
juce::String fileUriList (const juce::StringArray& files);

// Whether a drag of ours is running (for tests: the drop finished, was refused or timed out).
bool isDraggingFilesOut();
} // namespace quillotone
