#include "pianoroll/dialogs/TuneDialog.h"

#include "transforms/NoteRoots.h"
#include "transforms/Retune.h"
#include "transforms/TuneApply.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"

#include <algorithm>

namespace quillotone
{

TuneDialog::TuneDialog() : ToolDialog ("Tune Points", baseWidth, baseHeight)
{
    reloadPresets();
    referenceEntry.setText (juce::String (referenceHz, 1), false);
    referenceEntry.setInputRestrictions (12);
    referenceEntry.onReturnKey = [this] { commitReferenceText(); };
    referenceEntry.onFocusLost = [this] { commitReferenceText(); };
    addAndMakeVisible (referenceEntry);
    previewBox.setMultiLine (true);
    previewBox.setReadOnly (true);
    previewBox.setCaretVisible (false);
    addAndMakeVisible (previewBox);
    refreshPreview();
}

void TuneDialog::reloadPresets()
{
    allPresets = buildTuningCatalogue();
    for (auto& t : readTuningLibrary())
        allPresets.push_back (std::move (t));
    selectedPreset = juce::jlimit (0, std::max (0, (int) allPresets.size() - 1), selectedPreset);
}

void TuneDialog::setNotes (std::vector<NoteData> n)
{
    notes = std::move (n);
    if (!notes.empty())
    {
        const auto lowest = std::min_element (notes.begin(), notes.end(),
                                              [] (const NoteData& a, const NoteData& b) { return a.noteNumber < b.noteNumber; });
        rootPc = ((lowest->noteNumber % 12) + 12) % 12;
    }
    refreshPreview();
    repaint();
}

const TuningPreset& TuneDialog::selectedTuning() const
{
    static const TuningPreset none;
    if (selectedPreset < 0 || selectedPreset >= (int) allPresets.size())
        return none;
    return allPresets[(size_t) selectedPreset];
}

juce::StringArray TuneDialog::categories() const
{
    juce::StringArray out;
    for (const auto& t : allPresets)
        out.addIfNotAlreadyThere (t.category);
    out.sortNatural();
    return out;
}

juce::String TuneDialog::shownCategory() const { return selectedTuning().category; }

std::vector<int> TuneDialog::presetsInCategory (const juce::String& category) const
{
    std::vector<int> out;
    for (size_t i = 0; i < allPresets.size(); ++i)
        if (allPresets[i].category == category)
            out.push_back ((int) i);
    return out;
}

void TuneDialog::selectPreset (int index)
{
    if (index < 0 || index >= (int) allPresets.size())
        return;
    selectedPreset = index;
    controlChanged();
}

void TuneDialog::commitReferenceText()
{
    referenceHz = parseTuneReference (referenceEntry.getText());
    referenceEntry.setText (juce::String (referenceHz, 1), false);
    controlChanged();
}

juce::String TuneDialog::previewText() const
{
    const auto& t = selectedTuning();
    juce::StringArray lines;
    // One note has no other note to take its root from: the selector gives it.
    const bool rootFromNotes = autoRoot && t.rootDependent && notes.size() > 1;
    for (const auto& n : notes)
    {
        const int root = rootFromNotes ? findBassPitchClassAt (notes, n.startBeat, n.id, 0.0, false) : rootPc;
        lines.add (describeNoteRetune (n, t, root, referenceHz));
    }
    return lines.joinIntoString ("\n");
}

void TuneDialog::refreshPreview() { previewBox.setText (previewText(), false); }

juce::String TuneDialog::subtitle()
{
    const int n = (int) notes.size();
    return "Retune " + juce::String (n) + (n == 1 ? " note to " : " notes to ") + selectedTuning().name;
}

std::vector<ToolDialog::Control> TuneDialog::controls()
{
    std::vector<Control> list;
    const auto cats = categories();

    Control category;
    category.kind = Kind::choice;
    category.label = "Category";
    category.options = cats;
    category.get = [this, cats] { return (double) std::max (0, cats.indexOf (shownCategory())); };
    category.set = [this, cats] (double v)
    {
        const auto in = presetsInCategory (cats[(int) v]);
        if (!in.empty() && allPresets[(size_t) selectedPreset].category != cats[(int) v])
            selectedPreset = in.front();
    };
    list.push_back (category);

    const auto members = presetsInCategory (shownCategory());
    Control tuning;
    tuning.kind = Kind::stepper;
    tuning.label = "Tuning";
    tuning.min = 0;
    tuning.max = std::max (0, (int) members.size() - 1);
    tuning.get = [this, members]
    {
        const auto at = std::find (members.begin(), members.end(), selectedPreset);
        return (double) (at == members.end() ? 0 : at - members.begin());
    };
    tuning.set = [this, members] (double v)
    {
        if (!members.empty())
            selectedPreset = members[(size_t) juce::jlimit (0, (int) members.size() - 1, (int) v)];
    };
    tuning.format = [this, members] (double v)
    {
        const int i = juce::jlimit (0, std::max (0, (int) members.size() - 1), (int) v);
        return members.empty() ? juce::String() : allPresets[(size_t) members[(size_t) i]].name;
    };
    list.push_back (tuning);

    if (selectedTuning().rootDependent)
    {
        Control automatic;
        automatic.kind = Kind::toggle;
        automatic.label = "Auto";
        automatic.get = [this] { return autoRoot ? 1.0 : 0.0; };
        automatic.set = [this] (double v) { autoRoot = v > 0.5; };
        list.push_back (automatic);

        Control root;
        root.kind = Kind::stepper;
        root.label = "Root";
        root.min = 0;
        root.max = 11;
        root.get = [this] { return (double) rootPc; };
        root.set = [this] (double v) { rootPc = juce::jlimit (0, 11, (int) v); };
        root.format = [] (double v) { return sharpPitchClassName ((int) v); };
        list.push_back (root);
    }

    Control reference; // the row the reference entry sits in
    reference.kind = Kind::note;
    reference.label = "Ref:";
    reference.height = 28.0f;
    referenceRow = (int) list.size();
    list.push_back (reference);

    Control preview;
    preview.kind = Kind::note;
    preview.height = 150.0f;
    previewRow = (int) list.size();
    list.push_back (preview);

    if (!selectedTuning().builtIn)
    {
        Control remove;
        remove.kind = Kind::button;
        remove.label = "Delete";
        remove.colour = 0xFF7F1D1D;
        remove.press = [this] { deleteTuning (selectedPreset); };
        list.push_back (remove);
    }

    Control import;
    import.kind = Kind::button;
    import.label = "Import .scl";
    import.colour = 0xFF334155;
    import.press = [this] { importScalaFile(); };
    list.push_back (import);

    addCancelAndApply (list, [this] { if (onApply) onApply(); }, "Apply Tuning");
    return list;
}

void TuneDialog::resized()
{
    for (const auto& h : layoutHits())
    {
        if (h.control == referenceRow && h.part == -2)
            referenceEntry.setBounds (h.rect.getSmallestIntegerContainer().withTrimmedLeft ((int) (h.rect.getWidth() * 0.4f)));
        if (h.control == previewRow && h.part == -2)
            previewBox.setBounds (h.rect.getSmallestIntegerContainer());
    }
}

void TuneDialog::controlChanged()
{
    refreshPreview();
    resized(); // rows come and go with the tuning's root dependence
    repaint();
}

void TuneDialog::importScalaFile()
{
    FileChooserRequest request;
    request.title = "Import a Scala scale (.scl)";
    request.filter = "*.scl";
    juce::Component::SafePointer<TuneDialog> self (this);
    auto answer = [self] (const juce::File& file)
    {
        if (auto* d = self.getComponent())
            d->importChosenScalaFile (file);
    };
    if (chooseFile)
    {
        chooseFile (request, answer);
        return;
    }
    // The framework's own chooser, so a path can be typed; a second import replaces the first.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.filter, false);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [answer] (const juce::FileChooser& c) { answer (c.getResult()); });
}

bool TuneDialog::deleteTuning (int index)
{
    if (index < 0 || index >= (int) allPresets.size() || allPresets[(size_t) index].builtIn)
        return false;
    const auto name = allPresets[(size_t) index].name;
    const auto file = tuningLibraryFolder().getChildFile (tuningFileName (name));
    if (!file.existsAsFile() || !file.deleteFile())
    {
        if (onMessage)
            onMessage ("Could not delete the tuning " + name);
        return false;
    }
    const auto category = allPresets[(size_t) index].category;
    reloadPresets();
    // Stay in the category while it still has tunings, else fall back to the first.
    const auto left = presetsInCategory (category);
    selectedPreset = left.empty() ? 0 : left.front();
    controlChanged();
    return true;
}

void TuneDialog::importChosenScalaFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return; // the chooser was dismissed
    const auto outcome = importScalaAsCustomTuning (file);
    if (!outcome.written)
    {
        if (onMessage)
            onMessage (outcome.warning);
        return;
    }
    reloadPresets();
    if (const int at = findCustomTuningIndex (allPresets, outcome.tuningName); at >= 0)
        selectedPreset = at;
    controlChanged();
}

} // namespace quillotone
