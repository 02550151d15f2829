#include "PlayScreenFixture.h"

#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "popups/DialogTemplates.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"

#include <gtest/gtest.h>

namespace {

struct Found
{
    QString path;
    double height = 0;
};

// Every button whose object is named as a closer, with its laid-out height in canvas units.
void CollectClosers(Platform::ScreenObject *object,
                    QSizeF parentSize,
                    const QString &path,
                    std::vector<Found> &out)
{
    const QSizeF size = object->rect.SizeIn(parentSize);
    const QString here = path + QLatin1Char('/') + object->Name();
    if (object->Name().contains(QStringLiteral("Close"), Qt::CaseInsensitive)
        && object->GetComponent<Platform::Button>()) {
        out.push_back({here, size.height() * object->rect.localScale.y()});
    }
    for (const auto &child : object->Children()) {
        CollectClosers(child.get(), size, here, out);
    }
}

class CloseControls : public PlayScreenFixture
{};

// A close control has to be easy to hit on a phone: every template of the catalogue, laid out
// on the play screen, gives each of its closers at least the minimum height.
TEST_F(CloseControls, EveryTemplatesCloseControlIsAThumbTall)
{
    Platform::ScreenObject *canvas = Find(QStringLiteral("Canvas"));
    ASSERT_TRUE(canvas);
    std::vector<Found> closers;
    int templates = 0;
    // Every popup and dialog of the catalogue, and the row of closers the navigation dialog adds.
    QStringList names{QString::fromLatin1(DialogTemplates::kNavigationClose)};
    for (const auto &item : PopupManger::Instance()->popupPrefabsList) {
        names << item.prefab;
    }
    names.removeDuplicates();
    for (const QString &name : names) {
        Platform::ScreenObject *object = Platform::Templates::Instantiate(name, canvas);
        if (!object) {
            continue;
        }
        ++templates;
        Step(2);
        CollectClosers(object, QSizeF(1080, 1920), QString(), closers);
        engine->Destroy(object);
        Step(1);
    }
    EXPECT_GT(templates, 20);
    EXPECT_GE(closers.size(), 5U) << "the frames', the card's and the dialogs' closers";
    for (const Found &f : closers) {
        EXPECT_GE(f.height, PopupTemplates::kMinCloseHeight) << f.path.toStdString();
    }
}

} // namespace
