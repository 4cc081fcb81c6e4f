#pragma once

#include "processor/voicebus/VoiceRoutes.h"

#include <juce_core/juce_core.h>

#include <memory>

// The "VoiceRoutes" section: one "R" element per voice route plus the panel's slot and spacing texts.
namespace quillotone
{
    std::unique_ptr<juce::XmlElement> writeVoiceRoutes (const VoiceRouteSettings& routes);
    void writeVoiceRoute (juce::XmlElement& section, const char* name, const VoiceRouteSetting& route);

    // Applies the element: each route takes the first "R" of its exact name, and only the settings that
    // element carries; "slots" and "spacing" replace the texts when present (cleaned of entries that are
    // no route number, or no spacing). Raises voiceRoutesChanged.
    void readVoiceRoutes (VoiceRouteSettings& routes, const juce::XmlElement& section);
    void readVoiceRoute (const juce::XmlElement& routeElement, VoiceRouteSetting& route);
} // namespace quillotone
