#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/GlowButton.h"
#include "ui/StyleLookAndFeels.h"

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
        bool everyPress = false; // a choice: a press on the chosen option changes it again
        bool enabled = true;     // a button drawn dimmed and inert (its key too) while false
        float height = 24.0f;    // the row's height (a note row can hold a child component)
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
    virtual juce::Rectangle<float> findControl (const juce::String& label, int part = -1);
    // Presses a button (by label), as a click would; false when it is not shown.
    virtual bool pressButton (const juce::String& label);
    // The button row's buttons are GlowButtons over the row's places (brought up to date at every
    // paint): Apply style 1 green, lit; Cancel style 2 red; Bake style 3 amber. A click on one
    // presses its control; a disabled one is dimmed and takes no click. nullptr when not shown.
    virtual GlowButton* getGlowButton (const juce::String& label);

    // Where the roll puts a tool dialog of size w x h when its own rule names none: near the bottom
    // right, x = max (10, W - w - 20), y = max (30, H - h - 70).
    static juce::Point<int> cornerPlacement (int rollWidth, int rollHeight, int w, int h);
    // The generators' footer, from the tool's current key so that it follows a rebinding:
    // "Quick Apply: K   Settings: Ctrl+K".
    static juce::String quickApplyFooter (int toolId);
    // A font of the interface for painting under a scale transform of the interface scale.
    static juce::Font panelFont (const juce::Font& f);
    // The shared panel: a vertical gradient 0xF20E1220 to 0xF2060A12 with a 1 px 0xFF334155
    // outline and a faint highlight under the top edge.
    static void paintPanel (juce::Graphics&, juce::Rectangle<float> area, float corner);
    // The grip of six dots centred on x at the top, that says the card moves.
    static void paintGrip (juce::Graphics&, float centreX, float top);
    // The close mark (U+2715) centred in its box, brighter while hovered.
    static void paintCloseMark (juce::Graphics&, juce::Rectangle<float> box, bool hovered, float height);

    // Moving the card by a press on its empty parts: within the roll, at least 40 px of it left
    // on screen at the top and bottom and 60 px at the sides (times limitScale).
    void beginMove (const juce::MouseEvent&, float limitScale = 1.0f);
    void continueMove (const juce::MouseEvent&);
    void endMove() noexcept { moving = false; }
    bool isMoving() const noexcept { return moving; }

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

    // The painted dialogs' tooltips: a window of their own at 450 ms in the voice panels' look.
    void enableTooltips();
    // A generator's tool (ToolCatalog id) whose keys the footer names; -1 for no footer.
    virtual int footerToolId() const { return -1; }

public:
    // The footer as the last paint drew it (empty without one).
    const juce::String& getPaintedFooter() const noexcept { return paintedFooter; }

private:
    juce::String paintedFooter;

private:
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    bool moving = false;
    VoiceStyle::TipLnF tipLook;
    std::unique_ptr<juce::TooltipWindow> tipWindow; // after tipLook: it goes first
    void setSliderFrom (const Control&, juce::Rectangle<float> track, float x);
    // The GlowButtons matched to the button controls now shown, in the row's order.
    void syncButtons();
    std::vector<std::unique_ptr<GlowButton>> buttons;
    juce::String title;
    int baseWidth, baseHeight;
    int draggingControl = -1;
    juce::Rectangle<float> draggingTrack;
};

} // namespace quillotone
