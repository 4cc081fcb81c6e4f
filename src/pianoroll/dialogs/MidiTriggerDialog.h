#pragma once

#include "pianoroll/dialogs/ModCurveEditor.h"
#include "pianoroll/mouse/TriggerCueList.h"
#include "processor/ProcessorRecords.h"
#include "ui/StyleLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QuillotoneAudioProcessor;

namespace quillotone
{
    // "MIDI Trigger Setup": a working copy of the processor's cues and trigger switches, edited here
    // and handed back by its host (the roll) through onChanged and onClose; the modulation routes are
    // edited in the processor's own list. The roll owns it, docked as its child or shown in its
    // pop-out window. Paint records every control's rectangle, which the mouse, the tooltips and the
    // cursor read. Message thread.
    class MidiTriggerDialog : public juce::Component,
                              public juce::TooltipClient,
                              public TriggerCueList,
                              private juce::Timer
    {
    public:
        MidiTriggerDialog();
        ~MidiTriggerDialog() override;

        static constexpr int maxCues = 16;

        std::function<void()> onClose, onPopOut;
        bool poppedOut = false;
        std::function<void()> onChanged;

        std::vector<TriggerCue> cues;
        bool triggerEnabled = false;
        bool loopWhileHeld = true;
        bool tieAtLoop = false;
        int learnCueIndex = -1;  // the cue waiting for a played key
        int lastLearnedCue = -1; // the cue that learned its key last ("Learned")
        float cueScroll = 0.0f;
        QuillotoneAudioProcessor* processor = nullptr;
        double playbackStartBeat = 0.0; // added to a beat before it shows as bar:beat
        double sketchLengthBeats = 16.0;
        // Start and end beat for a new cue ((-1, -1) when there is no range).
        std::function<std::pair<double, double>()> getSelectionRange;

        // Where the last paint put each control (rows in cue order).
        struct HitAreas
        {
            juce::Rectangle<float> close, pop, loopHeld, tieAtLoop, monoPoly, addTrigger, viewport, matrixHeader,
                addRoute;
            juce::Rectangle<float> fade; // empty once the list is scrolled to its end
            std::vector<juce::Rectangle<float>> rows, learn, oct, remove, mute, note, start, end, loopBack, sync,
                name;
            std::vector<juce::Rectangle<float>> routeRows, routeSource, routeTarget, routeCurve, routeMode,
                routeAnchor, routeRemove;
        };
        const HitAreas& getHitAreas() const noexcept { return hits; }

        // Menus and text entries are shown without blocking; a result of 0 or a cancelled entry
        // changes nothing. Tests answer them through these hooks.
        struct TextRequest
        {
            juce::String title, message, field, initial;
        };
        std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showMenu;
        std::function<void (const TextRequest&, std::function<void (bool, juce::String)>)> askForText;

        // 492 wide at the interface scale; as high as the cue rows and the matrix need, at most 440.
        void updateSize();
        double getBeatsPerBar() const;
        juce::String formatBarBeat (double beat) const;
        // The cue whose key is learned next (-1 stops); the host arms the processor on onChanged.
        void setLearnCue (int index);
        // The open matrix's height (36 closed), unscaled.
        float matrixHeight() const;
        bool isMatrixOpen() const;
        std::vector<TriggerModRoute>& routes();
        std::vector<TriggerModRoute> ownRoutes; // stands in for the processor's without one

        // Editing steps (the mouse and the menus call them; each ends with onChanged and a repaint).
        void addTrigger();
        void deleteCue (int index);
        juce::PopupMenu buildKeyMenu (int cue) const;
        void applyKeyMenu (int cue, int result);
        juce::PopupMenu buildEndMenu (int cue) const;
        void applyEndMenu (int cue, int result);
        juce::PopupMenu buildLoopBackMenu (int cue) const;
        void applyLoopBackMenu (int cue, int result);
        juce::PopupMenu buildSyncMenu (int cue) const;
        void applySyncMenu (int cue, int result);
        enum class BeatField { start, end, loopBack };
        void applyBeatEntry (int cue, BeatField field, const juce::String& text);
        void renameCue (int cue, const juce::String& text);
        // What a row's name and its KEY chip read.
        juce::String cueLabel (int cue) const;
        juce::String keyChipText (int cue) const;
        // The latest end of the cue's phrase (the loop-back menu's "from End" items measure from it).
        double phraseEnd (int cue) const;

        // The modulation matrix (routes edited in place in routes(); each edit ends with onChanged).
        static constexpr int maxRoutes = 16;
        static TriggerModRoute makeNewRoute();
        static juce::String formatRouteSource (const TriggerModRoute&);
        static juce::String formatRouteTarget (const TriggerModRoute&);
        // The range a target choice gives: pitch -12..12, pressure, slide, controllers and velocity 0..127.
        static void resetRouteOutputRange (TriggerModRoute&);
        // The live input of the route's source, 0..1 (0 without a processor or for an invalid route).
        double getLiveSourceValue (int route) const;
        void addRoute();
        void removeRoute (int route);
        juce::PopupMenu buildSourceMenu (int route) const;
        void applySourceMenu (int route, int result);
        juce::PopupMenu buildTargetMenu (int route) const;
        void applyTargetMenu (int route, int result);
        // Where on the anchor slider x lies (Shift: 0, 0.5 or 1).
        void setAnchorAt (int route, float x, bool snap);
        int getLearningRoute() const noexcept { return learningRoute; }
        float getRouteScroll() const noexcept { return routeScroll; }
        // One curve editor at a time, over the dialog; it edits the route live, Cancel puts back what
        // the route had at opening. A route removed meanwhile is no longer touched.
        void openCurveEditor (int route);
        void closeCurveEditor();
        ModCurveEditor* getCurveEditor() const noexcept { return curveEditor.get(); }
        int getCurveRoute() const noexcept { return curveRoute; }
        // A controller the audio thread learned goes to the waiting route, else to a new one.
        void collectLearnedController();

        // A learn the processor finished is taken into the copy (the timer does it every tick).
        void collectFinishedLearn();

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool keyPressed (const juce::KeyPress&) override;
        juce::String getTooltip() override;
        // The tooltip of the control under a point of the last paint (empty over none).
        juce::String tooltipAt (juce::Point<float>) const;

        std::vector<TriggerCue>& workingCues() override { return cues; }
        int selectedCue() const override { return selected; }
        void selectCue (int index) override { selected = index; }
        void cuesChanged() override;

    private:
        void timerCallback() override;
        void edited();
        void openMenu (const juce::PopupMenu& menu, std::function<void (int)> apply);
        void openTextEntry (const TextRequest& request, std::function<void (bool, juce::String)> done);
        void openBeatEntry (int cue, BeatField field);
        bool cueValid (int cue) const noexcept { return cue >= 0 && cue < (int)cues.size(); }
        juce::String noteName (int note, bool pitchClassOnly) const;
        bool isCuePlaying (int cue) const;
        void paintCueRow (juce::Graphics&, int index, float y, float s, bool playing);
        void paintMatrix (juce::Graphics&, float s, float matrixTop);
        void paintRouteRow (juce::Graphics&, TriggerModRoute&, int index, juce::Rectangle<float> row, float s);
        void drawSwitchPill (juce::Graphics&, juce::Rectangle<float>, bool on, bool hovered, juce::Colour accent) const;
        bool pressMatrix (const juce::MouseEvent&, juce::Point<float>);

        int selected = -1;
        juce::Point<float> hover{-1.0f, -1.0f};
        std::uint32_t playingMask = 0;
        VoiceStyle::TipLnF tipLook;
        juce::TooltipWindow tips{this, 600};
        bool draggingWindow = false;
        int anchorDragRoute = -1;
        juce::ComponentDragger dragger;
        HitAreas hits;
        float routeScroll = 0.0f;
        int learningRoute = -1;
        std::unique_ptr<ModCurveEditor> curveEditor;
        int curveRoute = -1; // the route the open editor edits, -1 once it went

        JUCE_DECLARE_NON_COPYABLE (MidiTriggerDialog)
    };
} // namespace quillotone
