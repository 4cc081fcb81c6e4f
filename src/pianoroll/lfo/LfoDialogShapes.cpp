// The LFO dialog's saved shapes ("+" and the "Saved" menu) and waveform files in and out.
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoLibrary.h"

#include <algorithm>

namespace quillotone
{

namespace
{
    // Pairs the points with one extra field of the caller's choice: saved shapes add "range01",
    // exported waveforms add "version".
    juce::var pointsDocument (const std::vector<PitchPoint>& points, const char* key, juce::var value)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("points", writePointList (points));
        o->setProperty (key, value);
        return juce::var (o);
    }

    const char* shapeBaseWord (int activeCanvas) { return activeCanvas == 0 ? "Shape" : activeCanvas == 1 ? "Depth" : "Speed"; }
} // namespace

// Takes the lowest free number for the active canvas's base word. With numbers 1 and 3 present the
// shape is saved as 2, and an existing file is not overwritten.
bool LFODialog::saveActiveShape()
{
    const auto folder = getShapesFolder();
    const juce::String base (shapeBaseWord (activeCanvas));
    int number = 1;
    while (folder.getChildFile (makeShapeFileName (base, number)).exists())
        ++number;
    const auto file = folder.getChildFile (makeShapeFileName (base, number));
    // Canvas 0 stores range01 as false, the two envelope canvases as true. applySavedShape relies
    // on this flag to rescale a shape that is applied to the other kind of canvas.
    const bool written = writeLibraryFile (file, pointsDocument (getActiveCanvas().points, "range01", activeCanvas != 0));
    if (!written && onStatus)
        onStatus ("Could not save the shape " + file.getFileName());
    return written;
}

void LFODialog::showSavedShapesMenu()
{
    auto entries = listSavedShapes();
    // Shared between the rows' delete callbacks and the menu result, both of which run after this
    // method has returned, so it cannot be a local variable.
    auto deleted = std::make_shared<bool> (false);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&comboLook);
    if (entries.empty())
        menu.addItem (juce::PopupMenu::Item ("No saved shapes yet").setID (-1).setEnabled (false));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        juce::Component::SafePointer<LFODialog> self (this);
        // The callback copies its entry, because the vector is moved away further down. The flag
        // is raised before the deletion is tried, so a failed attempt also reopens the menu. The
        // dialog is needed only for the status message; the file is deleted even if the dialog has
        // gone.
        auto row = std::make_unique<SavedShapeRow> (entry.name, renderShapeThumbnail (entry.points, entry.range01),
                                                     [self, entry, deleted] {
                                                         *deleted = true;
                                                         if (!deleteSavedShape (entry.file) && self != nullptr && self->onStatus)
                                                             self->onStatus ("Could not delete the shape " + entry.file.getFileName());
                                                     });
        juce::PopupMenu::Item item (entry.name);
        // Shifted by one because a result of 0 means the menu was dismissed; savedShapesMenuResult
        // subtracts it again, so result 3 picks entries[2].
        item.setID ((int) i + 1);
        // The counted pointer takes over ownership from the unique_ptr.
        item.setCustomComponent (juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> (row.release()));
        menu.addItem (std::move (item));
    }
    menu.addSeparator();
    menu.addItem (9001, "Import shape from file...");
    menu.addItem (9002, "Export current shape...");
    juce::Component::SafePointer<LFODialog> self (this);
    // Moves the entries in, so the result is matched against the same list the menu was built
    // from, even if the folder changes meanwhile. Nothing after this may use the local vector.
    std::function<void (int)> done = [self, entries = std::move (entries), deleted] (int result) {
        savedShapesMenuResult (self, result, entries, deleted);
    };
    // When showMenu is set it receives the menu and the callback in place of the on-screen popup.
    if (showMenu)
        showMenu (menu, std::move (done));
    else
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&savedButton), std::move (done));
}

bool LFODialog::deleteSavedShape (const juce::File& file)
{
    // Permanent deletion is only the fallback for when the file cannot be moved to the trash.
    return file.moveToTrash() || file.deleteFile();
}

