// The roll's side of the note designer: the services its presses use, its opening in both modes,
// its painter's inputs, and the Brush's colour for a pitch.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/PitchNames.h"
#include "pianoroll/core/PitchRangeText.h"
#include "pianoroll/core/TargetNotes.h"
#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/paint/NoteDesigner.h"
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/panels/NoteDesignerPress.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/UiScale.h"

#include <algorithm>

namespace
{
    using namespace quillotone;

    // Adapter between the designer and the roll. It holds nothing but a reference, so each entry
    // point makes one on the stack; state that must last between calls lives in the roll, its
    // menus and panels.
    class RollDesignerHost final : public NoteDesignerHost
    {
    public:
        explicit RollDesignerHost (PianoRollEditor& r) : roll (r) {}

        NoteSequence& sequence() override { return roll.getSequence(); }
        // The pointer looks into the roll's own note list, so it must not be kept across anything
        // that rebuilds that list. A negative id stands for no note and skips the search.
        const NoteData* findNote (int id) const override
        {
            if (id < 0)
                return nullptr;
            for (const auto& n : roll.getLocalNotes())
                if (n.id == id)
                    return &n;
            return nullptr;
        }
        std::vector<int> targets() const override
        {
            return targetNoteOrder (roll.getMenus().design.noteId, roll.getState().selection.noteIds);
        }
        void resync() override { roll.resyncFromSequence(); }
        void repaint() override { roll.repaint(); }
        bool& useDefault() override { return roll.getViewValues().autoColour; }
        bool& pitchGlobal() override { return roll.getViewValues().exprPitchGlobal; }
        bool& pitchHz() override { return roll.getViewValues().exprPitchHz; }
        float globalWidth() const override { return (float) roll.getViewValues().noteWidthFactor; }
        const std::vector<GradientPreset>& presets() const override { return roll.getAssets().gradientPresets; }
        RollMenus::DefaultDesign& defaultDesign() override { return roll.getMenus().defaultDesign; }
        std::pair<std::uint32_t, std::uint32_t> themeDefaultColours() const override
        {
            const auto theme = design::ThemeDesign::current();
            return { theme.colourA(), theme.noteColour };
        }
        void applyNoteDefaults (int id) override { roll.applyNoteDefaults (id); }
        void captureNoteDesign (int id) override
        {
            auto target = menus::menuTargetOf (roll);
            design::storeDefaultNoteDesign (target, id, design::ThemeDesign::current());
        }
        void showStatus (const juce::String& text, int ms) override { roll.showStatusMessage (text, ms); }
        void setBrushColour (std::uint32_t argb) override { AppSettings::instance().setBrushColour (argb); }
        void close() override
        {
            roll.getPanels().colourPickerOpen = false;
            auto& band = roll.getState().pitchColourBand;
            // The band's flags are otherwise set while the picker is being drawn, so closing has
            // to clear them or the band would stay on the roll.
            band.shown = band.on = false;
            roll.repaint();
        }
        // Lists the sequence's CC lanes, ticks the one the anchor note uses, and gives the chosen
        // lane to the target notes in one undo step.
        void showCCLaneMenu() override
        {
            auto target = menus::menuTargetOf (roll);
            const auto lanes = roll.getSequence().getCCLanes();
            const auto* anchor = findNote (roll.getMenus().design.noteId);
            menus::MenuEntries entries;
            // Item ids are the lane id plus one, because a result of 0 means nothing was chosen.
            // Lane 0 becomes item 1, and the callback subtracts the one again.
            for (const auto& lane : lanes)
                entries.push_back (menus::MenuEntry::item (lane.id + 1, juce::String (lane.name), true,
                                                           anchor != nullptr && anchor->exprCCLane == lane.id));
            // A disabled line, so its id of 1 can't be mistaken for lane 0.
            if (lanes.empty())
                entries.push_back (menus::MenuEntry::item (1, "(No CC lanes)", false));
            // The notes it applies to are those of the moment it opened.
            menus::present (target, entries, [captured = targets()] (MenuTarget& t, int result)
            {
                // The answer may come after the picker was closed, so the roll and the open flag
                // are checked again before any note changes.
                auto* r = dynamic_cast<PianoRollEditor*> (&t.roll.component);
                if (r == nullptr || result <= 0 || !r->getPanels().colourPickerOpen)
                    return;
                // A fresh host, since the one that opened the menu lived on the stack and may be
                // gone by now.
                RollDesignerHost h (*r);
                // Taken once before the loop, so a single undo restores all the notes.
                h.sequence().pushUndoState();
                for (const int id : captured)
                    h.sequence().setExprCCLane (id, result - 1);
                h.useDefault() = false;
                h.resync();
                h.repaint();
            });
        }
        // Here 0 is the low end and any other value the high one. The dialog is filled with the
        // current value in the unit shown, and the range changes only on confirmation.
        void editPitchRangeEnd (int end) override
        {
            auto& values = roll.getViewValues();
            ConfirmRequest request;
            request.title = end == 0 ? "Range Low" : "Range High";
            request.message = values.exprPitchHz ? "A frequency in Hz" : "A note name or MIDI number";
            request.fieldLabel = "Pitch";
            request.confirmText = "Set";
            request.initialText = roll.formatPitchReadout (end == 0 ? values.exprPitchMin : values.exprPitchMax);
            // The dialog can outlast the roll; the safe pointer then turns null and the answer is
            // ignored.
            juce::Component::SafePointer<PianoRollEditor> safe (&roll);
            request.onConfirm = [safe, end] (const juce::String& text)
            {
                if (safe == nullptr)
                    return;
                auto& v = safe->getViewValues();
                // The Hz setting is read again at confirmation, not remembered from the opening.
                // The result is held to the MIDI range, so a parsed 130 is stored as 127.
                const double p = std::clamp (parsePitchText (text, v.exprPitchHz, 440.0), 0.0, 127.0);
                (end == 0 ? v.exprPitchMin : v.exprPitchMax) = p;
                safe->repaint();
            };
            if (roll.getMenus().confirmDialog)
                roll.getMenus().confirmDialog (request);
        }
        NameEntry& nameEntry() override { return roll.getKeys().nameEntry; }
        const std::vector<SavedDesign>& designs() const override
        {
            // The method returns a reference, so the empty list needs static storage to outlive
            // the call when there is no processor.
            static const std::vector<SavedDesign> none;
            return roll.getProcessor() != nullptr ? roll.getProcessor()->getSavedDesigns() : none;
        }
        const std::vector<SavedExprGradient>& gradients() const override
        {
            static const std::vector<SavedExprGradient> none;
            return roll.getProcessor() != nullptr ? roll.getProcessor()->getSavedExprGradients() : none;
        }
        void saveDesign (const juce::String& name) override { roll.saveCurrentDesign (name); }
        void saveGradient (const juce::String& name, const std::vector<ExprGradientStop>& stops) override
        {
            roll.saveCurrentGradient (name, stops);
        }
        void deleteDesign (int index) override { roll.deleteSavedDesign (index); }
        void deleteGradient (int index) override { roll.deleteSavedGradient (index); }
        int bandEdgeAt (juce::Point<float> p) const override { return roll.hitTestPitchColourBandEdge (p.x, p.y); }
        // The band's end follows the pitch under the pointer, a whole pitch unless Ctrl is held.
        void dragBandEdge (int edge, juce::Point<float> p, bool ctrl) override
        {
            // Edge 1 is the low end here, unlike editPitchRangeEnd, which takes 0 for it. A
            // pointer at pitch 60.4 sets 60, or 60.4 with Ctrl held.
            const double pitch = roll.getView().yToCentredPitch (p.y);
            auto& values = roll.getViewValues();
            (edge == 1 ? values.exprPitchMin : values.exprPitchMax) = std::clamp (ctrl ? pitch : std::round (pitch), 0.0, 127.0);
            // Copied at once so the band follows the drag without waiting for drawColorPicker to
            // refill it.
            roll.getState().pitchColourBand.low = values.exprPitchMin;
            roll.getState().pitchColourBand.high = values.exprPitchMax;
        }

