#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

// A fresh engine with one root canvas on the default 1080 x 1920 screen (one canvas unit per
// pixel) and an event system, for the UI tests.
class UiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Screen::Reset();
        engine = std::make_unique<Platform::Engine>();
        canvasObject = Platform::ScreenObject::Create(QStringLiteral("Canvas"));
        canvas = canvasObject->AddComponent<Platform::Canvas>();
        events = &Platform::EventSystem::Ensure();
    }
    void TearDown() override
    {
        engine.reset();
        Platform::Screen::Reset();
    }

    // A child with point anchors at the parent's centre, placed by its centre.
    Platform::ScreenObject *Box(const QString &name,
                                Platform::ScreenObject *parent,
                                QPointF at,
                                QSizeF size,
                                QColor color = QColor(255, 255, 255))
    {
        Platform::ScreenObject *o = Platform::ScreenObject::Create(name, parent);
        o->rect.anchoredPosition = at;
        o->rect.sizeDelta = size;
        o->AddComponent<Platform::Image>()->SetColor(color);
        return o;
    }

    void Step(int frames = 1) { TestSupport::StepFrames(*engine, frames); }

    std::unique_ptr<Platform::Engine> engine;
    Platform::ScreenObject *canvasObject = nullptr;
    Platform::Canvas *canvas = nullptr;
    Platform::EventSystem *events = nullptr;
};
