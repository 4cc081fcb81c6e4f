/*
 * Decides how wide the header's parts may be and then where they go. fitHeader starts with the
 * parts at full size and takes room away step by step, measuring the overflow afresh before each
 * step. placeHeader turns that result into rectangles and needs the same measures the fit was made
 * from. Both halves scale the same button widths and gaps on their own, so a size changed in one
 * must be changed in the other. Nothing is kept between calls.
 */
#include "editor/header/HeaderFit.h"

#include <cmath>

namespace
{
    // Truncates each size to whole pixels, so scaled parts needn't add up to the scaled sum: at
    // 1.25, (34 + 4) * 2 gives (42 + 5) * 2 = 94, while 76 gives 95.
    int sc (float k, float s)
    {
        return (int)(k * s);
    }

    struct Fitter
    {
        // Held by reference, so the measures must outlive the Fitter; fitHeader uses it only
        // within one call.
        const HeaderMeasures& m;
        float s;
        HeaderFit f;
        // Fixed sizes.
        int g, margin, undoW, ug, navW, fileW, navTotal, gap6, followW, settingsW, fsW;
        // The unshrunk button and tempo widths, kept as the ceilings for growBack.
        int startBtn, startBpm;

        explicit Fitter (const HeaderMeasures& in) : m (in), s (in.scale)
        {
            g = sc (4, s);
            margin = sc (10, s);
            undoW = sc (26, s);
            ug = sc (2, s);
            navW = sc (34, s);
            fileW = sc (48, s);
            navTotal = (navW + g) * 2;
            gap6 = sc (6, s);
            followW = sc (34, s);
            settingsW = sc (28, s);
            fsW = m.fullscreenShown ? sc (28, s) : 0;

            f.headerH = sc (48, s);
            f.btnH = sc (28, s);
            f.btnY = (f.headerH - f.btnH) / 2;
            // Has to be set before setTransportButtonSize, which adds it into transportW.
            f.soundW = sc (28, s);
            setTransportButtonSize (sc (28, s));
            f.bpmW = headerTempoWidth (m.tempo, s);
            startBtn = f.btn;
            startBpm = f.bpmW;
            f.layout.synthTabWidth = sc (100, s);
            f.layout.scopeShown = m.scopeSetting;
            f.layout.scopeWidth = 56.0f * s;
            f.layout.timelineStatus = m.timelineWording;
            f.layout.followGroupInBudget = true;
            f.pillWidth = outputPillWidth (false);
        }

        void setTransportButtonSize (int b)
        {
            f.btn = b;
            f.micW = b;
            f.recW = b;
            // The three plain buttons are play, metronome and loop. Sound keeps its width, so one
            // pixel off b saves five: at scale 1 the group shrinks from 168 to 163.
            f.transportW = f.soundW + f.micW + f.recW + 3 * b;
        }

        int outputPillWidth (bool compact) const
        {
            return (int)(compact ? m.pillCompactLabelWidth : m.pillLabelWidth) + sc (24, s);
        }

        int headerRightGroupStart() const
        {
            auto& l = f.layout;
            // Adds up the same widths placeHeader walks through, plus a 6 pixel gap left of undo.
            // At scale 1, width 1000, without fullscreen and with a 100 pixel tab, this is 666 and
            // undo lands at 672. Hiding undo and redo gives back 58.
            return m.width - sc (6, s) - fileW - navTotal - g - l.synthTabWidth - sc (28, s) - g - margin - fsW
                   - (fsW >= 1 ? g : 0) - (l.undoRedoShown ? 2 * undoW + ug + g : 0);
        }

        float measureBrandBlock() const
        {
            auto& l = f.layout;
            if (!l.brandShown)
                return (float)sc (12, s);
            return l.brandWide ? (float)sc (24, s) + m.brandWideRight : (float)sc (14, s) + m.brandNarrowRight;
        }

        float statusTextWidthChosen() const
        {
            return f.layout.shortStatus ? m.statusShortWidth : m.statusLongWidth;
        }

        float measureStatusBlock() const
        {
            auto& l = f.layout;
            // The scope can be ignored here, because fit drops the status text only after the
            // scope has gone.
            if (!l.statusTextShown)
                return (float)sc (12, s);
            const float t = statusTextWidthChosen();
            if (!l.scopeShown)
                return (float)sc (16, s) + t;
            return (float)sc (10, s) + t + (float)sc (12, s) + l.scopeWidth + (float)sc (12, s);
        }

