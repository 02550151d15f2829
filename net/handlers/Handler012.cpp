/*
 * Parses status lines into stored player figures and passes them to MainStatusBar. Act hands an
 * envelope to ProcessMessage once the bar has announced itself and is live; until then envelopes
 * queue, and OnMainStatusBarInitialized drains them in arrival order. ProcessMessage splits the
 * text into sections and chooses the figures by prefix. Since the figures persist between
 * messages, an unreadable number in a bar section keeps its last value, and health and spirit can
 * leave the bar alone when nothing changed.
 */
#include "net/handlers/Handler012.h"

#include "launcher/LogUtils.h"
#include "net/handlers/HandlerContext.h"
#include "platform/engine/Log.h"
#include "widgets/MainStatusBar.h"

#include <exception>
#include <stdexcept>

#include <QStringList>

namespace Manager::Factories::Handlers {
namespace {

const QChar kSectionSeparator(0x2551); // "║"

// The value when `text` is a plain integer, else `previous`.
int IntOr(const QString &text, int previous)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : previous;
}

// The text after the first ":"; throws when there is none.
QString AfterColon(const QString &section)
{
    const qsizetype colon = section.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        throw std::invalid_argument("no ':' in the section");
    }
    return section.mid(colon + 1);
}

} // namespace

Handler012::Handler012() : ImmediateHandler(QStringLiteral("012"))
{
    // The listener captures this, so its handle is kept for the destructor; left registered, it
    // would call into a destroyed handler.
    _initializedListener
        = MainStatusBar::Initialized().AddListener([this] { OnMainStatusBarInitialized(); });
}

Handler012::~Handler012()
{
    MainStatusBar::Initialized().RemoveListener(_initializedListener);
}

void Handler012::Act(const QString &msg, const QString &envelope)
{
    Q_UNUSED(msg);
    // The flag records that a bar has announced itself at some time, and Live() whether one exists
    // now; both must hold.
    if (!isMainStatusBarInitialized || !MainStatusBar::Live()) {
        // The whole envelope is queued, not msg, because ProcessMessage does its own parsing.
        // Beyond MAX_QUEUED the oldest goes first.
        messageQueue.push_back(envelope);
        if (messageQueue.size() > MAX_QUEUED) {
            messageQueue.pop_front();
        }
        return;
    }
    ProcessMessage(envelope);
}

void Handler012::Reset()
{
    virtualHp = currentHp = maxHp = 0;
    virtualForce = currentForce = maxForce = 0;
    virtualSpirit = currentSpirit = maxSpirit = 0;
    virtualEnergy = currentEnergy = maxEnergy = 0;
    availablePotential = maxPotential = 0;
    playerName.clear();
    messageQueue.clear();
    // The listener stays registered through a reset, so the next bar to announce itself sets the
    // flag again.
    isMainStatusBarInitialized = false;
}

void Handler012::OnMainStatusBarInitialized()
{
    isMainStatusBarInitialized = true;
    // Live() is tested on each turn, so if the bar goes away midway the rest stays queued for the
    // next one.
    while (!messageQueue.empty() && MainStatusBar::Live()) {
        const QString envelope = messageQueue.front();
        // Removed before processing, so an envelope that throws is not tried again.
        messageQueue.pop_front();
        try {
            ProcessMessage(envelope);
        } catch (const std::exception &ex) {
            // Only this status line is lost; the later ones still apply.
            Platform::Log::Error(QStringLiteral("012 Handler: ") + QString::fromUtf8(ex.what()));
        }
    }
}

// Reads "current/virtual/max" after the first colon: "80/100/120#Hero" gives 80, 100 and 120. A
// part that is no integer leaves its target unchanged, so "80/?/120" keeps the old virtual value.
// Both throws come before the first write, so a rejected section changes none of the three.
void Handler012::ReadTriple(const QString &section, Triple which, int *current, int *virt, int *max)
{
    QString numbers = AfterColon(section);
    const qsizetype hash = numbers.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        numbers.truncate(hash);
    }
    QStringList parts = numbers.split(QLatin1Char('/'));
    if (parts.size() < 3) {
        throw std::invalid_argument("fewer than three numbers");
    }
    if (which == Triple::Force) {
        for (QString &part : parts) {
            part = part.trimmed();
        }
    }
    *current = IntOr(parts[0], *current);
    *virt = IntOr(parts[1], *virt);
    *max = IntOr(parts[2], *max);
}

