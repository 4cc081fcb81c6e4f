#pragma once

#include <juce_core/juce_core.h>

// One "[host]" line with the local time appended to "plugin_load_breadcrumbs.log" in the
// application-data folder, CR LF line ends, the file opened and closed per line so the line is on
// disk even if a plug-in crashes the host right after. Nothing is written when the folder cannot be
// had; failures are swallowed.
void appendHostBreadcrumb (const juce::String& text);
// The same into a given folder (tests).
void appendHostBreadcrumbTo (const juce::File& folder, const juce::String& text);
