#pragma once

// Kit files (".qokit": the "QOKit" element as an XML text file) and kit packages (".qokitz": a ZIP
// holding the kit document and its sounds under "Sounds/"). Message thread only. Each operation
// reports failure with the text the kit panel shows.

#include "instruments/sampler/DrumKit.h"

#include <juce_core/juce_core.h>

namespace kitfiles
{
    inline constexpr const char* notAKitFile = "That isn't a Quillotone kit file.";
    inline constexpr const char* packageDamaged = "That kit package is empty or damaged.";
    inline constexpr const char* cannotCreateFolder = "Couldn't create a folder for the kit.";
    inline constexpr const char* cannotUnpack = "Couldn't unpack the kit.";
    inline constexpr const char* noKitInPackage = "No kit inside that package.";
    inline constexpr const char* cannotWrite = "Couldn't write the kit file.";

    // "Kits" in the program's application-data folder (not created here).
    juce::File getKitsFolder();

    // Writes the kit with "relPath" values relative to the file's folder; sets the kit's file.
    bool saveKitFile (DrumKit& kit, const juce::File& file, juce::String& error);
    // Reads a kit file; refuses a root other than "QOKit".
    bool loadKitFile (DrumKit& kit, const juce::File& file, juce::String& error);

    // Writes a package with the document and every distinct sample file of the kit.
    bool writeKitPackage (const DrumKit& kit, const juce::File& package, juce::String& error);
    // Unpacks a package into a new folder of kitsFolder (named after the package) and reads the kit
    // found there. An entry that would land outside that folder, or a link entry, refuses the whole
    // package before anything is written.
    bool loadKitPackage (DrumKit& kit, const juce::File& package, const juce::File& kitsFolder, juce::String& error);
} // namespace kitfiles
