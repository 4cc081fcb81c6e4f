/*
 * Translates between catalogue ids and tool modes by searching one table of pairs in either
 * direction, so a pair is edited in one place; catalogue id 3 gives mode 2, and mode 7 finds no
 * row.
 */
#include "pianoroll/core/ToolNumbers.h"

namespace quillotone::tools
{
    namespace
    {
        // Row: {catalog id, tool mode}.
        constexpr int table[count][2] = { { 0, 0 }, { 1, 1 }, { 2, 6 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 6, 5 } };
    } // namespace

    int toolModeForCatalogId (int catalogId) noexcept
    {
        for (const auto& row : table)
            if (row[0] == catalogId)
                return row[1];
        return -1;
    }

    int catalogIdForToolMode (int toolMode) noexcept
    {
        for (const auto& row : table)
            if (row[1] == toolMode)
                return row[0];
        return -1;
    }
} // namespace quillotone::tools
