#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QRectF>

namespace Platform {

class Engine;
class ScreenObject;

// The screen tree as JSON for testers: one entry per object, parents before children.
class TreeDump final
{
public:
    // Every object under every root, active or not.
    [[nodiscard]] static QJsonArray Objects(const Engine &engine);
    // `root` and everything under it.
    [[nodiscard]] static QJsonArray Objects(ScreenObject &root);
    // One object: path, name, active flags, rectangle and components.
    [[nodiscard]] static QJsonObject Object(const ScreenObject &object);
    // The object's rectangle in canvas units (origin at the canvas's bottom-left corner, y up),
    // with the scale of the object and its ancestors applied.
    [[nodiscard]] static QRectF CanvasRect(const ScreenObject &object);
};

} // namespace Platform
