#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/DesignPresets.h"
#include "pianoroll/menus/RollMenus.h"
#include "pianoroll/panels/NoteDesignerState.h"
#include "processor/ProcessorRecords.h"

#include <cstdint>
#include <vector>

// What the note designer's presses, drags and keys do, over the roll's services. Live edits of the
// Style and Expression tabs go to the target notes at once, each gesture one undo step before its
// first change; the colour design waits for "Apply". Message thread.
namespace quillotone
{
    class NoteDesignerHost
    {
    public:
        virtual ~NoteDesignerHost() = default;
        virtual NoteSequence& sequence() = 0;
        virtual const NoteData* findNote (int id) const = 0; // in the roll's copy
        virtual std::vector<int> targets() const = 0;        // the anchor, then the other selected notes
        virtual void resync() = 0;
        virtual void repaint() = 0;
        virtual bool& useDefault() = 0; // the sketch's "autoColor"
        virtual bool& pitchGlobal() = 0;
        virtual bool& pitchHz() = 0;
        virtual float globalWidth() const = 0;
        virtual const std::vector<GradientPreset>& presets() const = 0;
        virtual RollMenus::DefaultDesign& defaultDesign() = 0;
        virtual std::pair<std::uint32_t, std::uint32_t> themeDefaultColours() const = 0;
        virtual void applyNoteDefaults (int id) = 0;  // with the fixed output channel left alone
        virtual void captureNoteDesign (int id) = 0; // the note's whole design into the default record
        virtual void showStatus (const juce::String& text, int ms) = 0;
        virtual void setBrushColour (std::uint32_t argb) = 0;
        virtual void close() = 0;
        virtual void showCCLaneMenu() = 0;
        virtual void editPitchRangeEnd (int end) = 0;
        virtual NameEntry& nameEntry() = 0;
        virtual const std::vector<SavedDesign>& designs() const = 0;
        virtual const std::vector<SavedExprGradient>& gradients() const = 0;
        virtual void saveDesign (const juce::String& typedName) = 0; // the panel's design under that name
        virtual void saveGradient (const juce::String& typedName, const std::vector<ExprGradientStop>&) = 0;
        virtual void deleteDesign (int index) = 0;
        virtual void deleteGradient (int index) = 0;
        virtual int bandEdgeAt (juce::Point<float>) const = 0; // 1 low, 2 high, 0 none
        virtual void dragBandEdge (int edge, juce::Point<float>, bool ctrl) = 0;
    };

    namespace designer
    {
        // Loads the panel from a note (the theme's accent pair for a note without colours). For one
        // note the note's design-default flag and a fresh scroll come too; a selection leaves them.
        void openForNote (NoteDesignerState&, NoteDesignerHost&, int noteId, bool single, juce::Colour accent, float& scroll);
        // Brush mode on the given colour: the sketch's flag and the tab are kept aside until closing.
        void openForBrush (NoteDesignerState&, NoteDesignerHost&, juce::Colour colour, float& scroll);
        // Closes in every mode; brush mode gives back what it kept aside.
        void close (NoteDesignerState&, NoteDesignerHost&);

        // A press while the panel is open; always consumed (outside the panel it closes it, or grabs
        // the pitch-mapping band's edge).
        void press (NoteDesignerState&, NoteDesignerHost&, juce::Point<float>, bool right, float& scroll);
        // A drag of the control the press took; false when none.
        bool drag (NoteDesignerState&, NoteDesignerHost&, juce::Point<float>, bool ctrl);
        void release (NoteDesignerState&);

        // The picker's colour goes to its target: colour A or B, the selected inner stop, or the
        // selected expression stop (written to the target notes at once, one model batch).
        void applyPickerColour (NoteDesignerState&, NoteDesignerHost&);
        // The expression stops the editor works on (the anchor's own, else its preset's).
        std::vector<ExprGradientStop> workingStops (const NoteDesignerState&, NoteDesignerHost&);
    } // namespace designer
} // namespace quillotone
