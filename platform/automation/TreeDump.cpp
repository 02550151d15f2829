#include "platform/automation/TreeDump.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

#include <vector>

namespace Platform {
namespace {

// Size a root lays out in: the reference resolution of the portrait canvas.
constexpr QSizeF kRootParentSize(1080, 1920);

// Maps a point measured from an object's own bottom-left corner (unscaled units) to the canvas.
struct Placement
{
    QPointF offset{0, 0};
    QPointF scale{1, 1};
    QSizeF size;
};

Placement PlacementOf(const ScreenObject &object)
{
    std::vector<const ScreenObject *> chain;
    for (const ScreenObject *o = &object; o; o = o->Parent()) {
        chain.push_back(o);
    }
    Placement parent;
    parent.size = kRootParentSize;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const RectTransform &rect = (*it)->rect;
        const QSizeF size = rect.SizeIn(parent.size);
        const QPointF pivotAt = rect.PivotInParent(parent.size);
        const QPointF scale(parent.scale.x() * rect.localScale.x(),
                            parent.scale.y() * rect.localScale.y());
        // The own bottom-left corner sits pivot*size*ownScale below-left of the pivot.
        const QPointF corner(pivotAt.x() - rect.pivot.x() * size.width() * rect.localScale.x(),
                             pivotAt.y() - rect.pivot.y() * size.height() * rect.localScale.y());
        Placement next;
        next.offset = QPointF(parent.offset.x() + parent.scale.x() * corner.x(),
                              parent.offset.y() + parent.scale.y() * corner.y());
        next.scale = scale;
        next.size = size;
        parent = next;
    }
    return parent;
}

QJsonObject RectJson(const QRectF &r)
{
    return QJsonObject{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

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
        if (component->IsDestroyed()) {
            continue;
        }
        QJsonObject entry;
        component->Describe(entry);
        // The kind goes last so that a Describe field of the same name cannot hide it.
        entry.insert(QStringLiteral("kind"), component->KindName());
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
    const Placement p = PlacementOf(object);
    return QRectF(p.offset, QSizeF(p.size.width() * p.scale.x(), p.size.height() * p.scale.y()))
        .normalized();
}

} // namespace Platform
