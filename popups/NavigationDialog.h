#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "popups/PopupKeys.h"

#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
class Toggle;
} // namespace Platform

// The dialog "导航弹窗": a title, a row of tabs that send their command when the player switches
// to them, a grid of command buttons sized to the widest label, and closing buttons. It builds
// itself from the whole envelope of its code.
class NavigationDialog final : public Platform::Component
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kNavigationDialog;
    static constexpr double MEASURE_FONT_SIZE = 28;
    static constexpr double MIN_CELL_WIDTH = 180;
    static constexpr double CELL_PADDING = 20; // added to the widest label
    static constexpr double CELL_HEIGHT = 80;
    static constexpr double CELL_GAP = 10; // vertical gap, and the least horizontal one
    // Caps on what one payload may hold; the rest is dropped with one warning per list.
    static constexpr int MAX_ENTRIES = 200;
    static constexpr int MAX_TABS = 50;
    static constexpr int MAX_CLOSE_BUTTONS = 10;

    // Scene settings.
    Platform::WeakRef<Platform::RichTextLabel> titleText;
    Platform::WeakRef<Platform::ScreenObject> contentContainer;
    Platform::WeakRef<Platform::ScreenObject> toggleContainer;
    Platform::WeakRef<Platform::ScreenObject> buttonContainer;
    QString togglePrefab;
    QString contentItemPrefab;
    QString closeButtonPrefab;

    struct GridLayout
    {
        double cellWidth = 0;
        int columns = 1;
        double horizontalGap = 0;
    };
    // Cells for a grid `containerWidth` wide whose widest label is `widestLabel`; a cell is
    // never wider than the grid.
    [[nodiscard]] static GridLayout ComputeGrid(double containerWidth, double widestLabel);

    // Whether the envelope can be built into a dialog (an object whose "data" and "data.data"
    // are objects); else `problem` gets the error the build would log.
    [[nodiscard]] static bool IsReadable(const QString &json, QString *problem = nullptr);
    // Rebuilds the dialog from the envelope, over the next frames.
    void ParseNavigationData(const QString &json);
    void SendCommand(const QString &command);

    void Describe(QJsonObject &out) const override;

private:
    Platform::FrameTask Build(QString json, int build);
    Platform::FrameTask SelectTab(QString command, int build);
    void Populate(const QString &json, double width);
    void OnTabChanged(Platform::Toggle *tab, bool isOn);
    [[nodiscard]] double MeasureLabel(const QString &text) const;

    int _builds = 0; // each payload bumps it; a task of an older payload stops
};
