// SPDX-License-Identifier: GPL-3.0-or-later
// Printing, in a module of its own that the program loads the first time something is printed:
// Qt's print support, linked into the program, would be loaded at every start, before the
// first paint, though printing is rare.
#include "printing.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

extern "C" Q_DECL_EXPORT int pruvel_print_html(const QString &html, const QString &title,
                                               const QString &dialogTitle, QWidget *parent,
                                               const std::function<bool(QPrinter &)> &prepare)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    bool ready;
    if (prepare) {
        ready = prepare(printer);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(dialogTitle);
        ready = dialog.exec() == QDialog::Accepted;
    }
    if (!ready)
        return int(pruvel::PrintOutcome::Cancelled);
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
    return int(pruvel::PrintOutcome::Printed);
}
