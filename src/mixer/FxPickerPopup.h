#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The searchable list an FX slot's effect (or the MIDI generator) is chosen from, shown in a
// juce::CallOutBox that owns it. The entries are a copy taken when it opens, so a scan finishing
// meanwhile does not change it. Message thread only.
class FxPickerPopup : public juce::Component, private juce::TextEditor::Listener
{
public:
    struct Entry
    {
        juce::String name, file;
        bool categorised = true; // false: the scan has not settled its kind yet ("?")
    };

    FxPickerPopup (std::vector<Entry> entries, bool deepScanDone, juce::String kindWord = "effects");
    ~FxPickerPopup() override;

    std::function<void (const juce::File&)> onPick;
    std::function<void()> onBrowse;

    void rebuildFilter();
    // Dismisses the popup, then hands the entry's file (empty for an index outside) to onPick.
    void pick (int entryIndex);
    // Asks the nearest call-out box above to close (it deletes the popup later).
    void dismiss();

    const std::vector<int>& getFiltered() const noexcept { return filtered; }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    const std::vector<juce::Rectangle<float>>& getRowAreas() const noexcept { return rowAreas; }
    juce::TextEditor& getSearchBox() noexcept { return search; }
    int getScroll() const noexcept { return scroll; }
    float getListTop() const noexcept { return listTop; }
    float getListHeight() const noexcept;
    juce::Rectangle<float> getFooterArea() const noexcept;
    int getRowHeight() const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void focusSearch();

    juce::String kindWord;
    std::vector<Entry> entries;
    bool deepScanDone = false;
    std::vector<int> filtered;
    std::vector<juce::Rectangle<float>> rowAreas;
    juce::TextEditor search;
    float listTop = 0.0f;
    int scroll = 0, hoverRow = -1;
    bool footerHover = false;
};
