// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"

#include "announcer.h"
#include "lineboxaccessible.h"

#include <QAccessible>

namespace pruvel
{

namespace
{

// The line boxes are asked before the announcer; when neither gives an interface, the object is
// left to Qt's other factories.
QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    if (QAccessibleInterface *box = lineBoxInterface(object))
        return box;
    return announcerInterface(object);
}

} // namespace

void installAccessibleInterfaces()
{
    // The static's initialiser runs on the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace pruvel
