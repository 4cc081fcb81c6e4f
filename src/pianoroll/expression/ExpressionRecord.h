#pragma once

class QuillotoneAudioProcessor;
class PianoRollEditor;

namespace quillotone::expression
{
// The panel's REC switches handed to the processor (the main editor's tick): the pressure, slide
// and pan flags every time, the armed automation lanes as (controller, channel) when that list
// changed since the last hand-off.
void handRecordFlags (PianoRollEditor&, QuillotoneAudioProcessor&);
} // namespace quillotone::expression
