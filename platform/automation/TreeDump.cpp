/*
 * Flattens the tree of ScreenObjects into one JSON array. Both Objects overloads go through
 * Collect, which calls TreeDump::Object for an entry and then descends into the children. The
 * result is a flat list, with no entry nested in its parent.
 */
#include "platform/automation/TreeDump.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RectUtility.h"

namespace Platform {
namespace {

QJsonObject RectJson(const QRectF &r)
{
    return QJsonObject{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

// Depth first, parent before children: a root A with children B and D, where B has a child C,
// gives A, B, C, D.
void Collect(const ScreenObject &object, QJsonArray &out)
{
    out.append(TreeDump::Object(object));
    for (const auto &child : object.Children()) {
        Collect(*child, out);
    }
}

} // namespace

QJsonArray TreeDump::Objects(const Engine &engine)
{
    QJsonArray out;
    for (ScreenObject *root : engine.Roots()) {
        Collect(*root, out);
    }
    return out;
}

QJsonArray TreeDump::Objects(ScreenObject &root)
{
    QJsonArray out;
    Collect(root, out);
    return out;
}

QJsonObject TreeDump::Object(const ScreenObject &object)
{
    QJsonArray components;
    for (const auto &component : object.Components()) {
        // An object can still list a component that is already marked destroyed, so such
        // components are left out here.
        if (component->IsDestroyed()) {
            continue;
        }
        QJsonObject entry;
        component->Describe(entry);
        // The kind goes last so that a Describe field of the same name cannot hide it.
        entry.insert(QStringLiteral("kind"), component->KindName());
        // insert() replaces an existing key, so this value also wins over an "enabled" field
        // written by Describe.
        entry.insert(QStringLiteral("enabled"), component->enabled());
        components.append(entry);
    }
    return QJsonObject{{"path", object.Path()},
                       {"name", object.Name()},
                       {"activeSelf", object.ActiveSelf()},
                       {"active", object.ActiveInHierarchy()},
                       {"rect", RectJson(CanvasRect(object))},
                       {"components", components}};
}

QRectF TreeDump::CanvasRect(const ScreenObject &object)
{
    return RectUtility::CanvasRect(&object);
}

} // namespace Platform
