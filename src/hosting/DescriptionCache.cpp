/*
 * Keeps one XML file per plug-in path holding its description, and trusts an entry only while the
 * path and size recorded in it still match. Saving adds both as extra attributes to the
 * description's own XML; loading reads the text, then checks path, size and description in that
 * order. Both sides take the size from the same function, so a change in how it is computed makes
 * existing entries stale.
 */
#include "hosting/DescriptionCache.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <cstdlib>

namespace quillotone
{
    namespace
    {
#if defined(__aarch64__)
        constexpr const char* moduleFolder = "aarch64-linux";
#else
        constexpr const char* moduleFolder = "x86_64-linux";
#endif

        // A bundle's module binary: Contents/<arch>-linux/<bundle name>.so, else any .so there.
        juce::File moduleBinaryOf (const juce::File& bundle)
        {
            const auto folder = bundle.getChildFile ("Contents").getChildFile (moduleFolder);
            const auto named = folder.getChildFile (bundle.getFileNameWithoutExtension() + ".so");
            if (named.existsAsFile())
                return named;
            const auto found = folder.findChildFiles (juce::File::findFiles, false, "*.so");
            // The order of the files found is not fixed, so with several modules any may come
            // first. The empty File does not exist as a file, which cachedSizeOf turns into size
            // 0.
            return found.isEmpty() ? juce::File() : found.getFirst();
        }
        // One plug-in's description is a few hundred bytes; anything far larger is not ours.
        constexpr juce::int64 maxCacheFileBytes = 1024 * 1024;
    } // namespace

    juce::File getPluginCacheFolder()
    {
        return getAppDataFolder().getChildFile ("plugin_cache");
    }

    juce::File getPluginCacheFile (const juce::String& pluginPath)
    {
        // The hash is written as a decimal number, possibly negative, so no separator from the
        // path can get into the file name.
        return getPluginCacheFolder().getChildFile (juce::String (pluginPath.hashCode64()) + ".xml");
    }

    int cachedSizeOf (const juce::String& pluginPath)
    {
        if (!juce::File::isAbsolutePath (pluginPath))
            return 0;
        const juce::File file (pluginPath);
        if (file.isDirectory())
        {
            // A folder's own size says nothing about an updated plug-in: its binary's does.
            const auto binary = moduleBinaryOf (file);
            return binary.existsAsFile() ? (int)(juce::uint32)(juce::uint64)binary.getSize() : 0;
        }
        // Sizes from 2 GiB up wrap: 3000000000 bytes are recorded as -1294967296. The comparison
        // still works because the stored and the current size wrap alike.
        return (int)(juce::uint32)(juce::uint64)file.getSize();
    }

    std::unique_ptr<juce::PluginDescription> loadCachedDescription (const juce::String& pluginPath)
    {
        const auto file = getPluginCacheFile (pluginPath);
        if (!file.existsAsFile())
            return nullptr;
        juce::String text;
        if (!safefiles::readTextFile (file, maxCacheFileBytes, text))
            return nullptr;
        bool stale = false;
        auto description = readCachedDescription (text, pluginPath, stale);
        // Only an outdated entry is deleted. One that is unreadable or belongs to another path
        // stays until a save for a path with the same hash overwrites it.
        if (stale)
            file.deleteFile();
        return description;
    }

    std::unique_ptr<juce::PluginDescription> readCachedDescription (const juce::String& text,
                                                                    const juce::String& pluginPath, bool& stale)
    {
        stale = false;
        auto xml = safefiles::parseXml (text);
        if (xml == nullptr)
            return nullptr;
        // Paths with equal hashes share a file name: an entry written for another path is a miss.
        if (xml->getStringAttribute ("_cachedFilePath") != pluginPath)
            return nullptr;
        // A missing size counts as -1, not 0, because 0 is a real result of cachedSizeOf (a
        // relative path, a bundle without a binary) and would match there.
        const int stored = xml->hasAttribute ("_cachedFileSize")
                               ? std::atoi (xml->getStringAttribute ("_cachedFileSize").toRawUTF8())
                               : -1;
        // Tested after the path, so stale can't be set for another plug-in's entry and make the
        // caller delete it.
        if (stored != cachedSizeOf (pluginPath))
        {
            stale = true;
            return nullptr;
        }
        auto description = std::make_unique<juce::PluginDescription>();
        if (!description->loadFromXml (*xml))
            return nullptr;
        return description;
    }

    void saveCachedDescription (const juce::String& pluginPath, const juce::PluginDescription& description)
    {
        getPluginCacheFolder().createDirectory();
        auto xml = description.createXml();
        if (xml == nullptr)
            return;
        xml->setAttribute ("_cachedFileSize", cachedSizeOf (pluginPath));
        xml->setAttribute ("_cachedFilePath", pluginPath);
        getPluginCacheFile (pluginPath).replaceWithText (xml->toString(), false, false, "\r\n");
    }
} // namespace quillotone
