#pragma once

// The test plug-in bundles built by tests/plugins, created through the framework's VST3 hosting.

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <link.h>
#include <memory>

namespace testbundles
{
    inline juce::File bundle (const juce::String& name)
    {
        return juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (name + ".vst3");
    }

    inline bool describe (const juce::String& name, juce::PluginDescription& out)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle (name).getFullPathName());
        if (found.size() != 1)
            return false;
        out = *found[0];
        return true;
    }

    inline std::unique_ptr<juce::AudioPluginInstance> createFrom (const juce::PluginDescription& d,
                                                                  double rate = 48000.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (d, rate, blockSize, error);
    }

    inline std::unique_ptr<juce::AudioPluginInstance> create (const juce::String& name, juce::PluginDescription& d,
                                                              double rate = 48000.0, int blockSize = 512)
    {
        if (!describe (name, d))
            return nullptr;
        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (d, rate, blockSize, error);
    }

    inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& p, const juce::String& name)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (128) == name)
                return parameter;
        return nullptr;
    }

    // The first library loaded from a bundle's folder, or empty when none is loaded.
    inline juce::String loadedLibraryOf (const juce::String& name)
    {
        std::pair<juce::File, juce::String> search{bundle (name), {}};
        ::dl_iterate_phdr (
            [] (dl_phdr_info* info, size_t, void* data) -> int
            {
                auto& [dir, found] = *static_cast<std::pair<juce::File, juce::String>*> (data);
                if (found.isEmpty() && info->dlpi_name != nullptr && juce::File::isAbsolutePath (info->dlpi_name) &&
                    juce::File (info->dlpi_name).isAChildOf (dir))
                    found = info->dlpi_name;
                return 0;
            },
            &search);
        return search.second;
    }

    // Does to a loaded bundle's library what the framework's unload at exit does, more often than
    // anything holds it: true when it is still loaded afterwards (it was pinned). A library that
    // is not pinned is unloaded, and any thread still running its code then crashes the program.
    inline bool staysLoadedThroughCloses (const juce::String& name)
    {
        const auto library = loadedLibraryOf (name);
        if (library.isEmpty())
            return false;
        for (int close = 0; close < 64; ++close)
        {
            void* handle = ::dlopen (library.toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);
            if (handle == nullptr)
                return false;
            ::dlclose (handle);
            ::dlclose (handle);
        }
        return true;
    }
} // namespace testbundles