    private:
        PianoRollEditor& roll;
    };
} // namespace

// The designer's state is set up before the open flag is raised, as the flag is what lets presses
// and drags through.
void PianoRollEditor::openNoteDesigner (int noteId, bool single)
{
    RollDesignerHost host (*this);
    quillotone::designer::openForNote (menus.design, host, noteId, single, juce::Colour (PianoColors::accent()), panels.noteDesign.scroll);
    panels.colourPickerOpen = true;
    repaint();
}

void PianoRollEditor::openBrushColourPicker()
{
    const auto& settings = AppSettings::instance();
    const auto& recent = settings.getBrushRecentColours();
    // The starting colour is the fixed brush colour, where 0 means none is set; failing that the
    // first of the recent ones, and failing that the current note colour of the roll.
    const auto colour = settings.brushColour != 0 ? settings.brushColour
                        : !recent.isEmpty()       ? recent.getFirst()
                                                  : quillotone::currentNotePaintStyle (state, currentUiScaleFactor()).noteColour.getARGB();
    RollDesignerHost host (*this);
    quillotone::designer::openForBrush (menus.design, host, juce::Colour (colour), panels.noteDesign.scroll);
    panels.colourPickerOpen = true;
    repaint();
}

void PianoRollEditor::closeBrushColourPicker()
{
    RollDesignerHost host (*this);
    quillotone::designer::close (menus.design, host);
}