void Handler012::ProcessMessage(const QString &envelope)
{
    MainStatusBar *bar = MainStatusBar::Live();
    if (!bar) {
        // With no bar to fill, the envelope goes to the back of the queue instead of being lost.
        messageQueue.push_back(envelope);
        if (messageQueue.size() > MAX_QUEUED) {
            messageQueue.pop_front();
        }
        return;
    }
    const QString text
        = HandlerContext::Text(HandlerContext::Parse(envelope), QStringLiteral("msg"));
    // The name lies between the first "#" and the next "#" or ":", so "120#Hero:5" gives "Hero".
    // Text without "#" keeps the stored name.
    if (text.contains(QLatin1Char('#'))) {
        playerName = text.split(QLatin1Char('#')).value(1).section(QLatin1Char(':'), 0, 0);
    }

    struct Kind
    {
        const char *prefix;
        Triple which;
        const char *error;
    };
    static const Kind kinds[] = {
        {"气血.", Triple::Health, "Error parsing health: "},
        {"内力.", Triple::Force, "Error parsing internal force: "},
        {"精神.", Triple::Spirit, "Error parsing spirit: "},
        {"精力.", Triple::Energy, "Error parsing energy: "},
    };
    for (const QString &section : text.split(kSectionSeparator)) {
        if (section.startsWith(QStringLiteral("潜能."))) {
            // Unlike the bars, a bad potential section loses the rest of the line.
            const QStringList parts = AfterColon(section).split(QLatin1Char('/'));
            bool availableOk = false;
            bool maxOk = false;
            const int available = parts.value(0).toInt(&availableOk);
            // "50/7/200" gives 50 available and a maximum of 200; the middle number is not read.
            // With fewer than three parts maxOk stays false and the section is rejected.
            const int max = parts.size() >= 3 ? parts[2].toInt(&maxOk) : 0;
            if (!availableOk || !maxOk) {
                // Thrown before either value is stored. It also skips the name update at the end,
                // while bars updated earlier in the line keep their new figures.
                throw std::invalid_argument("malformed potential section");
            }
            availablePotential = available;
            maxPotential = max;
            bar->UpdatePotential(availablePotential, maxPotential);
            continue;
        }
        for (const Kind &kind : kinds) {
            if (!section.startsWith(QString::fromUtf8(kind.prefix))) {
                continue;
            }
            // An error in one bar is logged here, and the loop goes on with the next section.
            try {
                switch (kind.which) {
                case Triple::Health: {
                    // Copied first because ReadTriple overwrites the members; the bar is then
                    // called only if one of the three differs.
                    const int before[3] = {currentHp, virtualHp, maxHp};
                    ReadTriple(section, kind.which, &currentHp, &virtualHp, &maxHp);
                    if (before[0] != currentHp || before[1] != virtualHp || before[2] != maxHp) {
                        // The bar takes the virtual value first, ReadTriple the current one. All
                        // are ints, so a swapped pair would compile unnoticed.
                        bar->UpdateHP(virtualHp, currentHp, maxHp);
                    }
                    break;
                }
                case Triple::Force:
                    // Force, like energy below, goes to the bar after each successful read,
                    // changed or not.
                    ReadTriple(section, kind.which, &currentForce, &virtualForce, &maxForce);
                    bar->UpdateForce(virtualForce, currentForce, maxForce);
                    break;
                case Triple::Spirit: {
                    const int before[3] = {currentSpirit, virtualSpirit, maxSpirit};
                    ReadTriple(section, kind.which, &currentSpirit, &virtualSpirit, &maxSpirit);
                    if (before[0] != currentSpirit || before[1] != virtualSpirit
                        || before[2] != maxSpirit) {
                        bar->UpdateSpirit(virtualSpirit, currentSpirit, maxSpirit);
                    }
                    break;
                }
                case Triple::Energy:
                    ReadTriple(section, kind.which, &currentEnergy, &virtualEnergy, &maxEnergy);
                    bar->UpdateEnergy(virtualEnergy, currentEnergy, maxEnergy);
                    break;
                }
            } catch (const std::exception &ex) {
                QString line = QString::fromUtf8(kind.error);
                if (kind.which == Triple::Force) {
                    line += section + QStringLiteral(" - ");
                }
                LogUtils::LogError(line + QString::fromUtf8(ex.what()));
            }
            // A section matches one prefix at most, so the others need no test, even after an
            // error.
            break;
        }
    }
    // Sent for each line that gets this far, repeating the stored name when the line carried none.
    bar->SetPlayerName(playerName);
}

} // namespace Manager::Factories::Handlers
