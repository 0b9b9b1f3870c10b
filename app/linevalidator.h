// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

namespace pruvel
{

// Refuses typed or pasted text that a line of an exercise file cannot store: characters
// Windows-1252 lacks, line breaks and TABs.
class LineValidator : public QValidator
{
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace pruvel
