#pragma once

// A window's repaints without a window: one component in a holder that keeps the damage its
// repaints ask for, as the window's peer does, and paints only that damage into a kept screen
// picture (ARGB, device pixels, as the X11 window's), through the framework's path for a child
// (the child's cached-image hook included). For what a window would paint, frame by frame.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace testenv
{
    class WindowDamage
    {
    public:
        explicit WindowDamage (juce::Component& content, float deviceScale = 1.0f) : device (deviceScale)
        {
            holder.setBounds (content.getBounds().withZeroOrigin());
            content.setTopLeftPosition (0, 0);
            holder.addAndMakeVisible (content);
            holder.setVisible (true);
            holder.setCachedComponentImage (new Recorder (*this));
            damageAll();
        }

        ~WindowDamage()
        {
            holder.setCachedComponentImage (nullptr);
            holder.removeAllChildren();
        }

        // A new device scale: the whole window again, as when the window moves to another screen.
        void setDeviceScale (float scale)
        {
            device = scale;
            screen = {};
            damageAll();
        }

        // The window and its one component resized together, as a window's content follows it.
        void setSize (int width, int height)
        {
            holder.setSize (width, height);
            holder.getChildComponent (0)->setSize (width, height);
        }

        void damageAll()
        {
            pending.clear();
            pending.add (holder.getLocalBounds());
        }

        // Paints what was damaged since the last paint; returns that region, in content pixels.
        juce::RectangleList<int> paintDamage()
        {
            const auto size = (holder.getLocalBounds().toFloat() * device).getSmallestIntegerContainer();
            if (!screen.isValid() || screen.getBounds() != size)
            {
                screen = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
                damageAll();
            }
            auto region = pending;
            pending.clear();
            region.clipTo (holder.getLocalBounds());
            if (region.isEmpty())
                return region;
            juce::RectangleList<int> pixels;
            for (const auto& r : region)
                pixels.add ((r.toFloat() * device).getSmallestIntegerContainer());
            juce::Graphics g (screen);
            g.reduceClipRegion (pixels);
            g.addTransform (juce::AffineTransform::scale (device));
            holder.paintEntireComponent (g, true);
            return region;
        }

        juce::Component holder;
        juce::Image screen;
        juce::RectangleList<int> pending;
        float device = 1.0f;

    private:
        struct Recorder : juce::CachedComponentImage
        {
            explicit Recorder (WindowDamage& w) : window (w) {}
            void paint (juce::Graphics& g) override { window.holder.paintEntireComponent (g, false); }
            bool invalidateAll() override
            {
                window.damageAll();
                return true;
            }
            bool invalidate (const juce::Rectangle<int>& area) override
            {
                window.pending.add (area);
                return true;
            }
            void releaseResources() override {}
            WindowDamage& window;
        };
    };
} // namespace testenv
