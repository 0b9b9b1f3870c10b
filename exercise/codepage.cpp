// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace pruvel
{

namespace
{
constexpr const char *kCodePage = "windows-1252";
}

QString fromWindows1252(const QByteArray &bytes)
{
    QStringDecoder decoder(kCodePage);
    return decoder.decode(bytes);
}

QByteArray toWindows1252(const QString &text)
{
    QStringEncoder encoder(kCodePage);
    return encoder.encode(text);
}

bool fitsWindows1252(const QString &text)
{
    QStringEncoder encoder(kCodePage);
    const QByteArray bytes = encoder.encode(text);
    // The converter substitutes what it cannot map; the round trip catches any case
    // where it does so without raising its error flag.
    return !encoder.hasError() && fromWindows1252(bytes) == text;
}

} // namespace pruvel
