/*
 * Gives each canvas window an accessibility interface whose children are the controls and texts
 * found in the screen object tree. Install sets up a factory and a hook on new presenters; the
 * hook marks the widget, and the factory answers marked widgets alone, so Install has to run
 * before the windows are created. Queries about children go through Refresh, which walks the tree
 * and brings _children (reading order) and _ids (object to id) up to date together. Ids outlive a
 * refresh while their object stays listed, so a reader can hold on to them.
 */
#include "platform/access/AccessibleCanvas.h"

#include "platform/access/AccessibleControl.h"
#include "platform/access/Announcer.h"
#include "platform/access/KeyboardFocus.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/Presenter.h"
#include "platform/ui/Toggle.h"

#include <set>

namespace Platform {
namespace {

// The window the canvases are shown in: the newest presenter.
QPointer<QWidget> &LatestCanvas()
{
    // A QPointer turns null when the window is destroyed, so the toggle listener finds no target
    // instead of a dangling one.
    static QPointer<QWidget> canvas;
    return canvas;
}

constexpr const char *kCanvasMarker = "mudCanvas";

QAccessibleInterface *CanvasFactory(const QString &, QObject *object)
{
    // Returning nullptr for any other widget lets Qt go on to its remaining factories.
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(kCanvasMarker).toBool()) {
        return new AccessibleCanvas(widget);
    }
    return nullptr;
}

// Parents come before their children and siblings keep their order, which gives the reading order.
// An inactive or dying object cuts off its whole subtree.
void CollectListed(ScreenObject &object, std::vector<ScreenObject *> &out)
{
    if (!object.ActiveInHierarchy() || object.IsPendingDestroy()) {
        return;
    }
    if (AccessibleControl::IsListed(object)) {
        out.push_back(&object);
    }
    for (const auto &child : object.Children()) {
        CollectListed(*child, out);
    }
}

} // namespace

AccessibleCanvas::AccessibleCanvas(QWidget *canvas) : QAccessibleWidget(canvas, QAccessible::Client)
{
}

AccessibleCanvas::~AccessibleCanvas()
{
    // Registered interfaces belong to Qt's cache, not to this object, so they have to be released
    // by id.
    for (const auto &[object, id] : _ids) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void AccessibleCanvas::Install()
{
    // A second run would add a second listener, and each toggle change would then be told twice.
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    QAccessible::installFactory(CanvasFactory);
    // A tab or switch that turns on or off says so, as a widget's check box would.
    Toggle::StateChanged().AddListener([](Toggle *toggle) {
        QWidget *target = LatestCanvas().data();
        if (!target || !QAccessible::isActive()) {
            return;
        }
        auto *canvas
            = dynamic_cast<AccessibleCanvas *>(QAccessible::queryAccessibleInterface(target));
        QAccessibleInterface *iface = canvas ? canvas->InterfaceFor(toggle->gameObject()) : nullptr;
        if (!iface) {
            return;
        }
        // The event's state says which flags changed, not their new values; the reader then asks
        // state() whether the toggle is on.
        QAccessible::State checked;
        checked.checked = true;
        QAccessibleStateChangeEvent event(iface, checked);
        QAccessible::updateAccessibility(&event);
    });
    Presenter::SetCreatedHook([](Presenter &presenter) {
        // CanvasFactory refuses a widget without this property, so it is set before the other
        // steps.
        presenter.setProperty(kCanvasMarker, true);
        KeyboardFocus::Attach(presenter);
        LatestCanvas() = &presenter;
        // There is one sink, so the newest window takes over the announcements. The guarded
        // pointer drops text that arrives after that window is gone.
        Announcer::SetSink([target = QPointer<QWidget>(&presenter)](const QString &text) {
            if (!target) {
                return;
            }
            target->setAccessibleDescription(text);
            QAccessibleEvent changed(target.data(), QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
            QAccessibleEvent alert(target.data(), QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        });
    });
}

void AccessibleCanvas::Refresh() const
{
    if (!Engine::Exists()) {
        _children.clear();
        return;
    }
    const std::uint64_t frame = Engine::Current().frameCount();
    // An empty list is gathered again even within the same frame, so objects added later in that
    // frame are still found.
    if (frame == _frame && !_children.empty()) {
        return;
    }
    _frame = frame;
    std::vector<ScreenObject *> listed;
    for (ScreenObject *root : Engine::Current().Roots()) {
        CollectListed(*root, listed);
    }
    // Ids still in use move from _ids to this map. If A and B were listed and now B and C are, B
    // keeps its id, C gets a new one, and A stays behind in _ids to be deleted.
    std::map<const ScreenObject *, QAccessible::Id> ids;
    _children.clear();
    for (ScreenObject *object : listed) {
        auto known = _ids.find(object);
        QAccessible::Id id = 0;
        // The address alone is not proof: a new object may sit where a destroyed one was. The old
        // interface must still refer to this very object before its id is used again.
        if (known != _ids.end() && QAccessible::accessibleInterface(known->second)
            && static_cast<AccessibleControl *>(QAccessible::accessibleInterface(known->second))
                       ->screenObject()
                   == object) {
            id = known->second;
            // Taken out so that the clean-up loop below does not delete an interface that is still
            // listed.
            _ids.erase(known);
        } else {
            id = QAccessible::registerAccessibleInterface(
                new AccessibleControl(widget(), object));
        }
        ids[object] = id;
        _children.push_back(id);
    }
    // What is no longer shown goes, so the ids stay bounded by what is on screen.
    for (const auto &[object, id] : _ids) {
        QAccessible::deleteAccessibleInterface(id);
    }
    _ids.swap(ids);
}

// The pointer serves as a lookup key and is not dereferenced here.
QAccessibleInterface *AccessibleCanvas::InterfaceFor(const ScreenObject *object) const
{
    Refresh();
    auto it = _ids.find(object);
    return it == _ids.end() ? nullptr : QAccessible::accessibleInterface(it->second);
}

int AccessibleCanvas::childCount() const
{
    Refresh();
    return int(_children.size());
}

QAccessibleInterface *AccessibleCanvas::child(int index) const
{
    Refresh();
    if (index < 0 || index >= int(_children.size())) {
        return nullptr;
    }
    return QAccessible::accessibleInterface(_children[std::size_t(index)]);
}

int AccessibleCanvas::indexOfChild(const QAccessibleInterface *child) const
{
    Refresh();
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    for (int i = 0; i < int(_children.size()); ++i) {
        if (_children[std::size_t(i)] == id) {
            return i;
        }
    }
    return -1;
}

QAccessibleInterface *AccessibleCanvas::childAt(int x, int y) const
{
    Refresh();
    // The last listed under the point is the one drawn on top.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        // State is asked again because an object may have become inactive since the list was
        // gathered in this frame.
        QAccessibleInterface *iface = QAccessible::accessibleInterface(*it);
        if (iface && !iface->state().invisible && iface->rect().contains(x, y)) {
            return iface;
        }
    }
    return nullptr;
}

QAccessible::Role AccessibleCanvas::role() const
{
    // A reader looks for the application's windows among frames: the top-level canvas is one.
    return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
}

QString AccessibleCanvas::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        // Named as the title bar reads; "mudclient" where nothing else names it.
        QString name = widget()->accessibleName();
        if (name.isEmpty() && widget()->isWindow()) {
            name = widget()->windowTitle();
        }
        return name.isEmpty() ? QStringLiteral("mudclient") : name;
    }
    // The description set by the announcement sink is read back through this base call.
    return QAccessibleWidget::text(t);
}

} // namespace Platform