void LFODialog::savedShapesMenuResult (juce::Component::SafePointer<LFODialog> dialog, int result, const std::vector<SavedShapeEntry>& entries,
                                       const std::shared_ptr<bool>& deleted)
{
    auto* d = dialog.getComponent();
    if (d == nullptr)
        return;
    // Tested before the result, so a deletion does not also apply a shape. Showing the menu again
    // lists the saved shapes afresh.
    if (deleted != nullptr && *deleted)
        return postWhileAlive<LFODialog> (d, [] (LFODialog& again) { again.showSavedShapesMenu(); });
    if (result == 9001)
        return d->openWaveformChooser (false);
    if (result == 9002)
        return d->openWaveformChooser (true);
    if (result >= 1 && result <= (int) entries.size())
        d->applySavedShape (entries[(size_t) result - 1]);
}

void LFODialog::applySavedShape (const SavedShapeEntry& entry)
{
    auto points = entry.points;
    auto& canvas = getActiveCanvas();
    const bool wants01 = activeCanvas != 0;
    // Converts between the -1 to 1 scale of the main shape and the 0 to 1 scale of the envelopes:
    // -0.5 becomes 0.25, and back. Handle heights are offsets from their point, so they take the
    // factor without the shift.
    if (entry.range01 != wants01)
        for (auto& p : points)
        {
            const double scale = wants01 ? 0.5 : 2.0;
            p.value = wants01 ? 0.5 * p.value + 0.5 : 2.0 * p.value - 1.0;
            p.handleInY *= scale;
            p.handleOutY *= scale;
        }
    // The canvas limits may be stored in either order, while std::clamp requires the lower one
    // first.
    const double lo = std::min (canvas.minValue, canvas.maxValue), hi = std::max (canvas.minValue, canvas.maxValue);
    for (auto& p : points)
        p.value = std::clamp (p.value, lo, hi);
    canvas.setShape (std::move (points));
    // Only the main shape canvas has its selected shape reset; applying to an envelope leaves that
    // selection alone.
    if (activeCanvas == 0)
        setSelectedShape (-1);
    updateRateLabels();
}

void LFODialog::openWaveformChooser (bool exporting)
{
    auto chooser = std::make_shared<juce::FileChooser> (exporting ? "Export Waveform" : "Import Waveform", getLfoPresetsFolder(), "*.qowav", true);
    const int flags = exporting ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<LFODialog> self (this);
    // As with the preset chooser, the captured pointer keeps the chooser alive until its callback
    // has run.
    chooser->launchAsync (flags, [chooser, self, exporting] (const juce::FileChooser& fc) {
        // A dialog closed while the chooser was open is never touched; an export then does nothing.
        if (self == nullptr)
            return;
        if (exporting)
            self->exportWaveformTo (fc.getResult());
        else
            self->importWaveformFrom (fc.getResult());
    });
}

bool LFODialog::exportWaveformTo (const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;
    const auto file = chosen.withFileExtension (".qowav");
    const bool written = writeLibraryFile (file, pointsDocument (getActiveCanvas().points, "version", 1));
    if (!written && onStatus)
        onStatus ("Could not export the waveform " + file.getFileName());
    return written;
}

bool LFODialog::importWaveformFrom (const juce::File& file)
{
    // Also covers a cancelled chooser, whose empty File does not exist.
    if (!file.existsAsFile())
        return false;
    const auto document = readLibraryFile (file);
    auto* o = document.getDynamicObject();
    // A missing key reads as a void var, which is not an array. A preset file is therefore
    // refused, since it keeps its curve under "shape" and not "points".
    if (o == nullptr || !o->getProperty ("points").isArray())
        return false;
    auto points = readPointList (o->getProperty ("points"));
    // Leaves the canvas untouched when no points were read. The sort that follows is stable, so
    // points sharing a time keep their order from the file.
    if (points.empty())
        return false;
    // Points from anywhere: every evaluator needs them in time order.
    std::stable_sort (points.begin(), points.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
    getActiveCanvas().setShape (std::move (points));
    if (activeCanvas == 0)
        setSelectedShape (-1);
    updateRateLabels();
    return true;
}

} // namespace quillotone
