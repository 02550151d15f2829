#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QAccessibleWidget>

namespace Platform {

class ScreenObject;

// The window as assistive technology sees it (a frame named by its title when it is a top-level
// window): its children are the canvas's controls and texts
// (AccessibleControl), in reading order (the order the tree draws them, so an open popup comes
// after the screen below it). The list is gathered again at most once a frame.
class AccessibleCanvas final : public QAccessibleWidget
{
public:
    explicit AccessibleCanvas(QWidget *canvas);
    ~AccessibleCanvas() override;

    // Makes every window of the canvas accessible: the factory that gives a window this
    // interface, and keyboard focus with its ring on every window created from now on.
    static void Install();

    // The interface that stands for `object` now, or nullptr when it is not listed.
    [[nodiscard]] QAccessibleInterface *InterfaceFor(const ScreenObject *object) const;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;

private:
    void Refresh() const;

    mutable std::vector<QAccessible::Id> _children;
    mutable std::map<const ScreenObject *, QAccessible::Id> _ids;
    mutable std::uint64_t _frame = ~std::uint64_t(0);
};

} // namespace Platform
