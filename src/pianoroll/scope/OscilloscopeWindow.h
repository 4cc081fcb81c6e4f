#pragma once

#include "pianoroll/core/RollHooks.h"
#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/scope/ChordView.h"
#include "pianoroll/scope/GrooveView.h"
#include "pianoroll/scope/ScopeCapture.h"
#include "pianoroll/scope/ScopeColourPanel.h"
#include "pianoroll/scope/WaveView.h"
#include "pianoroll/scope/XYView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QuillotoneAudioProcessor;

namespace quillotone
{
// A small floating visualiser over the notes, in one of four views: the processor's output as a
// still wave or an XY figure, the roll's onsets on a beat clock, or its chord as a spinning curve.
// Chrome with a views menu, a colour panel and a control strip, or compact without it; can be
// locked so clicks reach the roll. Its own 16 ms timer captures and asks for a repaint only while
// something moves. Message thread; the roll that opens it owns it. Nothing of it is saved.
class OscilloscopeWindow : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    enum class View
    {
        wave,
        xy,
        groove,
        chord
    };
    using GrooveHit = scope::GrooveHit;

    explicit OscilloscopeWindow (QuillotoneAudioProcessor& processor);
    ~OscilloscopeWindow() override;

    // The roll's feeds, set by its opener; an empty one leaves the feature that needs it idle.
    std::function<void (OscilloscopeWindow&)> onClose;
    // The note a pick lands on (id, note number; id -1 none) and a note's sounding frequency by id.
    std::function<std::pair<int, int>()> pickedNote;
    std::function<float (int)> noteFrequency;
    std::function<double()> playheadBeat;
    std::function<std::vector<double>()> chordPitches;
    std::function<float()> level; // 0..1
    std::function<std::vector<GrooveHit> (double from, double to)> grooveHits;
    // The locked note's name in the roll's key (empty: the plain name).
    std::function<juce::String (int noteNumber)> noteName;
    // The pulse, the dots and the spin read these; the opener hands over the roll's.
    RollClocks clocks;
    // Shows a built menu (tests); empty: the framework's asynchronous popup.
    menus::MenuPresenter presentMenu;

    // The locked note's frequency and id, as the opener sets them.
    void setLockedNoteFrequency (float hz) noexcept { capturing.lockedNoteHz = hz; }
    void setReferenceFrequency (float hz) noexcept { setLockedNoteFrequency (hz); }
    float getReferenceFrequency() const noexcept { return capturing.lockedNoteHz; }
    void setLockedNoteId (int id) noexcept { capturing.lockedNoteId = id; }
    // With a pick pending: locks onto the note, switches to MIDI, repaints.
    void lockToNote (int noteId, int noteNumber);
    // The processor's clock as the opener hands it over (kept when not positive).
    void setSampleRateAndTempo (double sampleRate, double tempo) noexcept;
    // Open from its opener's showing until its closing.
    bool active = false;
    void startTicking() { startTimer (16); }
    void stopTicking() { stopTimer(); }
    bool isTicking() const noexcept { return isTimerRunning(); }

    // One tick of the timer: visibility (nothing, and the Groove query reset, while hidden or
    // minimised: false then), sample rate and tempo, the pick, the live frequency, then the view's
    // work (the capture, the sample clock, the peak and the followed frequency for Wave and XY),
    // ending with the repaint request.
    bool tick();
    // The tick's steps after the visibility check (tests and the bench drive a window that is not
    // on a screen with it).
    void tickOnScreen();
    // Repaints when active, when something changed or the mouse is near, and once after activity.
    void requestRepaint (bool active);
    int getRepaintRequests() const noexcept { return repaintsAsked; }
    scope::CaptureState& captureState() noexcept { return capturing; }
    double grooveQueryBeat() const noexcept { return groove.lastQueryBeat; }

    View getView() const noexcept { return view; }
    void setView (View v); // also drops the XY trail
    bool controlsHidden() const noexcept { return hidden; }
    void setControlsHidden (bool);
    bool isLocked() const noexcept { return locked; }
    void setLocked (bool on) { locked = on; repaint(); }
    juce::Colour getDrawColour() const noexcept { return drawColour; }
    void setCustomColour (juce::Colour c);

    // Keeps the window reachable inside its parent: kx (80, hidden 40) across, ky (32, hidden 40)
    // above the bottom, and the header under the top edge while the controls are shown.
    juce::Rectangle<int> constrainBounds (juce::Rectangle<int>) const;

    // The menus as data: the context menu (Lock, Hide Controls, Close) and the views.
    enum MenuId
    {
        lockItem = 1,
        controlsItem = 2,
        closeItem = 3
    };
    menus::MenuEntries contextMenuEntries() const;
    menus::MenuEntries viewMenuEntries() const;
    void handleContextMenu (int id);
    void handleViewMenu (int id);

    // The views, for tests and the bench.
    scope::WaveView wave;
    scope::XYView xy;
    scope::GrooveView groove;
    scope::ChordView chord;
    scope::ScopeColourPanel colourPanel;
    // Hit rectangles of the last paint.
    struct Hits
    {
        juce::Rectangle<float> titlePill, closeButton, backgroundToggle, swatch, moveHandle, resizeGrip;
    };
    const Hits& hits() const noexcept { return hit; }
    juce::Rectangle<float> plotArea() const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentSizeChanged() override;
    juce::String getTooltip() override;

private:
    void timerCallback() override;
    bool onScreen() const;
    scope::TransportReading readTransport() const;
    void captureAndMeasure (bool bothRings);
    scope::ViewFrame frameFor (juce::Rectangle<float> plot) const;
    float scale() const;
    juce::Colour accent() const;
    void paintChrome (juce::Graphics&);
    void paintCompact (juce::Graphics&);
    void paintView (juce::Graphics&, const scope::ViewFrame&, juce::Colour background);
    void paintOverlay (juce::Graphics&);
    void showMenu (const menus::MenuEntries&, juce::Rectangle<int> screenArea, bool views);
    void pressWithControls (const juce::MouseEvent&, juce::Point<float>);
    void pressCompact (const juce::MouseEvent&, juce::Point<float>);
    void startMove (juce::Point<int>);
    void startResize (const juce::MouseEvent&);
    bool mouseNear() const;
    void forwardToParent (const juce::MouseEvent&, void (juce::Component::*) (const juce::MouseEvent&));

    QuillotoneAudioProcessor& processor;
    scope::CaptureState capturing;
    View view = View::wave;
    bool hidden = false, locked = false;
    bool customOn = false, byVolume = true;
    juce::Colour customColour { 0x00000000u }, drawColour { 0xFF4ADE80u };
    Hits hit;
    bool moving = false, resizing = false;
    juce::Point<int> grab, resizeFrom;
    juce::Rectangle<int> resizeBounds;
    bool forwarding = false; // a locked window's left press goes to the roll
    bool mouseInside = false;
    juce::Point<float> mousePoint;

    // The repaint bookkeeping.
    View lastView = View::wave;
    bool lastHidden = false, wasHovered = false;
    juce::Rectangle<int> lastBounds;
    juce::Colour lastColour;
    int idleRepaints = 0;
    int repaintsAsked = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscilloscopeWindow)
};
} // namespace quillotone
