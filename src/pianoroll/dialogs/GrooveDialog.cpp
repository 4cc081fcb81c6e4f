#include "pianoroll/dialogs/GrooveDialog.h"

#include <cmath>

namespace quillotone
{

namespace
{
juce::String percent (double v) { return juce::String ((int) std::lround (v * 100.0)) + "%"; }
} // namespace

GrooveDialog::GrooveDialog() : ToolDialog ("Groove", baseWidth, baseHeight) {}

std::vector<ToolDialog::Control> GrooveDialog::controls()
{
    std::vector<Control> list;
    if (hasSelection)
    {
        Control scope;
        scope.kind = Kind::choice;
        scope.label = "APPLY TO";
        scope.options = { "Whole track", selectionTitle };
        scope.get = [this] { return (double) scopeIndex; };
        scope.silent = true;
        // The scope is not a setting: it goes to its own callback, not to onPreview.
        scope.set = [this] (double v)
        {
            scopeIndex = (int) v;
            if (onScopeChanged)
                onScopeChanged (scopeIndex == 1);
        };
        list.push_back (scope);
    }
    Control grid;
    grid.kind = Kind::choice;
    grid.label = "GRID";
    grid.options = { "8ths", "16ths" };
    grid.get = [this] { return settings.division <= 2 ? 0.0 : 1.0; };
    grid.set = [this] (double v) { settings.division = v < 0.5 ? 2 : 4; };
    list.push_back (grid);

    const auto slider = [&list] (const char* label, double lo, double hi, float& field)
    {
        Control c;
        c.kind = Kind::slider;
        c.label = label;
        c.min = lo;
        c.max = hi;
        c.get = [&field] { return (double) field; };
        c.set = [&field] (double v) { field = (float) v; };
        c.format = percent;
        list.push_back (c);
    };
    slider ("SWING", -1.0, 1.5, settings.swing);
    slider ("TIGHTEN", 0.0, 1.0, settings.curve);
    slider ("ACCENT", -1.0, 1.0, settings.velocityAccent);
    slider ("TAIL", -1.0, 1.0, settings.endFollow);
    if (hasChops)
    {
        Control note;
        note.label = chopsNote;
        list.push_back (note);
    }

    Control cancel;
    cancel.kind = Kind::button;
    cancel.label = "Cancel";
    cancel.isCancel = true;
    cancel.press = [this] { cancelled(); };
    list.push_back (cancel);
    if (scopeIndex == 1 && hasSelection)
    {
        Control apply;
        apply.kind = Kind::button;
        apply.label = "Apply";
        apply.isDefault = true;
        apply.press = [this] { if (onKeepLive) onKeepLive(); };
        list.push_back (apply);
    }
    else
    {
        if (hasNotes)
        {
            Control bake;
            bake.kind = Kind::button;
            bake.label = "Bake";
            bake.press = [this] { if (onBake) onBake(); };
            list.push_back (bake);
        }
        Control keep;
        keep.kind = Kind::button;
        keep.label = "Keep live";
        keep.isDefault = true;
        keep.press = [this] { if (onKeepLive) onKeepLive(); };
        list.push_back (keep);
    }
    return list;
}

void GrooveDialog::controlChanged()
{
    settings.running = true;
    if (onPreview)
        onPreview (settings);
}

void GrooveDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

} // namespace quillotone
