// SPDX-License-Identifier: GPL-3.0-or-later
#include "linevalidator.h"

#include "exercisefile.h"

namespace pruvel
{

// All or nothing: text that fitsExerciseLine refuses is Invalid, never Intermediate, so the box
// refuses it.
QValidator::State LineValidator::validate(QString &input, int &) const
{
    return fitsExerciseLine(input) ? Acceptable : Invalid;
}

} // namespace pruvel
