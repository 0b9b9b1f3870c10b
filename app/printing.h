// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace pruvel
{

enum class PrintOutcome { Printed, Cancelled, Unavailable };

// Prints an HTML document under `title`. `prepare` readies the printer (false cancels); when
// it is empty, the print dialog asks, titled `dialogTitle`. Qt's print support is loaded at the
// first call, from the module beside the program; Unavailable when it cannot be.
PrintOutcome printHtml(const QString &html, const QString &title, const QString &dialogTitle,
                       QWidget *parent, const std::function<bool(QPrinter &)> &prepare);

// Why nothing can be printed without the module, in Catalan.
QString printingMissingReason();

} // namespace pruvel
