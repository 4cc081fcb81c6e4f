#include "services/WhatsNewStore.h"

#include "settings/AppSettings.h"

namespace quillotone
{
    WhatsNewStore& WhatsNewStore::instance()
    {
        // QUILLOTONE_SUPPRESS_WHATS_NEW=1 starts suppressed: automated runs of the program (the
        // test suites) are not covered by the release notes on their first start.
        static WhatsNewStore store = []
        {
            WhatsNewStore s;
            s.suppressed = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_SUPPRESS_WHATS_NEW", {}) == "1";
            return s;
        }();
        return store;
    }

    void WhatsNewStore::recordWhatsNewVersion (AppSettings& settings, const juce::String& version)
    {
        if (settings.lastSeenWhatsNewVersion == version)
            return;
        settings.lastSeenWhatsNewVersion = version;
        settings.save();
    }
} // namespace quillotone
