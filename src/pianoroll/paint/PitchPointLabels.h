#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"
#include "pianoroll/tuning/KeyTuning.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The tags over edited pitch points: the pitch each reaches as a note name, the offset or cents and,
// with a loaded tuning, its interval name. The texts, the merging of equal tags, their placement
// inside the note area and the pass that draws them. Message thread.
namespace quillotone::pointlabels
{
    struct Lines
    {
        juce::String name, detail, extra;
    };

    // What the texts of one point depend on besides the note and the value.
    struct TextInputs
    {
        int divisions = 12;        // 12 (or below 2) the 12-tone rows, else an equal division
        bool cents = true;         // the setting "pitchLabelsCents"
        int keyRootDegree = 0;     // the division degree of the key root (equal divisions)
        std::function<juce::String (int)> rowLabel;      // the row label of a MIDI note
        std::function<juce::String (double)> edoName;    // the equal division's name of a pitch
        // The loaded tuning as the key column reads it (null or not labelling: no interval names).
        const KeyTuning* tuning = nullptr;
        int keyRoot = 0; // the key's root pitch class, the interval root when the tuning keeps it there
        // The harmony's root pitch classes at the note's start (the lowest other note sounding
        // there), tried before the note's own pitch class.
        std::vector<int> harmonyRoots;
    };

    // c rounded to hundredths, signed ("+" above 0, "-" below, nothing at 0), two decimals and "¢".
    juce::String centsText (double cents);

    // The three texts of a point at value semitones from the note's base.
    Lines labelLines (const TextInputs&, int baseNote, double microPitch, double value);

    // The tuning's interval name of a pitch on a note, or empty when tuning snap is off, no tuning
    // is loaded, the rows are not 12-tone or the tuning names nothing. Roots tried in turn: the key
    // root when the tuning keeps it, else the harmony's, the note's own pitch class and that of the
    // pitch itself; the first on whose degrees the pitch lies (within 0.01 cents) names it.
    juce::String tuningIntervalLabel (const TextInputs&, int baseNote, double pitch);
    // The name of the tuning degree a pitch lies on, counted from a root pitch class (empty off
    // every degree).
    juce::String degreeNameFrom (const KeyTuning&, int root, double pitch);

    struct Tag
    {
        float x = 0.0f, y = 0.0f; // the anchor: the point
        Lines lines;
        juce::String key;
        int count = 1;
    };
    juce::String keyOf (const Lines&);
    // Tags of one note with equal texts become one: the mean x, the topmost y, the count.
    std::vector<Tag> mergeTags (const std::vector<Tag>& tags);
    void mergeTagsInto (const std::vector<Tag>& tags, std::vector<Tag>& out); // out's storage reused

    // The measured widths of a tag's texts.
    struct Widths
    {
        float name = 0.0f, detail = 0.0f, sep = 0.0f, extra = 0.0f;
    };
    Widths measure (const Lines&, float uiScale);

    struct Placement
    {
        float keyWidth = 0.0f, areaRight = 0.0f, markerSize = 10.0f, uiScale = 1.0f;
    };
    // The tag's box, kept between the keys and the note area's right edge, above the point.
    juce::Rectangle<float> tagBox (const Tag&, const Widths&, const Placement&);
    // The fade of each box of one note: 0.35 where it overlaps the box drawn just before it, else 1.
    std::vector<float> fades (const std::vector<juce::Rectangle<float>>& boxes);
    void fadesInto (const std::vector<juce::Rectangle<float>>& boxes, std::vector<float>& out);

    // The texts' inputs as the roll has them now: its division, the cents setting, its row labels
    // and, with a loaded tuning that names its intervals, that tuning and the key root.
    TextInputs textInputsFor (const RollFrame&);
    // The harmony's roots under a note (only where the tuning's intervals follow the harmony).
    void harmonyRootsInto (TextInputs&, const RollFrame&, const NoteData&);
    // The three texts of a point of a note at value semitones, as the pass draws them.
    Lines labelLinesFor (const RollFrame&, const NoteData&, double value);

    // The points of a note that get a tag now (see the pass).
    std::vector<int> labelledPoints (const RollFrame&, const NoteData&);

    void drawPitchPointLabels (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::pointlabels
