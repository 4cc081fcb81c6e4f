#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// "MIDI Settings": where notes go. Three pages (output mode, MIDI ports, host), drawn over the
// whole editor. It only shows what it is given and raises its callbacks; the editor fills it,
// carries out every change and asks for fresh port lists through onRefreshPorts every 100 ms.
class RoutingDialog : public juce::Component, private juce::Timer
{
public:
    enum Page
    {
        outputPage = 0,
        portsPage = 1,
        hostPage = 2
    };

    // The sketch's routing values the output page edits; Apply hands them back.
    struct Values
    {
        bool midiOutputEnabled = false, internalAudioEnabled = true, changed = false;
        int mpePitchBendRange = 48, mpeManagerBendRange = 2;
        bool mpeWheelEnabled = true;
        int midiOutputMode = 0; // 0 MPE, 1 pitch wheel, 2 multi-channel
        int monoBendRange = 12;
        bool multiChannelOut = false;
        int multiChLo = 1, multiChHi = 8;
    };

    RoutingDialog();
    ~RoutingDialog() override;

    std::function<void (const juce::String&, bool)> onMidiInputToggled;
    std::function<void (const juce::String&)> onMidiOutputChosen;
    std::function<void (bool)> onPassthroughChanged;
    std::function<void (int)> onMidiOutRateChanged, onPlayOffsetChanged;
    std::function<void()> onHostMidiMuteChanged, onOutputSettingsApplied, onClosed, onRefreshPorts;
    std::function<void (bool)> onClapNoteExpressionsChanged;
    std::function<void (int)> onPageChanged;

    juce::StringArray inputNames, enabledInputs, failedInputs;
    int firstVisibleInput = 0;
    int newPortIndex = -1;
    juce::uint32 newPortTimeMs = 0;
    juce::StringArray outputNames;
    juce::String selectedOutput;
    bool outputOpenFailed = false, passthrough = false, echoWarning = false;
    int playOffsetMs = 0, midiOutRate = 0;
    std::vector<int> channelIdleMs, anyIdleMs;
    int msSinceHostMidi = -1;
    bool hostSuspendedWarning = false, hostMidiMuted = false, isPlugin = false, isBitwig = false, noteExpressions = false;
    Values values;

    static constexpr int visibleInputRows = 6;

    void setPage (int page);
    int getPage() const noexcept { return page; }
    // The clickable parts as last laid out: what a click at p would do, for tests and the mouse.
    enum class Part
    {
        none,
        close,
        tab,
        mode,
        stepDown,
        stepUp,
        toggle,
        apply,
        input,
        output,
        passthrough,
        hostMute,
        noteExpressions
    };
    struct Zone
    {
        juce::Rectangle<float> area;
        Part part = Part::none;
        int index = 0; // tab, mode, step field, input or output row (-1: no output)
    };
    const std::vector<Zone>& getZones() const noexcept { return zones; }
    juce::Rectangle<float> getCardBounds() const;
    // The painted content's height (card top to its lowest control); when a paint finds it grew by
    // more than a pixel, a whole repaint is posted (dropped once the dialog is gone), so what the
    // taller content moved is drawn again. The counts are for tests.
    float getContentHeight() const noexcept { return contentHeight; }
    int repaintsPosted = 0, repaintsDelivered = 0;
    void click (const Zone& zone);
    void pumpTimerForTests() { timerCallback(); }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback() override;
    void paintOutputPage (juce::Graphics&, juce::Rectangle<float> area);
    void paintPortsPage (juce::Graphics&, juce::Rectangle<float> area);
    void paintHostPage (juce::Graphics&, juce::Rectangle<float> area);
    void stepField (int field, int delta);
    void addZone (juce::Rectangle<float> area, Part part, int index = 0) { zones.push_back ({area, part, index}); }

    int page = 0;
    std::vector<Zone> zones;
    float contentHeight = 0.0f;
};