        float centreWidth() const
        {
            return (float)(f.pillWidth + sc (8, s) + f.transportW + gap6 + f.bpmW
                           + (f.layout.followGroupInBudget ? followW + gap6 + followW : 0));
        }

        float overflow() const
        {
            // Positive means pixels too many. With the right group at 666, a brand block of 150, a
            // status block of 120 and two 12 pixel margins, 372 remain; a centre of 448 is 76
            // over.
            return centreWidth()
                   - ((float)headerRightGroupStart() - measureBrandBlock() - measureStatusBlock() - 2.0f * (float)sc (12, s));
        }

        bool over() const { return overflow() > 0.0f; }

        void fit()
        {
            auto& l = f.layout;
            // The scope gives up only what is missing, at most 32 of its 56 pixels: 10 over leaves
            // 46, 76 over leaves 24.
            if (over() && l.scopeShown)
                l.scopeWidth = 56.0f * s - std::min (32.0f * s, overflow());
            if (over() && m.statusLongWidth > m.statusShortWidth)
                l.shortStatus = true;
            // Gives up the reserved room only while both modes are off. placeHeader may still show
            // the buttons if space turns up.
            if (over() && !m.followOn && !m.revealActive)
                l.followGroupInBudget = false;
            if (over())
                l.brandWide = false;
            // Buttons shrink first, from 28 to 20 at scale 1, then the tempo box down to 72. The
            // loop ends when the header fits or both are at their floor.
            while (over())
            {
                if (f.btn > sc (20, s))
                    setTransportButtonSize (f.btn - 1);
                else if (f.bpmW > sc (72, s))
                    --f.bpmW;
                else
                    break;
            }
            // Rounded up so that a fraction doesn't stay over: 12.3 too many takes the tab from
            // 100 to 87.
            if (over() && l.synthTabWidth > sc (60, s))
                l.synthTabWidth = std::max (sc (60, s), sc (100, s) - (int)std::ceil (overflow()));
            if (over() && l.scopeShown)
            {
                l.scopeShown = false;
                growBack();
            }
            if (over())
                l.statusTextShown = false;
            if (over())
            {
                l.compactPill = true;
                f.pillWidth = outputPillWidth (true);
            }
            if (over())
                l.undoRedoShown = false;
            // The last step. If the header is still too wide, placeHeader starts the centre group
            // right after the left block and lets it run on.
            if (over())
                l.brandShown = false;

            // The summary fields are filled after the last step, since earlier values would
            // describe widths that have since changed.
            l.rightGroupStart = headerRightGroupStart();
            l.brandWidth = measureBrandBlock();
            l.statusBlockWidth = measureStatusBlock();
            l.statusTextWidth = (float)sc (10, s) + statusTextWidthChosen() + 2.0f;
            l.leftExtent = l.brandWidth + l.statusBlockWidth;
            f.centreWidth = centreWidth();
        }

        // After the scope goes, give back what the earlier steps took while it still fits.
        void growBack()
        {
            auto& l = f.layout;
            // Grows by one pixel at a time and takes back the pixel that overflows. False stops
            // the later parts from growing too. If dropping the scope leaves 30 pixels spare, a
            // tab at 60 grows to 90 and the tempo box and buttons stay small.
            auto tryGrow = [this] (int& value, int limit, auto apply)
            {
                while (value < limit)
                {
                    const int before = value;
                    apply (before + 1);
                    if (over())
                    {
                        apply (before);
                        return false;
                    }
                }
                return true;
            };
            if (!tryGrow (l.synthTabWidth, sc (100, s), [&] (int v) { l.synthTabWidth = v; }))
                return;
            if (!tryGrow (f.bpmW, startBpm, [&] (int v) { f.bpmW = v; }))
                return;
            // Goes through the setter so that the mic, record and group widths follow the button
            // size.
            tryGrow (f.btn, startBtn, [&] (int v) { setTransportButtonSize (v); });
        }
    };
} // namespace

int headerTempoWidth (double tempo, float s)
{
    // A tempo within 0.0005 of a whole number, such as 128.0004, counts as whole and keeps the box
    // from widening.
    if (std::abs (tempo - std::round (tempo)) <= 0.0005)
        return sc (92, s);
    auto text = juce::String (tempo, 4);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    // 120.5 prints as five characters, giving 4 * 5 + 80 = 100; 123.4567 has eight and gives 112.
    return (int)((float)std::max (92, 4 * text.length() + 80) * s);
}

