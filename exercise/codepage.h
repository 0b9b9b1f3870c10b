// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Exercise files are 8-bit Windows-1252 text, one byte per Catalan letter.
namespace pruvel
{

QString fromWindows1252(const QByteArray &bytes);
QByteArray toWindows1252(const QString &text);

// True when every character of the text has a Windows-1252 byte, so that saving
// and reading it back gives the same text.
bool fitsWindows1252(const QString &text);

} // namespace pruvel
