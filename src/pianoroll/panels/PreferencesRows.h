#pragma once

#include "pianoroll/panels/PreferencesPanel.h"

#include <vector>

// The rows of the preferences tabs as data: what each row shows, what it reads and what a press on
// one of its parts writes. The panel's painter lays them out; its press handler looks the pressed
// row up in the same table.
namespace quillotone::prefs
{
    enum class RowKind
    {
        header,      // a section title
        check,       // check box, title, optional suffix, description; value 0/1, choose (!value)
        rightClick,  // title, "MENU" / "QUICK DELETE", description
        slider,      // a titled slider with "Slow" and "Fast"
        buttons,     // caption over a full-width segment group
        choice,      // label column and a segment group (the SOUND tab)
        segments,    // a bare segment group across the width (labels cw / n wide)
        label,       // a white title line
        description, // a wrapped grey text
        gap,         // 9 s
        smallGap,    // 3 s
        chips,       // the preview chips with their help line; value is a bit mask
        uiScale,     // the six scale segments
        telemetry,   // the usage data row with its privacy link
        volume,      // the metronome volume slider row
        link,        // a text link
    };

    struct Row
    {
        RowKind kind = RowKind::gap;
        juce::String title {};
        juce::StringArray labels {};  // segments, chips
        juce::StringArray helps {};   // chips' help lines
        std::function<juce::String (const Environment&)> titleText {}; // a title that changes (else title)
        std::function<juce::String (const Environment&)> text {};   // description
        std::function<juce::String (const Environment&)> suffix {}; // check rows
        std::function<int (const Environment&)> value {};          // check: 0/1; segments: selected (-1 none)
        std::function<void (Environment&, int part)> choose {};     // check: part 0; segments: the index
        std::function<bool (const Environment&)> shown {};          // empty: always
        juce::uint32 colour = 0;                                 // check box colour; 0: the accent
        int slider = -1, decimals = 1;
        float segmentFont = 13.0f;                               // segment labels' height
    };

    // The rows of one tab, in order (built once).
    const std::vector<Row>& rowsOf (int tab);
    const char* tabLabel (int tab);

    // The interface-scale steps for a chosen percentage.
    void chooseUiScale (Environment& env, int percent);
} // namespace quillotone::prefs
