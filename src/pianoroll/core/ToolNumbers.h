#pragma once

// The roll numbers its tools by their buttons, left to right: 0 Pencil, 1 Point, 2 Highlight, 3 Cut,
// 4 Brush, 5 Stamp, 6 Perform (7 Camera has no button). The tool catalogue numbers the same tools
// by their key bindings: 0 Pencil, 1 Point, 2 Perform, 3 Select (the roll's Highlight), 4 Cut,
// 5 Brush, 6 Stamp. This one table turns one into the other; anything else gives -1.
namespace quillotone::tools
{
    inline constexpr int count = 7;
    inline constexpr int cameraMode = 7;

    int toolModeForCatalogId (int catalogId) noexcept;
    int catalogIdForToolMode (int toolMode) noexcept;
} // namespace quillotone::tools