HeaderFit fitHeader (const HeaderMeasures& m)
{
    Fitter fitter (m);
    fitter.fit();
    return fitter.f;
}

HeaderPlacement placeHeader (const HeaderMeasures& m, const HeaderFit& fit)
{
    const float s = m.scale;
    const auto& l = fit.layout;
    HeaderPlacement p;
    const int y = fit.btnY, h = fit.btnH, g = sc (4, s), navW = sc (34, s), fileW = sc (48, s), undoW = sc (26, s),
              ug = sc (2, s), gap6 = sc (6, s), followW = sc (34, s);
    const int navTotal = (navW + g) * 2;

    // x walks inwards from the right edge, so the order of these steps is the order on screen from
    // right to left.
    int x = m.width - sc (10, s);
    if (m.fullscreenShown)
    {
        x -= sc (28, s);
        p.fullscreen = {x, y, sc (28, s), h};
        x -= g;
    }
    x -= sc (28, s);
    p.settings = {x, y, sc (28, s), h};
    x -= g;
    const int synthX = x - l.synthTabWidth;
    p.synthTab = {synthX, y, l.synthTabWidth, h};
    p.mixerNav = {synthX - navW - g, y, navW, h};
    p.playlistNav = {synthX - 2 * (navW + g), y, navW, h};
    p.file = {synthX - navTotal - fileW - g, y, fileW, h};
    // Both rectangles are filled even when the fit has hidden undo and redo; only undoRedoShown
    // tells.
    p.undo = {p.file.getX() - g - 2 * undoW - ug, y, undoW, h};
    p.redo = {p.undo.getX() + undoW + ug, y, undoW, h};

    const float left = (float)sc (12, s) + l.leftExtent;
    // Half the spare room goes on the left. With the left block ending at 212, a right group at
    // 666 and a centre of 400, (666 - 12 - 212 - 400) / 2 = 21, so the pill starts at 233. The
    // clamp keeps an overflowing group from sliding over the status block.
    const float freeRoom = std::max (0.0f, ((float)l.rightGroupStart - (float)sc (12, s) - left - fit.centreWidth) * 0.5f);
    const int x0 = (int)std::round (left + freeRoom) + fit.pillWidth + sc (8, s);
    p.pill = {x0 - sc (8, s) - fit.pillWidth, (fit.headerH - sc (24, s)) / 2, fit.pillWidth, sc (24, s)};
    int tx = x0;
    // Each call takes the next slot, so the call order below is the button order, and the widths
    // must add up to transportW.
    auto next = [&] (int w) { juce::Rectangle<int> r (tx, y, w, h); tx += w; return r; };
    p.sound = next (fit.soundW);
    p.play = next (fit.btn);
    p.mic = next (fit.micW);
    p.record = next (fit.recW);
    p.metronome = next (fit.btn);
    p.loop = next (fit.btn);
    p.transportGroup = {(float)x0, (float)y, (float)fit.transportW, (float)h};
    p.bpm = {x0 + fit.transportW + gap6, y, fit.bpmW, h};

    const int fx = p.bpm.getRight() + gap6;
    // Checks real positions, not the fit's budget flag. At scale 1 with the right group at 666, fx
    // = 560 needs 630 and fits, while fx = 600 needs 670 and doesn't. Then only an active button
    // is shown, in the first slot; two active ones are placed regardless.
    const bool roomy = fx + sc (2, s) + followW + followW < l.rightGroupStart;
    if (roomy || (m.followOn && m.revealActive))
    {
        p.followShown = p.revealShown = true;
        p.follow = {fx, y, followW, h};
        p.reveal = {fx + followW, y, followW, h};
    }
    else if (m.followOn)
    {
        p.followShown = true;
        p.follow = {fx, y, followW, h};
    }
    else if (m.revealActive)
    {
        p.revealShown = true;
        p.reveal = {fx, y, followW, h};
    }
    // Spans the whole status block, text included, not just the scope's own width.
    p.scope = {(int)l.brandWidth, (fit.headerH - sc (24, s)) / 2, (int)std::ceil (l.statusBlockWidth), sc (24, s)};
    return p;
}
