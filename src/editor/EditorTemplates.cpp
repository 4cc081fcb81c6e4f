// Sketch templates: the whole setup of a sketch without its notes, cues and lanes, saved as XML
// text and applied over the current sketch (which keeps its music and its identity).
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/SafeFiles.h"

namespace
{
    // Child elements that hold the music. Saving strips them and applying takes them from the
    // current sketch, so both directions must use this one list.
    const char* const contentTags[] = {"Notes", "TriggerCues", "CCLanes"};
    // Attributes that tell one sketch from another. They are dropped on save and put back from the
    // current sketch on apply.
    const char* const identityKeys[] = {"sketchId", "revisionId", "parentRevisionId"};
    constexpr juce::int64 maxTemplateBytes = 64 * 1024 * 1024;

    // Asks the processor for its saved state and turns the binary block back into XML. The result
    // is null when the block does not hold XML in JUCE's binary wrapping, so both callers test it.
    std::unique_ptr<juce::XmlElement> currentState (QuillotoneAudioProcessor& processor)
    {
        juce::MemoryBlock data;
        processor.getStateInformation (data);
        return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    }

    // A template file from outside: plain XML text of a sketch document, read with the guarded parser.
    std::unique_ptr<juce::XmlElement> readTemplate (const juce::File& file)
    {
        // The path and file kind are tested before anything is read, so a folder or an unusual
        // file never reaches the reader.
        if (file.getFullPathName().isEmpty() || file.isDirectory() || !safefiles::isRegularFile (file))
            return nullptr;
        juce::String text;
        if (!safefiles::readTextFile (file, maxTemplateBytes, text))
            return nullptr;
        auto xml = safefiles::parseXml (text);
        // The root tag decides whether this is a sketch document. The isTemplate mark that saving
        // writes is not looked at here.
        if (xml == nullptr || !xml->hasTagName ("Quillotone"))
            return nullptr;
        return xml;
    }
} // namespace

juce::File QuillotoneAudioProcessorEditor::getTemplatesFolder()
{
    // The folder is created on every call, so even looking for the default template brings it into
    // being.
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillotone Templates");
    folder.createDirectory();
    return folder;
}

void QuillotoneAudioProcessorEditor::warnBox (const juce::String& title, const juce::String& text)
{
    // A callback set in showWarningBox replaces the native box; without one the message box opens
    // asynchronously and the caller goes on at once.
    if (showWarningBox)
        showWarningBox (title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
}

void QuillotoneAudioProcessorEditor::infoBox (const juce::String& title, const juce::String& text)
{
    if (showInfoBox)
        showInfoBox (title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}

void QuillotoneAudioProcessorEditor::showOpenTemplateDialog()
{
    FileChooserRequest request {"Open Template", getTemplatesFolder(), "*.qot", false};
    // The answer can come after the editor has been deleted, so the callback holds a SafePointer
    // and tests it before touching anything.
    launchFileChooser (request, [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)] (const juce::File& file)
    {
        if (safe == nullptr || file == juce::File() || file.isDirectory())
            return;
        // applyTemplateFile returns false without a message for an unreadable file, so the file is
        // tried here first to give the user a reason. It is then read again when applied.
        if (readTemplate (file) == nullptr)
            safe->warnBox ("Open Template", "That file is not a Quillotone template.");
        else
            safe->applyTemplateFile (file, false);
    });
}

void QuillotoneAudioProcessorEditor::showSaveTemplateDialog()
{
    FileChooserRequest request {"Save Template", getTemplatesFolder(), "*.qot", true};
    launchFileChooser (request, [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)] (const juce::File& file)
    {
        if (safe != nullptr && file != juce::File() && !file.isDirectory())
            safe->saveTemplateFile (file);
    });
}

void QuillotoneAudioProcessorEditor::saveTemplateFile (const juce::File& chosen)
{
    // The extension test ignores case, so "Lead.QOT" stays as it is, while "Lead" and "Lead.xml"
    // both become "Lead.qot".
    const auto file = chosen.hasFileExtension ("qot") ? chosen : chosen.withFileExtension (".qot");
    auto xml = currentState (processor);
    if (xml == nullptr)
    {
        warnBox ("Save Template", "Could not read the current state.");
        return;
    }
    // The inner loop runs until no child of that name is left, so repeated elements go too.
    // Passing true also deletes each removed element.
    for (const char* tag : contentTags)
        while (auto* child = xml->getChildByName (tag))
            xml->removeChildElement (child, true);
    xml->setAttribute ("isTemplate", "1");
    xml->removeAttribute ("sketchPath");
    // A template has no identity of its own: every sketch started from it gets its own.
    for (const char* key : identityKeys)
        xml->removeAttribute (key);
    if (!xml->writeTo (file))
    {
        warnBox ("Save Template", "Failed to write:\n" + file.getFullPathName());
        return;
    }
    showToast ("Template saved: " + file.getFileNameWithoutExtension(), "Load it any time from File > Open Template.");
}

// Builds a full state from the template's settings and the sketch's own content, then loads it in
// one step. Returns true only when the state was handed over; quiet holds back the toast and the
// state warning.
bool QuillotoneAudioProcessorEditor::applyTemplateFile (const juce::File& file, bool quiet)
{
    auto tmpl = readTemplate (file);
    if (tmpl == nullptr)
        return false;
    // Without the current state the notes, cues and lanes could not be carried over: refuse.
    auto current = currentState (processor);
    if (current == nullptr)
    {
        if (!quiet)
            warnBox ("Open Template", "Could not read the current state.");
        return false;
    }
    int kept = 0;
    for (const char* tag : contentTags)
    {
        // The template's own element goes even when the sketch has none to replace it, so a
        // template made from a full sketch does not bring its notes along.
        if (auto* own = tmpl->getChildByName (tag))
            tmpl->removeChildElement (own, true);
        if (auto* mine = current->getChildByName (tag))
        {
            if (juce::String (tag) == "Notes")
                kept = mine->getNumChildElements();
            // A copy is added because the current tree still owns the original and deletes it at
            // the end of this method.
            tmpl->addChildElement (new juce::XmlElement (*mine));
        }
    }
    tmpl->removeAttribute ("sketchPath");
    // The sketch stays itself: its identity, not the template's.
    for (const char* key : identityKeys)
    {
        // A key the sketch lacks is removed as well. If the sketch has a sketchId but no
        // parentRevisionId, it keeps its sketchId and the template's parentRevisionId is dropped.
        if (current->hasAttribute (key))
            tmpl->setAttribute (key, current->getStringAttribute (key));
        else
            tmpl->removeAttribute (key);
    }
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*tmpl, data);
    // This replaces the state as a whole, so content and identity must be in the tree by now. The
    // roll is resynced afterwards, when the new state is in place.
    processor.setStateInformation (data.getData(), (int)data.getSize());
    pianoRoll.resyncFromSequence();
    pianoRoll.repaint();
    repaint();
    if (!quiet)
        showToast ("Template applied: " + file.getFileNameWithoutExtension(),
                   kept == 0 ? juce::String ("Settings loaded") : juce::String (kept) + " existing note(s) kept - only settings changed");
    return true;
}

void QuillotoneAudioProcessorEditor::applyDefaultTemplateIfEmpty()
{
    // Only the first editor of a processor, on a sketch never loaded and still empty, takes the
    // user's default setup.
    if (processor.firstSketchFlag.exchange (true))
        return;
    if (processor.wasStateRestored() || processor.getLiveSequence().getNoteCount() > 0)
        return;
    const auto file = getTemplatesFolder().getChildFile ("Default.qot");
    if (file.existsAsFile())
        applyTemplateFile (file, true);
}
