// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pruvel
{

// Makes screen readers see a LineBox (the title and the answer boxes) through our own text
// interface, which tells which words are marked as misspelt; called once per program.
void installLineBoxAccessibility();

} // namespace pruvel
