// SPDX-License-Identifier: MIT
#include "browseaccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>
#include <map>
#include <utility>

#include "controls/accessible.h"
#include "controls/browse.h"
#include "framework/form.h"
#include "framework/longwork.h"

namespace {

// Qt's own drop-down interface takes the shown entry for the name on this platform, expecting
// a label beside the list to name it; these lists have none, so the name is the list's own and
// the entry its value.
class TAccessibleComboBox : public QAccessibleWidget {
public:
    explicit TAccessibleComboBox(QComboBox* Box) : QAccessibleWidget(Box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text T) const override
    {
        const QString Shown = Box()->isEditable() ? Box()->lineEdit()->text() : Box()->currentText();
        if (T == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? Shown : widget()->accessibleName();
        if (T == QAccessible::Value) return Shown;
        return QAccessibleWidget::text(T);
    }

    // The drop-down list, then the field where one can type.
    int childCount() const override { return Box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int Index) const override
    {
        if (Index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
        if (Index == 1 && Box()->isEditable())
            return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        if (!Child) return -1;
        if (Child->object() == Box()->view()) return 0;
        if (Box()->isEditable() && Child->object() == Box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* focusChild() const override { return Box()->isEditable() ? child(1) : nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State S = QAccessibleWidget::state();
        S.expandable = true;
        S.expanded = Box()->view()->isVisible();
        S.collapsed = !S.expanded;
        S.editable = Box()->isEditable();
        return S;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& Action) override
    {
        if (Action != showMenuAction() && Action != pressAction()) return QAccessibleWidget::doAction(Action);
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else if (TakesInput())
            Box()->showPopup();
    }

private:
    // Opening the list is input as a click is: a list opened over a window that takes none
    // (another window in front of it, a delivery or a rebuild running) would take the keys.
    bool TakesInput() const
    {
        const auto* Form = qobject_cast<const TForm*>(Box()->window());
        return Box()->isVisible() && Box()->isEnabled() && (!Form || Form->Enabled()) &&
               !TLongWork::Active();
    }

    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

// One entry of the directory list: a folder at its depth, open (the path down to the
// directory shown) or closed (a subdirectory). It reads the list whenever asked.
class TDirectoryItemAccessible : public QAccessibleInterface {
public:
    TDirectoryItemAccessible(TDirectoryListBox* List, int Row) : FList(List), FRow(Row) {}

    bool isValid() const override { return FList && FRow < FList->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FList ? FList->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return FList ? QAccessible::queryAccessibleInterface(FList.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text Kind) const override
    {
        if (!isValid()) return {};
        if (Kind == QAccessible::Name) return FList->item(FRow)->text();
        // No attribute carries the depth to a screen reader before Qt 6.8.
        if (Kind == QAccessible::Description)
            return QStringLiteral("level %1").arg(FList->ItemLevel(FRow) + 1);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid()) return {};
        const QRect R = FList->visualItemRect(FList->item(FRow));
        return {FList->viewport()->mapToGlobal(R.topLeft()), R.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State S;
        if (!isValid()) {
            S.invalid = true;
            return S;
        }
        S.selectable = S.focusable = true;
        S.selected = FList->currentRow() == FRow;
        S.focused = S.selected && FList->hasFocus();
        S.expandable = true;
        S.expanded = FList->ItemOpen(FRow);
        S.collapsed = !S.expanded;
        if (!FList->viewport()->rect().intersects(FList->visualItemRect(FList->item(FRow))))
            S.invisible = S.offscreen = true;
        return S;
    }

private:
    QPointer<TDirectoryListBox> FList;
    int FRow;
};

// The list's rows are its children, by row, as the list's own focus and selection events
// count them. An entry's interface lives as long as the list's and reads whatever the row
// holds now.
class TDirectoryTreeAccessible : public QAccessibleWidget {
public:
    explicit TDirectoryTreeAccessible(TDirectoryListBox* List) : QAccessibleWidget(List, QAccessible::Tree) {}
    ~TDirectoryTreeAccessible() override
    {
        for (const auto& [Row, Id] : FItems) QAccessible::deleteAccessibleInterface(Id);
    }

    int childCount() const override { return List()->count(); }
    QAccessibleInterface* child(int Index) const override
    {
        if (Index < 0 || Index >= List()->count()) return nullptr;
        auto It = FItems.find(Index);
        if (It == FItems.end())
            It = FItems
                     .emplace(Index, QAccessible::registerAccessibleInterface(
                                         new TDirectoryItemAccessible(List(), Index)))
                     .first;
        return QAccessible::accessibleInterface(It->second);
    }
    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        for (const auto& [Row, Id] : FItems)
            if (QAccessible::accessibleInterface(Id) == Child) return Row < List()->count() ? Row : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int X, int Y) const override
    {
        const QPoint At = List()->viewport()->mapFromGlobal(QPoint(X, Y));
        const QListWidgetItem* Item = List()->itemAt(At);
        return Item ? child(List()->row(Item)) : nullptr;
    }

private:
    TDirectoryListBox* List() const { return static_cast<TDirectoryListBox*>(widget()); }
    mutable std::map<int, QAccessible::Id> FItems;
};

} // namespace

void InstallComboBoxAccessible() { InstallAccessibleInterface<QComboBox, TAccessibleComboBox>(); }

void SetAccessibleName(QComboBox* Box, const QString& Name)
{
    Box->setAccessibleName(Name);
    Box->view()->setAccessibleName(Name);
}

void InstallDirectoryTreeAccessible()
{
    InstallAccessibleInterface<TDirectoryListBox, TDirectoryTreeAccessible>();
}
