#pragma once

#include <QJsonObject>
#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// Small steps the server-fed panels share: reading their line, finding a button's label,
// emptying a container.
namespace PanelParts {

// The line as one JSON object; throws std::runtime_error with the reader's message otherwise.
[[nodiscard]] QJsonObject ParseObject(const QString &jsonData);
// The first label under `object`, inactive ones included; null for none or a null object.
[[nodiscard]] Platform::RichTextLabel *LabelOf(Platform::ScreenObject *object);
// Names a created button after its place, "Goods3": each shown one has a path of its own.
void NameByPlace(Platform::ScreenObject *object, const char *kind, int index);
// Hides and destroys every child of `container` (null is skipped); hidden at once, so layouts
// leave them out before the destruction at the end of the frame.
void DestroyChildren(Platform::ScreenObject *container);

} // namespace PanelParts