// Gathers a new view from the roll's live values on each paint, so the painter needs no access to
// the roll. Besides painting, it updates the hover point and the pitch band.
void PianoRollEditor::drawColorPicker (juce::Graphics& g)
{
    using namespace quillotone;
    NoteDesignerView v;
    v.width = getWidth();
    v.height = getHeight();
    v.scale = currentUiScaleFactor();
    v.accent = juce::Colour (PianoColors::accent());
    RollDesignerHost host (*this);
    // Null when the id matches no note, as can happen in brush mode or after a delete; the uses
    // below check for it.
    v.anchor = host.findNote (menus.design.noteId);
    v.globalWidth = (float) viewValues.noteWidthFactor;
    v.useDefault = viewValues.autoColour;
    v.pitchGlobal = viewValues.exprPitchGlobal;
    v.pitchHz = viewValues.exprPitchHz;
    v.pitchMin = viewValues.exprPitchMin;
    v.pitchMax = viewValues.exprPitchMax;
    v.pitchText = [this] (double p) { return formatPitchReadout (p); };
    // Pointers, not copies: the lists belong to the processor or are the static empty ones, and
    // must stay unchanged while the painter runs.
    v.designs = &host.designs();
    v.gradients = &host.gradients();
    v.presets = &assets.gradientPresets;
    // Lane names are collected only for expression colour mode 7; in the other modes the list
    // stays empty.
    if (v.anchor != nullptr && v.anchor->exprColourMode == 7)
        for (const auto& lane : sequence->getCCLanes())
            v.ccLanes.push_back ({ lane.id, juce::String (lane.name) });
    v.namingDesign = keys.nameEntry.kind == NameEntry::design;
    v.namingGradient = keys.nameEntry.kind == NameEntry::gradient;
    v.nameText = keys.nameEntry.text;
    menus.design.hover = mouse.pointerAt;
    // The pitch-mapping band shows on the roll while the note colours by pitch over a global range.
    auto& band = state.pitchColourBand;
    // Recomputed on each paint, so the band goes away as soon as the mode, the anchor or the
    // global range setting changes.
    band.shown = band.on = !menus.design.brushMode && v.anchor != nullptr && v.anchor->exprColourMode == 3 && viewValues.exprPitchGlobal;
    band.noteId = v.anchor != nullptr ? v.anchor->id : -1;
    band.low = viewValues.exprPitchMin;
    band.high = viewValues.exprPitchMax;
    auto& scroll = panels.noteDesign;
    quillotone::drawColorPicker (g, menus.design, { scroll.body, scroll.scroll, scroll.maxScroll }, v);
}

// While the picker is open each press counts as taken, whatever it hit, so none falls through to
// the notes.
bool PianoRollEditor::pressNoteDesigner (float x, float y, bool right)
{
    if (!panels.colourPickerOpen)
        return false;
    RollDesignerHost host (*this);
    quillotone::designer::press (menus.design, host, { x, y }, right, panels.noteDesign.scroll);
    repaint();
    return true;
}

// Unlike a press, a drag reports whether the designer used it.
bool PianoRollEditor::dragNoteDesigner (float x, float y, bool ctrl)
{
    if (!panels.colourPickerOpen)
        return false;
    RollDesignerHost host (*this);
    return quillotone::designer::drag (menus.design, host, { x, y }, ctrl);
}

// Has no open check, so a drag also ends properly if the picker closed while the button was down.
void PianoRollEditor::releaseNoteDesigner()
{
    quillotone::designer::release (menus.design);
}

// Tries three sources in turn: the fixed brush colour, the colour set for the pitch's row, then a
// blend from the current note style.
std::uint32_t PianoRollEditor::getBrushColourForPitch (int pitch)
{
    const auto fixed = AppSettings::instance().brushColour;
    if (fixed != 0)
        return fixed;
    const auto& rows = rowSettings.rows;
    // Rows exist for MIDI pitches only, so 130 looks up row 127. A row whose autoCol is 0 is
    // passed over in favour of the blend.
    if (const auto it = rows.find (std::clamp (pitch, 0, 127)); it != rows.end() && it->second.autoCol != 0)
        return it->second.colA;
    const auto style = quillotone::currentNotePaintStyle (state, currentUiScaleFactor());
    // Halfway between the highlight and the note colour, packed as ARGB like the other two
    // results.
    return style.highlight.interpolatedWith (style.noteColour, 0.5f).getARGB();
}
