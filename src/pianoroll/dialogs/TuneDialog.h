#pragma once

#include "export/FileChooserRequest.h"
#include "model/NoteData.h"
#include "pianoroll/dialogs/ToolDialog.h"
#include "transforms/Tunings.h"

#include <functional>
#include <vector>

namespace quillotone
{

// The Tune dialog: a tuning picked from a category's tab and its scrolled list, its root (from the
// notes with Auto, else the root selector, for tunings that depend on one), the reference pitch
// typed in Hz, and a read-only preview of what each note would become. It never touches notes:
// Apply Tuning and Cancel go to the roll. "Import .scl" saves a Scala scale as a custom tuning and
// selects it; a custom tuning's row deletes it by its cross or a right press. It takes no keys (Esc
// reaches the roll).
class TuneDialog : public ToolDialog
{
public:
    TuneDialog();
    static constexpr int baseWidth = 460, baseHeight = 480;

    // The catalogue, then the library's custom tunings; the selection is a position in it.
    std::vector<TuningPreset> allPresets;
    int selectedPreset = 0;
    bool autoRoot = true;
    int rootPc = 0; // the root selector, 0..11
    double referenceHz = 440.0;

    // The notes the preview describes; the root selector starts at the lowest one's class.
    void setNotes (std::vector<NoteData> notes);
    const std::vector<NoteData>& getNotes() const noexcept { return notes; }
    const TuningPreset& selectedTuning() const;
    // Sorted categories of allPresets, and the one shown.
    juce::StringArray categories() const;
    juce::String shownCategory() const;
    void selectPreset (int index);

    // The reference entry's text, committed as typed on Return or when it loses focus.
    juce::TextEditor referenceEntry;
    void commitReferenceText();
    // The preview lines as the box shows them.
    juce::String previewText() const;

    // Asks for a ".scl" file (the roll's hook, else the framework's own chooser) and imports it.
    ChooseFileHook chooseFile;
    std::function<void (const juce::String&)> onMessage; // warnings for the status line
    void importScalaFile();
    // Deletes a custom tuning's file at once (under the same sanitised name it was saved as) and
    // reloads the list; false for a built-in tuning, which is never deleted.
    bool deleteTuning (int index);
    void importChosenScalaFile (const juce::File&);

    // The tabs and the list, laid out from the rows the frame places (dialog coordinates).
    juce::Rectangle<float> getListArea();
    juce::Rectangle<float> getTabBounds (const juce::String& category);
    // Row k of the shown category's list (scrolled; it may lie outside the list area), its delete
    // square (custom tunings only), the row under a point (-1 for none) and the rows' tunings.
    juce::Rectangle<float> getListRow (int k);
    juce::Rectangle<float> getDeleteSquare (int k);
    int listRowAt (juce::Point<float>);
    std::vector<int> shownEntries() const { return presetsInCategory (shownCategory()); }
    float getListScroll() const noexcept { return listScroll; }

    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

protected:
    std::vector<Control> controls() override;
    juce::String subtitle() override;
    void controlChanged() override;

private:
    void reloadPresets();
    std::vector<int> presetsInCategory (const juce::String&) const;
    void refreshPreview();
    void selectCategory (const juce::String&);
    // Scrolls the list so the selected tuning's row shows.
    void revealSelected();
    float rowHeight() const noexcept;
    float maxListScroll();
    void paintTabsAndList (juce::Graphics&);

    std::vector<NoteData> notes;
    juce::TextEditor previewBox;
    std::unique_ptr<juce::FileChooser> chooser;
    int tabsRow = -1, listRow = -1, referenceRow = -1, previewRow = -1;
    float listScroll = 0.0f;
};

} // namespace quillotone
