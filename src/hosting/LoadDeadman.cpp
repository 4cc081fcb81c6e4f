/*
 * Keeps two records of loads in progress: a mutex-guarded set of keys in memory and one file on
 * disk that outlives the process. writeLoadDeadman fills both and clearLoadDeadman takes its key
 * out of both, while addInFlightKey touches only the set. The file describes just the load written
 * last, whereas the set can hold several keys.
 */
#include "hosting/LoadDeadman.h"

#include "settings/AppSettings.h"

#include <mutex>
#include <set>

namespace quillotone
{
    namespace
    {
        // Created on first use and never destroyed.
        struct Registry
        {
            std::mutex lock;
            std::set<juce::String> keys;
        };

        Registry& registry()
        {
            static auto* r = new Registry();
            return *r;
        }
    } // namespace

    juce::File getLoadDeadmanFile()
    {
        return getAppDataFolder().getChildFile ("plugin_load_inflight.deadman");
    }

    void addInFlightKey (const juce::String& key)
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        // Adding a key twice keeps one entry, so a single clear removes it.
        r.keys.insert (key);
    }

    bool isInFlightKey (const juce::String& key)
    {
        if (key.isEmpty())
            return false;
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        return r.keys.count (key) > 0;
    }

    void writeLoadDeadman (const juce::PluginDescription& description, const juce::String& key)
    {
        const auto file = getLoadDeadmanFile();
        file.getParentDirectory().createDirectory();
        addInFlightKey (key);
        const auto content = description.name + "\r\n" + description.fileOrIdentifier + "\r\n" +
                             juce::String (juce::Time::currentTimeMillis()) + "\r\n" + key;
        file.replaceWithText (content, false, false, nullptr);
    }

    void clearLoadDeadman (const juce::String& key)
    {
        {
            // The inner block frees the registry before the disk access below, so lookups do not
            // wait for it.
            auto& r = registry();
            const std::lock_guard<std::mutex> guard (r.lock);
            r.keys.erase (key);
        }
        const auto file = getLoadDeadmanFile();
        if (!file.existsAsFile())
            return;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        // A later load may have replaced the file; its fourth line then holds another key and the
        // file stays.
        if (lines.size() >= 4 && lines[3] == key)
            file.deleteFile();
    }

    juce::String pathHashHex (const juce::String& pluginPath)
    {
        // A negative hash prints as its two's complement bits: -1 gives sixteen "f" digits, 255
        // gives "ff".
        return juce::String::toHexString ((juce::int64)(juce::uint64)pluginPath.hashCode64());
    }

    juce::File getScanSentinelFile (const juce::String& pluginPath)
    {
        return getAppDataFolder().getChildFile ("scan_" + pathHashHex (pluginPath) + ".inflight");
    }
} // namespace quillotone
