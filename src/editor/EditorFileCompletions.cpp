// What the editor does once the audio dialogs close: a finished render saved where the user chose,
// and a recording picked for the spectrogram scan. Each answer is a function of the chosen file, so
// the dialogs themselves stay thin.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

namespace
{
    // The name as chosen, with the render's own extension when it carries another one.
    juce::File withRenderExtension (const juce::File& chosen, const juce::String& wanted)
    {
        const auto ext = "." + wanted.trimCharactersAtStart (".");
        return chosen.getFileExtension().equalsIgnoreCase (ext) ? chosen : chosen.withFileExtension (ext);
    }
} // namespace

bool QuillotoneAudioProcessorEditor::saveRenderedAudioAs (const juce::File& render, const juce::String& wantedExtension,
                                                          const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty() || chosen.isDirectory())
        return false;
    AppSettings::instance().setBrowseFolder (chosen);
    const auto target = withRenderExtension (chosen, wantedExtension);
    // The render stays where it is on failure, so another try can still save it.
    const bool ok = render.existsAsFile() && safefiles::replaceFileAtomically (render, target);
    if (ok)
        showToast ("Saved " + target.getFileName(), target.getParentDirectory().getFullPathName());
    else
        showToast ("Could not save the audio", "Check the folder's permissions and free space");
    return ok;
}

void QuillotoneAudioProcessorEditor::showSaveAudioAsDialog (const juce::File& render, const juce::String& wantedExtension)
{
    const auto ext = wantedExtension.trimCharactersAtStart (".");
    FileChooserRequest request {"Save Audio As", AppSettings::instance().getBrowseFolder(), "*." + ext, true};
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
    launchFileChooser (request, [safe, render, ext] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->saveRenderedAudioAs (render, ext, chosen);
    });
}

bool QuillotoneAudioProcessorEditor::scanAudioFileChosen (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory() || !file.existsAsFile())
        return false;
    pianoRoll.beginAudioScan (file);
    return true;
}

void QuillotoneAudioProcessorEditor::showScanAudioDialog()
{
    FileChooserRequest request {"SCAN AUDIO (Spectrogram)", juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                "*.wav;*.mp3;*.ogg;*.flac;*.aiff;*.aif", false};
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
    launchFileChooser (request, [safe] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->scanAudioFileChosen (chosen);
    });
}

void QuillotoneAudioProcessorEditor::launchFileChooser (const FileChooserRequest& request, FileChooserCallback onChosen)
{
    if (chooseFile)
    {
        chooseFile (request, std::move (onChosen));
        return;
    }
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.startFolder, request.filter);
    const int flags = request.saveMode ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::warnAboutOverwriting)
                                       : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    // The chooser lives until its answer has run.
    chooser->launchAsync (flags, [chooser, onChosen] (const juce::FileChooser& c) { onChosen (c.getResult()); });
}
