#include "editor/SmartZOrderListener.h"

#include "ui/PlatformWindowing.h"
#include "mixer/HostedPluginEditor.h"
#include "settings/AppSettings.h"

SmartZOrderListener::SmartZOrderListener (juce::Component& e, HostedPluginEditor& p) : editor (e), panel (p) {}

void SmartZOrderListener::mouseEnter (const juce::MouseEvent&)
{
    auto& windowing = PlatformWindowing::get();
    if (!panel.floating || panel.lowered || !windowing.hasOwnWindow (panel) || AppSettings::instance().detachedSynthOnTop
        || juce::Component::getCurrentlyModalComponent() != nullptr || panel.holdZOrder)
        return;
    auto* top = editor.getTopLevelComponent();
    if (top == nullptr || windowing.nativeWindowOf (panel) == nullptr || windowing.nativeWindowOf (*top) == nullptr)
        return;
    windowing.placeBehind (panel, *top);
    panel.lowered = true;
}

void SmartZOrderListener::mouseExit (const juce::MouseEvent&)
{
    if (panel.floating)
        panel.liftFloatWindow();
}
