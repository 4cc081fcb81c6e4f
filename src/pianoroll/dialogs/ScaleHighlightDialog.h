#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quillotone
{
    // The floating Scale Highlight panel: the master switch, the root and scale of the key, how its
    // notes are spelled, the lock, predictor, fold and degree-name switches, the wash brightness and,
    // on the 12-note grid, the notes outside the key. It keeps no notes: each change is reported at
    // once through onChange and the roll shows it live. It draws everything and records each
    // control's rectangle while painting; presses read those. Owned by the roll; message thread.
    class ScaleHighlightDialog : public juce::Component
    {
    public:
        ScaleHighlightDialog();
        ~ScaleHighlightDialog() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        std::function<void()> onDone;
        std::function<void()> onChange;
        bool enabled = false;
        int root = 0, scaleIndex = 0;
        bool useFlats = false, predictor = false, lockToScale = false, foldToScale = false, nameRowsByDegree = false;
        float brightness = 1.0f; // 0..3
        bool guessed = false;    // root and scale came from the notes
        bool twelveNoteGrid = true;
        std::function<int (int root, int scaleIndex, bool& usedSelection)> countOutOfScale;
        std::function<void (bool deleteNotes)> onFixOutOfScale;
        std::function<void (bool enabled)> onEnabledChanged;

        // Written by paint.
        juce::Rectangle<float> doneButton, brightnessTrack, closeButton, masterRow, lockRow, predictorRow, foldRow, nameRow,
            sharpButton, flatButton, snapButton, deleteButton;
        float rootRowY = 0.0f, scaleGridY = 0.0f, switchColumnX = 0.0f, lockSwitchX = 0.0f;
        bool outOfScaleActionsEnabled = false;

        // The panel's height for a state, before the interface scale: 176 off, else 456 on the 12-note
        // grid and 404 on others.
        static int heightFor (bool enabled, bool twelveNoteGrid) noexcept;
        // The root cell and scale cell under a point (-1 for none), from the painted rows.
        int rootCellAt (juce::Point<float>) const;
        int scaleCellAt (juce::Point<float>) const;

    private:
        int hoveredAction = -1, hoveredRoot = -1, hoveredScale = -1;
        bool closeHovered = false, doneHovered = false;
        bool draggingBrightness = false, draggingDialog = false;
        juce::ComponentDragger dragger;

        float scale() const;
        juce::Rectangle<float> rootCell (int i) const;
        juce::Rectangle<float> scaleCell (int i) const;
        bool isClickable (juce::Point<float>) const;
        void setBrightnessFrom (float x);
        void changed();
    };
} // namespace quillotone
