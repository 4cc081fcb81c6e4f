#pragma once

namespace quillotone
{
    // Makes the processor open QuillotoneAudioProcessorEditor as its window (see
    // processor/EditorMaker.h). Called by the program's entry points; a program that links the
    // editor's code gets it installed at start-up as well.
    void installQuillotoneEditor() noexcept;
} // namespace quillotone
