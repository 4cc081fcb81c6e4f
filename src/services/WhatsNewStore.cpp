#include "services/WhatsNewStore.h"

#include "settings/AppSettings.h"

namespace quillotone
{
    WhatsNewStore& WhatsNewStore::instance()
    {
        static WhatsNewStore store;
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
