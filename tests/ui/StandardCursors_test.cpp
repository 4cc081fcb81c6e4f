// The pointer shapes the windows share: the two the framework would read from GIF bytes are drawn
// by the program, one cursor each, and every other type stays the framework's.
#include "ui/StandardCursors.h"

#include <gtest/gtest.h>

TEST (StandardCursors, TheDrawnOnesAreSharedAndDistinctAndTheRestAreTheFrameworks)
{
    using C = juce::MouseCursor;
    const auto hand = standardCursor (C::DraggingHandCursor);
    const auto copying = standardCursor (C::CopyingCursor);
    EXPECT_EQ (hand, standardCursor (C::DraggingHandCursor));
    EXPECT_EQ (copying, standardCursor (C::CopyingCursor));
    EXPECT_NE (hand, copying);
    for (const auto& drawn : { hand, copying })
        for (auto type : { C::NormalCursor, C::PointingHandCursor, C::CrosshairCursor })
            EXPECT_NE (drawn, C (type));
    for (auto type : { C::NormalCursor, C::PointingHandCursor, C::CrosshairCursor, C::LeftRightResizeCursor })
        EXPECT_EQ (standardCursor (type), C (type));

    // On a window of the display, where the framework would make its own from the GIF bytes (the
    // sanitizer build reports that read).
    juce::Component window;
    window.setBounds (0, 0, 40, 40);
    window.addToDesktop (0);
    window.setMouseCursor (standardCursor (C::DraggingHandCursor));
    EXPECT_EQ (window.getMouseCursor(), hand);
    window.removeFromDesktop();
}
