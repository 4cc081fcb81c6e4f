#pragma once

#include "transforms/equation/EquationLanguage.h"

#include <string>
#include <vector>

// The text side of compiling an equation, shared by the compiler's parts.
namespace quillotone::equation::detail
{
    // Typed mathematical symbols as the ASCII the parser reads; line breaks inside braces as ",".
    std::string normalise (const std::string& text);
    // Splits where no bracket of any kind is open; the separators are dropped.
    std::vector<std::string> splitTopLevel (const std::string& s, const char* separators);
    // The name of a definition that reaches itself through the others, or empty.
    std::string findDefinitionCycle (const CompiledEquation& eq);
} // namespace quillotone::equation::detail
