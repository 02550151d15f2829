#pragma once

#include "logview/LogSearch.h"
#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <array>
#include <vector>

namespace Platform {
class Button;
class InputField;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// The history search "搜索记录": a query field over every channel's day files, the newest hits
// in a fixed set of rows with the match highlighted, and, for a tapped hit, that day's text
// around it. Opened from the log's channel bar and from the chat history.
class LogSearchPanel final : public Platform::Component
{
public:
    static constexpr const char *POPUP_NAME = "搜索记录";
    static constexpr int ROW_COUNT = 30;     // rows shown per page, reused
    static constexpr double ROW_HEIGHT = 120;
    static constexpr int CONTEXT_ENTRIES = 12; // entries shown before and after a hit

    [[nodiscard]] static LogSearchPanel *Instance() { return instance; }
    static void RegisterTemplates();
    // Opens the popup (or brings the open one) and searches `query` when it is not empty.
    static LogSearchPanel *Open(const QString &query = QString());

    // Scene settings.
    Platform::WeakRef<Platform::InputField> queryInput;
    Platform::WeakRef<Platform::Button> searchButton;
    Platform::WeakRef<Platform::Button> moreButton;  // the next page of hits
    Platform::WeakRef<Platform::Button> backButton;  // from a day's text to the hits
    Platform::WeakRef<Platform::RichTextLabel> statusLabel;
    Platform::WeakRef<Platform::ScreenObject> resultsArea;
    Platform::WeakRef<Platform::ScrollRect> resultsScroll;
    Platform::WeakRef<Platform::ScreenObject> contextArea;
    Platform::WeakRef<Platform::RichTextLabel> contextLabel;
    std::vector<Platform::WeakRef<Platform::Button>> rows;
    QString logDirectory = QStringLiteral("TypeLogs");

    void Search(const QString &query);
    void ShowPage(int page);
    void ShowContext(int hitIndex);
    void ShowResults();

    [[nodiscard]] const std::vector<LogSearch::Hit> &hits() const { return _hits; }
    [[nodiscard]] const LogSearch::Work &lastWork() const { return _work; }
    [[nodiscard]] int page() const { return _page; }

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::vector<LogSearch::Hit> _hits;
    LogSearch::Work _work;
    int _page = 0;
    int _shownContext = -1;
    static inline LogSearchPanel *instance = nullptr;
};
