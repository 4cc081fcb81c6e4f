#pragma once

#include <juce_core/juce_core.h>

// The plug-in load breadcrumbs log: one numbered line before every risky step of a load, so that
// a crash inside a plug-in's own code is traced to the step that was running.
namespace quillotone
{
    // Appends "HH:MM:SS.mmm  " + text + CR LF to "plugin_load_breadcrumbs.log" in the program's
    // application-data folder. Any thread; one process-wide lock keeps concurrent lines whole. The
    // run's first call replaces a log larger than 2 MiB by a single rotation line.
    void writeLoadBreadcrumb (const juce::String& text);

    juce::File getLoadBreadcrumbsFile();

    // The main editor's own lines in the same log: "HH:MM:SS  [host] " + text + CR LF. Never rotates.
    void appendHostBreadcrumb (const juce::String& text);

    // Another part's lines in the same log under the same lock: "HH:MM:SS  [" + tag + "] " + text +
    // CR LF (the plug-in scanner's are "scan"). Each write seeks to the file's end when it opens, so
    // two writers without the one lock would write over each other's lines.
    void appendTaggedBreadcrumb (const char* tag, const juce::String& text);

    namespace breadcrumbs
    {
        inline constexpr juce::int64 rotationLimitBytes = 2097152;
        inline constexpr const char* rotatedLine = "(rotated - older breadcrumbs discarded)";

        // Milliseconds since 1970; the writer reads the time through it.
        using Clock = juce::int64 (*)();
        void setClock (Clock clock) noexcept;

        // Forgets the log path, so the next write resolves it again and may rotate (a new "run").
        void restartRun();
    } // namespace breadcrumbs
} // namespace quillotone
