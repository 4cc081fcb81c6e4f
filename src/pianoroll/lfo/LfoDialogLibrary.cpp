// The LFO dialog's preset files: the document, the save chooser, the preset box and loading.
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoLibrary.h"

#include "model/LfoShapes.h"

#include <algorithm>

namespace quillotone
{

// The curves go through writePointList and the settings are stored under plain names.
// loadUserPreset looks its values up by these same names, so a key renamed on one side silently
// falls back to the default on the other.
juce::var LFODialog::presetDocument() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("version", 2);
    o->setProperty ("cycles", cyclesSlider.getValue());
    o->setProperty ("depth", depthSlider.getValue());
    o->setProperty ("noteBeats", noteBeats);
    o->setProperty ("tiedEndpoints", shapeCanvas.tiedEndpoints);
    o->setProperty ("perpMode", perpMode);
    o->setProperty ("speedAnchor", speedAnchor);
    o->setProperty ("shape", writePointList (shapeCanvas.points));
    o->setProperty ("depthEnv", writePointList (depthEnvCanvas.points));
    o->setProperty ("speedEnv", writePointList (speedCanvas.points));
    // The var holds a counted reference to the object, so nothing here deletes it.
    return juce::var (o);
}

bool LFODialog::savePresetTo (const juce::File& chosen)
{
    // A cancelled chooser hands over an empty File.
    if (chosen == juce::File())
        return false;
    // Replaces any typed extension, so "warm.txt" is saved as "warm.qolfop", the ending
    // loadUserPreset appends to the box text.
    const auto file = chosen.withFileExtension (".qolfop");
    const bool written = writeLibraryFile (file, presetDocument());
    if (!written && onStatus)
        onStatus ("Could not save the preset " + file.getFileName());
    refreshPresetList();
    return written;
}

void LFODialog::openSavePresetChooser()
{
    auto chooser = std::make_shared<juce::FileChooser> ("Save LFO Preset", getLfoPresetsFolder(), "*.qolfop", true);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;
    juce::Component::SafePointer<LFODialog> dialog (this);
    // Capturing the chooser keeps it alive after this method returns; without that the
    // asynchronous dialog would be destroyed at once.
    chooser->launchAsync (flags, [chooser, dialog] (const juce::FileChooser& fc) {
        // A dialog closed while the chooser was open is never touched.
        if (dialog != nullptr)
            dialog->savePresetTo (fc.getResult());
    });
}

void LFODialog::refreshPresetList()
{
    const int selected = presetBox.getSelectedId();
    // Silent here and when the selection is restored, so rebuilding the list does not set off the
    // box's change callback.
    presetBox.clear (juce::dontSendNotification);
    // Numbering restarts on each refresh: the first file gets 100, the next 101. Ids must not be
    // 0, which a ComboBox uses for no selection.
    nextPresetItemId = 100;
    for (const auto& file : listPresetFiles())
    {
        const int id = nextPresetItemId++;
        const auto name = file.getFileNameWithoutExtension();
        if (name.isNotEmpty())
            presetBox.addItem (name, id);
    }
    if (selected > 0)
        presetBox.setSelectedId (selected, juce::dontSendNotification);
}

void LFODialog::loadUserPreset()
{
    const auto name = presetBox.getText();
    if (name.isEmpty() || presetBox.getSelectedId() < 1)
        return;
    const auto file = getLfoPresetsFolder().getChildFile (name + ".qolfop");
    if (!file.existsAsFile())
        return;
    const auto document = readLibraryFile (file);
    // This pointer borrows from document, which must stay in scope as long as the read lambda is
    // used.
    auto* o = document.getDynamicObject();
    if (o == nullptr)
        return;
    const auto read = [o] (const char* key, juce::var fallback) { return o->hasProperty (key) ? o->getProperty (key) : fallback; };
    cyclesSlider.setValue ((double) read ("cycles", 4.0), juce::sendNotificationSync);
    depthSlider.setValue ((double) read ("depth", 2.0), juce::sendNotificationSync);
    shapeCanvas.tiedEndpoints = (bool) read ("tiedEndpoints", true);
    perpMode = (bool) read ("perpMode", false);
    // A stored 7 becomes 2 and a -1 becomes 0; with the anchor disabled the stored value is
    // ignored.
    speedAnchor = speedAnchorEnabled ? std::clamp ((int) read ("speedAnchor", 0), 0, 2) : 0;
    // An absent or empty shape leaves the canvas as it is, whereas an absent envelope below is
    // replaced by the flat one.
    if (auto shape = readPointList (read ("shape", {})); !shape.empty())
        shapeCanvas.setShape (std::move (shape));
    auto depth = readPointList (read ("depthEnv", {}));
    depthEnvCanvas.setShape (depth.empty() ? envShapeFlat() : std::move (depth));
    auto speed = readPointList (read ("speedEnv", {}));
    speedCanvas.setShape (speed.empty() ? envShapeFlat() : std::move (speed));
    updateRateLabels();
}

} // namespace quillotone
