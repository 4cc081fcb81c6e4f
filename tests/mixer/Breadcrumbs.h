#pragma once

// The host breadcrumb log as a test reads it: where it ends now, and the lines written since,
// without their time stamps, optionally only those holding some text.

#include "hosting/LoadBreadcrumbs.h"

namespace mixertest
{
    inline juce::int64 breadcrumbLength()
    {
        const auto file = quillotone::getLoadBreadcrumbsFile();
        return file.existsAsFile() ? file.getSize() : 0;
    }

    inline juce::StringArray breadcrumbsSince (juce::int64 from, const juce::String& holding = {})
    {
        juce::StringArray out;
        const auto file = quillotone::getLoadBreadcrumbsFile();
        if (!file.existsAsFile())
            return out;
        juce::FileInputStream in (file);
        in.setPosition (from);
        juce::StringArray lines;
        lines.addLines (in.readEntireStreamAsString());
        for (const auto& line : lines)
            if (line.isNotEmpty() && (holding.isEmpty() || line.contains (holding)))
                out.add (line.fromFirstOccurrenceOf ("[host] ", false, false));
        return out;
    }
} // namespace mixertest
