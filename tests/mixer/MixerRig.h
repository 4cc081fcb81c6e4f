#pragma once

// The mixer panel over a prepared processor's real chain, with the test effects loaded into its
// slots, an injected clock and synthesized mouse events.

#include "hosting/TestBundles.h"
#include "support/ComponentPictures.h"

#include "editor/Scale100.h"
#include "mixer/FxEditorFrame.h"
#include "mixer/FxFloatWindow.h"
#include "mixer/FxMixerPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mixertest
{
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {},
                                     int clicks = 1, juce::Point<float> downAt = {-1.0f, -1.0f})
    {
        const auto now = juce::Time::getCurrentTime();
        const auto down = downAt.x < 0.0f ? p : downAt;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down,
                                 now, clicks, down != p);
    }

    using testenv::paintInto;
    using testenv::savePng;

    // What a colour with alpha looks like over an opaque background.
    inline juce::Colour over (juce::Colour top, juce::Colour back)
    {
        return back.overlaidWith (top);
    }

    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 14)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    inline juce::String describe (juce::Colour c)
    {
        return c.toDisplayString (true);
    }

    // Pixels in an area whose colour is near the given one.
    inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 30)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
        return n;
    }

    inline float dbGain (float db)
    {
        return std::pow (10.0f, db / 20.0f);
    }

    struct MixerTest : ::testing::Test
    {
        edtest::Scale100 scale;
        juce::AudioPluginFormatManager formats;
        QuillotoneAudioProcessor processor;
        quillotone::FxChain& chain = processor.getFxChain();
        juce::uint32 now = 100000;
        std::unique_ptr<FxMixerPanel> panel;

        MixerTest()
        {
            formats.addDefaultFormats();
            processor.prepareToPlay (48000.0, 512);
            makePanel();
        }

        ~MixerTest() override
        {
            panel = nullptr;
            processor.releaseResources();
        }

        void makePanel()
        {
            panel = std::make_unique<FxMixerPanel> (processor);
            panel->clock = [this] { return now; };
            panel->setSize (panel->getPreferredWidth(), panel->getPreferredHeight());
            panel->setVisible (true);
        }

        bool load (int slot, const juce::String& bundleName = "Test Gain")
        {
            int reports = 0;
            bool ok = false;
            chain.loadSlot (slot, testbundles::bundle (bundleName).getFullPathName(), formats,
                            [&] (bool good, juce::String)
                            {
                                ++reports;
                                ok = good;
                            });
            testenv::pumpUntil ([&] { return reports > 0; }, 10000);
            return ok && chain.getSlot (slot).plugin != nullptr;
        }

        // The tick as the timer runs it, then the panel at the size it chose.
        juce::Image tickAndPaint()
        {
            panel->tick();
            return paintInto (*panel);
        }

        // Output peaks as the audio block publishes them.
        void publishPeak (float level)
        {
            juce::AudioBuffer<float> block (2, 64);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), level, 64);
            processor.getBlockDisplay().meter (block);
        }

        juce::Point<float> centre (juce::Rectangle<float> r) { return r.getCentre(); }
    };
} // namespace mixertest
