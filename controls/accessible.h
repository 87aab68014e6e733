// SPDX-License-Identifier: MIT
#pragma once
// Gives every widget of one class of control the accessible interface made for it.
#include <QAccessible>
#include <QLatin1String>
#include <QObject>

// Installs, the first time it runs for TWidget, the factory that gives each TWidget (a class
// with Q_OBJECT, known by its class name) a TInterface made from it. Qt asks the factory for
// every widget that becomes accessible.
template <class TWidget, class TInterface>
void InstallAccessibleInterface()
{
    static const bool Installed = [] {
        QAccessible::installFactory([](const QString& ClassName, QObject* Object) -> QAccessibleInterface* {
            if (ClassName != QLatin1String(TWidget::staticMetaObject.className()) || !Object ||
                !Object->isWidgetType())
                return nullptr;
            return new TInterface(static_cast<TWidget*>(Object));
        });
        return true;
    }();
    (void)Installed;
}
