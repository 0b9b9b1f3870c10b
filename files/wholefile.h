// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outcome.h"

#include <QByteArray>
#include <QString>

namespace pruvel
{

// Writes the bytes as the whole file at `path`, atomically: the new file replaces the earlier
// one only once every byte is on the disk; otherwise the earlier one stays as it was, no
// temporary file is left, and the reason is the failing call's own.
Outcome saveWholeFile(const QString &path, const QByteArray &bytes);

} // namespace pruvel
