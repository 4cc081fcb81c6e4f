#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/MtsClient.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/paint/RollFrame.h"
#include "transforms/Tunings.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

class AppSettings;

// The Tuning Snap panel over the roll: the snap switch, the tuning list (the MTS-ESP master, the
// catalogue without its EDO entries, the user's "Custom" tunings), the root's source, the pitch
// division chips, the reference pitch, the old-tuning notice and RETUNE/RESET. The paint reads the
// catalogue and the library afresh and records every control as a panel hit zone; the press reads
// them back, so it acts on what was on screen. Message thread.
namespace quillotone::tuningsnap
{
    constexpr int zoneIndex = 32; // the panel's hit zones (the tool modals' numbering)
    constexpr int scrollTag = 2;  // the roll's shared panel scroll while this panel owns it
    enum Control : int
    {
        body = 0,
        closeButton,
        referenceField,
        mtsRow,
        snapCard,
        importButton,
        retuneButton,
        bassAutoButton,
        scaleKeyButton,
        listViewport,
        edoChip, // id: the chip's division, -1 for the ninth
        tuningRow // id: the tuning index
    };
    // The eight fixed chips; the ninth is "CUSTOM" or the current division.
    const std::vector<int>& edoChipValues();

    // What one paint shows: the lists as read now and the master as asked now.
    struct Listing
    {
        std::vector<TuningPreset> catalogue, library;
        bool masterRunning = false;
        juce::String masterName;
        const TuningPreset* selected (int index) const noexcept;
    };
    Listing readListing (const MtsClient*);
    // The list in order: the "MTS-ESP" header and the master's row (externalTuningId), a header at
    // each change of category with the catalogue's rows (EDO entries have none; indices are kept),
    // then "Custom" and the library's rows when there are any. Headers carry index -1.
    struct ListItem
    {
        int index = -1;
        juce::String caption;
    };
    std::vector<ListItem> listItems (const Listing&);
    // The ninth chip: "CUSTOM" while the division is one of the eight, else "<n> EDO" (selected).
    juce::String ninthChipLabel (int edo);

    // The grid cannot be tuned by the selection: a division other than 12 that the selected
    // tuning (or none) lacks the steps of.
    bool gridWarning (int edo, const TuningPreset* selected);
    // The notice sentence(s) and the footer button for N notes off the setting.
    struct Wording
    {
        juce::String notice, adaptiveNote; // adaptiveNote only while following the master
        juce::String button;
        bool resetMode = false, disabledLook = false;
    };
    Wording wordingFor (const RollState&, int edo, bool warning, int offCount);

    void paint (juce::Graphics&, const RollFrame&, HitZones&, const Listing&);
    // The paint row: reads the listing through the frame's hooks and paints.
    void drawTuningSnapModal (juce::Graphics&, const RollFrame&, HitZones&);

    // The roll's services a press reaches; any may be empty.
    struct Environment
    {
        RollState& state;
        RollPanels& panels;
        AppSettings& settings;
        std::function<void()> loadSelectedTuning {}, updateOldTuningHint {}, updateKeyColumnWidth {};
        std::function<void()> openImport {}, retuneNotes {}, openCustomPitchDivision {};
        std::function<void (juce::Rectangle<float> field)> showReferencePitchMenu {};
        std::function<void (int divisions)> setPitchDivision {};
    };
    // Every press while the panel is open; the first control holding the point acts. A press
    // outside the panel closes it.
    void press (const HitZones&, juce::Point<float>, Environment&);

    // Whether the pointer is on a button, chip or tuning row (a row only inside the list's view).
    bool overControl (const HitZones&, juce::Point<float>);

    // A recorded control (empty when not painted); for rows and chips the one with this id.
    juce::Rectangle<float> controlRect (const HitZones&, int control, int id = -1);
} // namespace quillotone::tuningsnap
