// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pruvel
{

// Looks up `symbol` in one of the program's own modules (the pieces loaded when first needed
// rather than at every start): beside the program, then in the helpers' folder where the
// package installs them, then at `buildPath` (tests and benchmarks run from the build tree).
// The module stays loaded for the rest of the run. Null when it cannot be found or loaded.
void *programModuleSymbol(const QString &fileName, const QString &buildPath, const char *symbol);

} // namespace pruvel
