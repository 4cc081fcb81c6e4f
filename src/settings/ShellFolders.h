#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The per-user locations that the settings, theme and folder code build on. The operating system
// decides where they are; this small interface keeps that decision in one place so that each
// platform (and a test) can supply its own answers.
class ShellFolders
{
public:
    virtual ~ShellFolders() = default;

    // The roaming application-data base folder (the program's folder is a child of it).
    virtual juce::File getApplicationDataFolder() const = 0;

    // The user's documents folder; an empty File when the system cannot say.
    virtual juce::File getDocumentsFolder() const = 0;

    // The user's desktop folder; an empty File when the system cannot say.
    virtual juce::File getDesktopFolder() const = 0;

    // The per-user VST3 folder, whether or not it exists.
    virtual juce::File getUserVst3Folder() const = 0;

    // The system-wide VST3 folders, in search order, whether or not they exist.
    virtual juce::Array<juce::File> getSystemVst3Folders() const = 0;
};

// The locations the operating system gives, through the framework's special locations.
class SystemShellFolders : public ShellFolders
{
public:
    juce::File getApplicationDataFolder() const override;
    juce::File getDocumentsFolder() const override;
    juce::File getDesktopFolder() const override;
    juce::File getUserVst3Folder() const override;
    juce::Array<juce::File> getSystemVst3Folders() const override;
};

// The process-wide provider (the system one unless replaced).
const ShellFolders& getShellFolders();

// Replaces the process-wide provider; nullptr restores the system one. Message thread only.
void setShellFolders (std::unique_ptr<ShellFolders> folders);
