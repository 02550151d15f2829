#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace Platform {

class Graphic;
class ScreenObject;

// The graphics of every root canvas in drawing order (first drawn first), with what painting and
// hit-testing need. Canvases draw in order of their sorting order (ties: tree order); inside a
// canvas, parents before children and siblings in sibling order.
class DrawList final
{
public:
    struct Item
    {
        ScreenObject *object = nullptr;
        Graphic *graphic = nullptr;
        QTransform localToCanvas;   // own local space to canvas space
        QRectF localRect;           // own rectangle in local space
        std::optional<QRectF> clip; // in canvas space, from masks above
        double alpha = 1;           // the groups' alpha
        double scaleFactor = 1;     // pixels per canvas unit
        int sortingOrder = 0;
        std::uint64_t serial = 0;   // the graphic's Serial
        std::uint64_t state = 0;    // changes when anything drawn of this item would change
    };

    // Collects the active, enabled graphics of the current engine's tree.
    void Build();
    [[nodiscard]] const std::vector<Item> &items() const { return _items; }
    // The topmost item under a screen point that catches hits, or nullptr.
    [[nodiscard]] const Item *HitTest(QPointF screenPoint) const;
    // Whether an item would catch a hit at a screen point (ignoring what lies above it).
    [[nodiscard]] static bool Hits(const Item &item, QPointF screenPoint);
    // Changes when anything drawn would change (geometry, alpha, graphics' revisions).
    [[nodiscard]] std::uint64_t Signature() const { return _signature; }
    // Objects visited by the last Build, drawn or not.
    [[nodiscard]] int visited() const { return _visited; }

private:
    struct Bucket
    {
        int order = 0;
        std::vector<Item> items;
    };
    void Visit(ScreenObject *object,
               const QTransform &parentToCanvas,
               QRectF parentRect,
               bool isRoot,
               double alpha,
               std::optional<QRectF> clip,
               double scaleFactor,
               size_t bucket);

    std::vector<Bucket> _buckets;
    std::vector<Item> _items;
    std::uint64_t _signature = 0;
    int _visited = 0;
};

} // namespace Platform
