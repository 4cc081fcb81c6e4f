#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Per plug-in file, the description found by its last successful scan, so that loading the same
// file again skips the scan. One XML file per path in "plugin_cache", named by the path's hash.
namespace quillotone
{
    juce::File getPluginCacheFolder();
    juce::File getPluginCacheFile (const juce::String& pluginPath);

    // Null when there is no usable entry for exactly this path. An entry whose recorded size no
    // longer matches is deleted.
    std::unique_ptr<juce::PluginDescription> loadCachedDescription (const juce::String& pluginPath);
    // The same for an entry's text already read; stale is set when the entry is for this path but
    // its recorded size no longer matches (the caller deletes it).
    std::unique_ptr<juce::PluginDescription> readCachedDescription (const juce::String& text,
                                                                    const juce::String& pluginPath, bool& stale);
    void saveCachedDescription (const juce::String& pluginPath, const juce::PluginDescription& description);

    // The size an entry records: the file's size, or for a bundle folder the size of its module
    // binary, as the low 32 bits taken signed.
    int cachedSizeOf (const juce::String& pluginPath);
} // namespace quillotone
