/*
 * Gives the log tests a running log view built from its real templates. SetUp clears stored state,
 * starts an engine, builds the canvas, the event system and the log with its channel bar, and
 * steps one frame so that tests begin with a finished layout. The channels take their time from
 * the member now, which a test may change to move the clock. Fixtures that derive from this one
 * call its SetUp and TearDown around their own work, and the helpers below read the view's item
 * pool.
 */
#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollRect.h"
#include "support/TestSupport.h"
#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"

#include <gtest/gtest.h>
#include <memory>

#include <QDir>

// The real log view template on a 1080 x 1920 canvas, with the channels' clock fixed and the
// channel files and font-size preference of earlier cases removed.
class LogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Screen::Reset();
        // Old files and preferences have to go before the log is built, because the channels
        // already act on stored day files when they start.
        QDir(Platform::DataFolder::FilePath(QStringLiteral("TypeLogs"))).removeRecursively();
        Platform::PreferenceStore::DeleteKey(LogManager::FONT_SIZE_KEY);
        Platform::PreferenceStore::DeleteKey(QStringLiteral("IsInFight"));
        engine = std::make_unique<Platform::Engine>();
        // InstantiateLog looks the templates up by name, so they must be registered first.
        LogManager::RegisterTemplates();
        canvas = Platform::ScreenObject::Create(QStringLiteral("Canvas"));
        canvas->AddComponent<Platform::Canvas>();
        events = &Platform::EventSystem::Ensure();
        root = InstantiateLog(canvas);
        // Both singletons appear while the templates are instantiated, so they can't be fetched
        // any earlier.
        view = LogManager::Instance();
        channels = LogTypeManager::Instance();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(channels, nullptr);
        // Set before the first step, so that start-up work already sees the fixed day. The lambda
        // reads now at each call, so assigning now is enough to move the time.
        channels->clock = [this] { return now; };
        Step(); // Start, first layout, the end-of-first-frame refresh
    }

    void TearDown() override
    {
        // Ends the objects made in SetUp, so the raw pointers to them must not be used after this.
        engine.reset();
        Platform::Screen::Reset();
    }

    void Step(int frames = 1) { TestSupport::StepFrames(*engine, frames); }

    // The channel bar along the top of `parent`, the log view below it; returns the holder.
    static Platform::ScreenObject *InstantiateLog(Platform::ScreenObject *parent)
    {
        Platform::ScreenObject *holder
            = Platform::ScreenObject::Create(QStringLiteral("Log"), parent);
        holder->rect.Stretch();
        Platform::ScreenObject *bar = Platform::ScreenObject::Create(QStringLiteral("Bar"), holder);
        // Both anchors lie on the parent's top edge, from left to right, and the pivot is at the
        // bar's own top. The bar thus hangs down from the edge at full width with a height of 84.
        bar->rect.anchorMin = QPointF(0, 1);
        bar->rect.anchorMax = QPointF(1, 1);
        bar->rect.pivot = QPointF(0.5, 1);
        bar->rect.sizeDelta = QSizeF(0, 84);
        Platform::ScreenObject *area
            = Platform::ScreenObject::Create(QStringLiteral("Area"), holder);
        area->rect.Stretch();
        // Lowers the top edge by the bar's height, so the two don't overlap: on the 1920 high
        // canvas the log gets 1836.
        area->rect.SetOffsetMax(QPointF(0, -84));
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, area);
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, bar);
        return holder;
    }

    [[nodiscard]] Platform::ScrollRect &Scroll() const { return *view->scrollRect.Get(); }

    // The pool items that show entries, in pool order.
    [[nodiscard]] std::vector<Platform::RichTextLabel *> ShownItems() const
    {
        std::vector<Platform::RichTextLabel *> shown;
        for (const auto &item : view->reusableLogItems) {
            // A pool slot can be empty, or hold a spare item that is inactive; neither shows an
            // entry.
            if (item && item->gameObject()->ActiveSelf()) {
                shown.push_back(item.Get());
            }
        }
        return shown;
    }

    // Uses the channel manager's own delimiters, so expected texts follow any change to them.
    [[nodiscard]] static QString Prefixed(const QString &time, const QString &message)
    {
        return QString::fromUtf8(LogTypeManager::TIME_PREFIX_OPEN) + time
               + QString::fromUtf8(LogTypeManager::TIME_PREFIX_CLOSE) + message;
    }

    std::unique_ptr<Platform::Engine> engine;
    Platform::ScreenObject *canvas = nullptr;
    Platform::ScreenObject *root = nullptr;
    Platform::EventSystem *events = nullptr;
    LogManager *view = nullptr;
    LogTypeManager *channels = nullptr;
    // One fixed moment from which expected times and the names of day files are derived. Tests
    // that need another day assign a new value.
    QDateTime now{QDate(2026, 12, 23), QTime(20, 15, 7)};
};
