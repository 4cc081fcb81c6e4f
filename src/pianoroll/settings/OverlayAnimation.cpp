// The animated reference picture: the time since the last step accumulates, and each time it
// reaches the shown frame's time the next frame (wrapping to the first) becomes the picture.

#include "pianoroll/PianoRollEditor.h"

void PianoRollEditor::advanceOverlayAnimation() { advanceOverlayAnimation (juce::Time::getMillisecondCounterHiRes()); }

bool PianoRollEditor::advanceOverlayAnimation (double nowMs)
{
    auto& ref = referenceImage;
    if (!ref.isShown() || !ref.isAnimated())
        return false;
    // The first step counts from the moment the picture started.
    if (ref.lastTickMs < 0.0)
        ref.lastTickMs = ref.animationStartMs;
    ref.elapsedMs += std::max (0.0, nowMs - ref.lastTickMs);
    ref.lastTickMs = nowMs;
    const auto index = (size_t) juce::jlimit (0, (int) ref.frames.size() - 1, ref.frameIndex);
    const int delay = ref.frameDelaysMs[index];
    const double frameMs = delay < 1 ? 100.0 : (double) delay;
    if (ref.elapsedMs < frameMs)
        return false;
    ref.elapsedMs -= frameMs;
    ref.frameIndex = (int) ((index + 1) % ref.frames.size());
    ref.image = ref.frames[(size_t) ref.frameIndex];
    repaint();
    return true;
}
