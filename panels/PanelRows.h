#pragma once

#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// The rows that the server-built panels make from templates and throw away on every rebuild.
namespace PanelRows {

// Takes every child out of its toggle group and hides it at once; destruction follows at the end
// of the frame, so a new build never shares a group or a layout slot with old rows.
void DestroyAll(Platform::ScreenObject *container);
// A row from `prefab` as the last child of `parent`, named after the prefab and a number that
// no other row under `parent` has, so that each has a path of its own; nullptr, with one error,
// when either is missing.
[[nodiscard]] Platform::ScreenObject *Create(const QString &prefab, Platform::ScreenObject *parent);
// The first label under `object`, inactive ones included.
[[nodiscard]] Platform::RichTextLabel *Label(Platform::ScreenObject *object);
// Sets the first label under `object` to `text` with its colour escapes converted.
void SetLabel(Platform::ScreenObject *object, const QString &text);

} // namespace PanelRows
