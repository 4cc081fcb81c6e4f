/*
 * Stores calibration profiles as XML files and moves them into and out of the one current profile.
 * The free functions turn names into paths, list them and delete them; VoiceProfileKeeper reads a
 * file into the current profile, applies it to the recorder and the engine, and writes the copy
 * that the next start begins from. The profile, recorder and engine are held by reference, so they
 * must outlive the keeper.
 */
#include "editor/voice/VoiceProfileFiles.h"

#include "editor/voice/VoicePresetFile.h"
#include "settings/SafeFiles.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

namespace quillotone
{
namespace
{
    // A folder that cannot be made is not reported here; it shows later, when a write into it
    // fails.
    juce::File made (const juce::File& folder)
    {
        if (!folder.isDirectory())
            (void)folder.createDirectory();
        return folder;
    }

    // Profiles are small; anything large is not one. The text comes from outside, so it goes
    // through the guarded parser (no unbounded nesting).
    std::unique_ptr<juce::XmlElement> parseProfile (const juce::File& file)
    {
        juce::String text;
        if (!file.existsAsFile() || !safefiles::readTextFile (file, 4 * 1024 * 1024, text))
            return {};
        return safefiles::parseXml (text);
    }

    // A profile name as stored or listed, made a legal file name; empty when nothing is left.
    juce::String legalProfileName (const juce::String& name)
    {
        return juce::File::createLegalFileName (name).trim();
    }
} // namespace

juce::File getVoiceProfilesFolder (const juce::File& documents)
{
    return made (documents.getChildFile ("Quillotone").getChildFile ("Voice Profiles"));
}

juce::File getCurrentVoiceProfileFile (const juce::File& documents)
{
    return made (getVoicePresetsFolder (documents)).getChildFile ("VoiceProfile.xml");
}

juce::File getVoiceProfileFile (const juce::File& documents, const juce::String& name)
{
    // A name read from "VoiceProfile.xml" may be anything ("../../x"): it names a file in the
    // profiles folder or none at all.
    const auto legal = legalProfileName (name);
    // Slashes are removed, so "../../x" becomes "....x", a plain name. A name with no legal
    // character left gives an empty File, which callers must test for.
    if (legal.isEmpty())
        return {};
    const auto folder = getVoiceProfilesFolder (documents);
    const auto saved = folder.getChildFile (legal + ".qvc");
    const auto older = folder.getChildFile (legal + ".xml");
    if (!safefiles::isDirectChildOf (saved, folder) || !safefiles::isDirectChildOf (older, folder))
        return {};
    if (saved.existsAsFile())
        return saved;
    // With neither file present this is the ".qvc" path, so a result does not mean that the
    // profile exists.
    return older.existsAsFile() ? older : saved;
}

juce::StringArray listVoiceProfiles (const juce::File& documents)
{
    const auto folder = getVoiceProfilesFolder (documents);
    juce::StringArray names;
    // A profile present in both forms is listed once. The natural sort below puts "Take 2" before
    // "Take 10".
    for (const char* pattern : {"*.qvc", "*.xml"})
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, pattern))
            names.addIfNotAlreadyThere (f.getFileNameWithoutExtension());
    names.sortNatural();
    return names;
}

bool deleteVoiceProfile (const juce::File& documents, const juce::String& name)
{
    const auto file = getVoiceProfileFile (documents, name);
    return file != juce::File() && file.existsAsFile() && file.deleteFile();
}

VoiceProfileKeeper::VoiceProfileKeeper (VoiceProfile& c, InputRecorder& r, VoiceEngine& e, juce::File d)
    : current (c), recorder (r), engine (e), documents (std::move (d))
{
}

void VoiceProfileKeeper::loadCurrentVoiceProfile()
{
    const auto xml = parseProfile (getCurrentVoiceProfileFile (documents));
    if (xml == nullptr)
        return;
    readVoiceProfile (current, *xml);
    // The saved profile of that name wins over its copy.
    const auto name = current.name.trim();
    // If the saved profile cannot be parsed, loadVoiceProfile returns before touching current, so
    // the copy just read is still whole and is applied below.
    if (name.isNotEmpty() && getVoiceProfileFile (documents, name).existsAsFile() && loadVoiceProfile (name))
        return;
    applyVoiceProfile();
}

bool VoiceProfileKeeper::loadVoiceProfile (const juce::String& name)
{
    if (name.trim().isEmpty())
        return false;
    const auto file = getVoiceProfileFile (documents, name);
    if (file == juce::File() || file.isDirectory() || !file.existsAsFile())
        return false;
    const auto xml = parseProfile (file);
    if (xml == nullptr)
        return false;
    readVoiceProfile (current, *xml);
    // A file without a name takes the requested one, so the copy written below leads the next
    // start back to this saved profile.
    if (current.name.isEmpty())
        current.name = name;
    applyVoiceProfile();
    saveCurrentVoiceProfile();
    return true;
}

void VoiceProfileKeeper::saveCurrentVoiceProfile()
{
    if (const auto xml = writeVoiceProfile (current))
        (void)xml->writeTo (getCurrentVoiceProfileFile (documents));
}

bool VoiceProfileKeeper::saveVoiceProfileAs (const juce::String& typedName)
{
    const auto name = legalProfileName (typedName);
    if (name.isEmpty())
        return false;
    current.name = name;
    const auto folder = getVoiceProfilesFolder (documents);
    const auto xml = writeVoiceProfile (current);
    if (xml == nullptr || !xml->writeTo (folder.getChildFile (name + ".qvc")))
        return false;
    // The older form is deleted only once the new file is written, so a failed write cannot cost
    // the singer the saved profile.
    const auto older = folder.getChildFile (name + ".xml");
    if (older.existsAsFile())
        (void)older.deleteFile();
    saveCurrentVoiceProfile();
    return true;
}

// The leading :: picks the free function; without it the name would find this member, which takes
// no arguments.
void VoiceProfileKeeper::applyVoiceProfile()
{
    ::applyVoiceProfile (current, recorder, engine);
}
} // namespace quillotone
