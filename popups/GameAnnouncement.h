#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/web/WebViewBackend.h"
#include "popups/PopupKeys.h"

#include <optional>
#include <vector>

#include <QJsonObject>
#include <QString>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
class ToggleGroup;
class WebView;
} // namespace Platform

// The popup "游戏公告": the content service's announcements as a column of tabs, the chosen
// one's page in an embedded web view beside them. While a page loads its progress shows in the
// page's place; a page that fails says why there, with a retry. Every opening fetches the list
// afresh.
class GameAnnouncement final : public Platform::Component
{
public:
    static constexpr const char *POPUP_NAME = PopupKeys::kAnnouncement;
    // After the content service's base address: the ten newest, newest first.
    static constexpr const char *LIST_PATH
        = "/demo/mudGonggao/list?column=createTime&order=desc&pageNo=1&pageSize=10";
    static constexpr const char *PAGE_FRAME_NAME = "网页内容";
    static constexpr const char *WEB_VIEW_NAME = "WebView";
    static constexpr double SHOW_FADE_SECONDS = 0.3;

    struct AnnouncementData
    {
        QString title;
        QString url;
        bool isSelected = false;
    };

    // The list reply, read field by field; a missing field is empty.
    struct GonggaoRecord
    {
        QString id, createBy, createTime, mudTitle, mudUrl, sysOrgCode, updateBy, updateTime;
        [[nodiscard]] static GonggaoRecord FromJson(const QJsonObject &json);
    };
    struct GonggaoResult
    {
        QString countId;
        int current = 0;
        int maxLimit = 0;
        bool optimizeCountSql = false;
        std::optional<std::vector<GonggaoRecord>> records; // absent when the reply has none
        int pages = 0;
        int size = 0;
        int total = 0;
        [[nodiscard]] static GonggaoResult FromJson(const QJsonObject &json);
    };
    struct GonggaoResponse
    {
        bool success = false;
        QString message;
        int code = 0;
        std::optional<GonggaoResult> result;
        qint64 timestamp = 0;
        // Null with `error` set when `text` is no JSON object.
        [[nodiscard]] static std::optional<GonggaoResponse> Parse(const QString &text,
                                                                  QString *error);
    };

    [[nodiscard]] static GameAnnouncement *Instance() { return instance; }

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> titleContainer;   // one tab per announcement
    Platform::WeakRef<Platform::ScreenObject> webviewContainer; // holds "网页内容"
    QString togglePrefab;                                       // the tab's template
    Platform::WeakRef<Platform::Button> closeButton;
    // The page's place while it is not shown: progress, error and retry, and the list's state.
    Platform::WeakRef<Platform::ScreenObject> loadingPanel;
    Platform::WeakRef<Platform::Image> loadingBar; // filled to the load's progress
    Platform::WeakRef<Platform::RichTextLabel> loadingText;
    Platform::WeakRef<Platform::ScreenObject> errorPanel;
    Platform::WeakRef<Platform::RichTextLabel> errorText;
    Platform::WeakRef<Platform::Button> retryButton;
    Platform::WeakRef<Platform::RichTextLabel> statusText;

    Platform::WeakRef<Platform::ToggleGroup> toggleGroup;
    Platform::WeakRef<Platform::WebView> webView;
    std::vector<AnnouncementData> announcements;

    Platform::FrameTask FetchAnnouncementData();
    void InitializeComponents();
    void InitializeWebView();
    void CreateTitleToggles();
    void OnToggleSelected(int index);
    void AddAnnouncement(const QString &title, const QString &url);
    void ClearAnnouncements();
    void RefreshCurrentAnnouncement();

    // The list's address, from the configured content service.
    [[nodiscard]] static QString ListUrl();
    // What the player reads when a page did not load.
    [[nodiscard]] static QString ReadableError(Platform::WebErrorKind kind, int code);
    [[nodiscard]] int SelectedIndex() const;

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Platform::FrameTask FetchNextFrame();
    void AddTab(int index);
    void OnPageStarted(const QString &url);
    void OnProgress(int percent);
    void OnPageFinished(int statusCode, const QString &url);
    void OnPageError(int code, const QString &message);
    void ShowLoading(int percent);
    void ShowError(const QString &text, bool canRetry);
    void ShowStatus(const QString &text);
    void HidePanels();

    std::vector<Platform::WeakRef<Platform::ScreenObject>> _tabs;

    static inline GameAnnouncement *instance = nullptr;
};
