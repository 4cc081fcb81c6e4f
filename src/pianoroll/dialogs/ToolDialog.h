#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillotone
{

// The frame the roll's transform dialogs share: a dark card with its title, a close box, rows of
// controls (choices, sliders, switches, steppers) and a row of buttons, all painted immediate-mode
// from the list the dialog gives (`controls`, rebuilt for every paint and press) and hit from the
// same layout. Return presses the default button, Escape the cancel one. Sizes are the dialog's
// base size times the interface scale; the scale inside is the width over the base width. A child
// of the roll; message thread.
class ToolDialog : public juce::Component
{
public:
    ToolDialog (juce::String title, int baseWidth, int baseHeight);

    enum class Kind
    {
        choice,  // pills; `options`, value = the chosen index
        slider,  // value in min..max, shown by `format`
        toggle,  // value 0 or 1
        stepper, // integer value in min..max, - and + on the sides
        note,    // a muted line of text (label), no value
        button   // in the button row; `press`
    };
    struct Control
    {
        Kind kind = Kind::note;
        juce::String label;
        juce::StringArray options;
        double min = 0.0, max = 1.0;
        std::function<double()> get;
        std::function<void (double)> set;
        std::function<juce::String (double)> format;
        std::function<void()> press;
        bool isDefault = false, isCancel = false;
        bool silent = false; // a change that does not reach controlChanged (it has its own callback)
        juce::uint32 colour = 0; // buttons: 0 the accent
    };
    struct Hit
    {
        juce::Rectangle<float> rect;
        int control = -1;
        int part = -1; // choice option, stepper 0 minus / 1 plus, slider -1
    };

    // The frame's callbacks, assigned by the roll before the dialog is shown: onApply commits (the
    // default button and Enter), onCancel closes and restores (Cancel, the close box and Esc). An
    // empty one leaves its button and key inert. Each dialog adds its own onPreview, called after
    // every change with its settings record where it has one.
    std::function<void()> onApply, onCancel;

    int getBaseWidth() const noexcept { return baseWidth; }
    int getBaseHeight() const noexcept { return baseHeight; }
    const juce::String& getTitle() const noexcept { return title; }
    // The size at an interface scale: trunc(base × scale) each way.
    juce::Rectangle<int> sizeAt (float scale) const;

    // The layout of the current controls (what paint draws and presses hit), and the close box.
    std::vector<Hit> layoutHits();
    juce::Rectangle<float> getCloseBox() const;
    // Where a control (by label) or one of its parts is, empty when it is not shown.
    juce::Rectangle<float> findControl (const juce::String& label, int part = -1);
    // Presses a button (by label), as a click would; false when it is not shown.
    bool pressButton (const juce::String& label);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

protected:
    virtual std::vector<Control> controls() = 0;
    // A line under the title (e.g. the scope or what was inferred); empty for none.
    virtual juce::String subtitle() { return {}; }
    // After any control changed a value.
    virtual void controlChanged() {}
    // The close box and Escape: onCancel unless a dialog has more to do.
    virtual void cancelled()
    {
        if (onCancel)
            onCancel();
    }

    float scale() const noexcept;

    // Cancel (what the close box does) and the default button under applyLabel, the two buttons
    // every tool dialog ends its controls with.
    void addCancelAndApply (std::vector<Control>& list, std::function<void()> apply,
                            const juce::String& applyLabel = "Apply");

private:
    void setSliderFrom (const Control&, juce::Rectangle<float> track, float x);
    juce::String title;
    int baseWidth, baseHeight;
    int draggingControl = -1;
    juce::Rectangle<float> draggingTrack;
};

} // namespace quillotone
