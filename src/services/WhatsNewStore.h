#pragma once

#include "model/ProgramVersion.h"

#include <juce_core/juce_core.h>

class AppSettings;

namespace quillotone
{
    // The release notes the program has seen: the count of news items not yet seen (no news service
    // feeds it yet, so 0), and the version whose notes were last shown, kept in the settings.
    class WhatsNewStore
    {
    public:
        static WhatsNewStore& instance();

        // Called on every tick of the editor's loop; cheap.
        void poll() noexcept { ++polls; }
        int unseenCount() const noexcept { return unseen; }
        // Fed by a news service; tests set it.
        void setUnseenCount (int count) noexcept { unseen = count < 0 ? 0 : count; }

        // Marks a version's notes as seen ("lastSeenWhatsNewVersion") and saves the settings.
        static void recordWhatsNewVersion (AppSettings& settings, const juce::String& version);

        // A runtime switch (never saved): the notes are marked seen without opening anything.
        bool suppressed = false;
        int getPollCount() const noexcept { return polls; }

    private:
        int unseen = 0, polls = 0;
    };

    // The version whose notes the program carries.
    inline constexpr const char* whatsNewVersion = programVersion;
} // namespace quillotone
