/*
 * Answers where the user's and the system's standard folders are, from JUCE's special locations
 * plus fixed VST3 subpaths chosen per platform at compile time. Callers go through
 * getShellFolders, which reads one shared slot that setShellFolders can refill.
 */
#include "settings/ShellFolders.h"

namespace
{
    std::unique_ptr<ShellFolders>& providerSlot()
    {
        // Built on first use, so code running during static initialisation also finds a provider.
        // Returning the slot by reference lets setShellFolders swap its contents.
        static std::unique_ptr<ShellFolders> slot = std::make_unique<SystemShellFolders>();
        return slot;
    }
} // namespace

juce::File SystemShellFolders::getApplicationDataFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File SystemShellFolders::getDocumentsFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File SystemShellFolders::getDesktopFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

juce::File SystemShellFolders::getUserVst3Folder() const
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData)
        .getChildFile ("Programs")
        .getChildFile ("Common")
        .getChildFile ("VST3");
#elif JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Audio/Plug-Ins/VST3");
#else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
#endif
}

juce::Array<juce::File> SystemShellFolders::getSystemVst3Folders() const
{
#if JUCE_WINDOWS
    return {juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                .getChildFile ("Common Files")
                .getChildFile ("VST3")};
#elif JUCE_MAC
    return {juce::File ("/Library/Audio/Plug-Ins/VST3")};
#else
    return {juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3")};
#endif
}

const ShellFolders& getShellFolders()
{
    return *providerSlot();
}

// The slot is never left null, which getShellFolders relies on when it dereferences it. The
// previous provider is destroyed here, so a reference obtained earlier must not be kept across
// this call.
void setShellFolders (std::unique_ptr<ShellFolders> folders)
{
    providerSlot() = folders != nullptr ? std::move (folders) : std::make_unique<SystemShellFolders>();
}
