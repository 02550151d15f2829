/*
 * Sends text to Qt's clipboard when a QGuiApplication exists, and otherwise to a mutex-guarded
 * string in this process. The choice is made anew on each call, so text stored before the GUI
 * application exists is not carried over.
 */
#include "platform/device/Clipboard.h"

#include <mutex>

#include <QClipboard>
#include <QGuiApplication>

namespace Platform {
namespace {

struct ClipboardState
{
    std::mutex mutex;
    QString text;
};

ClipboardState &State()
{
    static ClipboardState state;
    return state;
}

// The platform's clipboard, or null when there is no GUI application to own one.
QClipboard *SystemClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return nullptr;
    }
    return QGuiApplication::clipboard();
}

} // namespace

QString Clipboard::Text()
{
    if (QClipboard *clipboard = SystemClipboard()) {
        return clipboard->text();
    }
    ClipboardState &s = State();
    // The returned copy is made before the lock is released, so a SetText on another thread cannot
    // change it midway.
    std::lock_guard lock(s.mutex);
    return s.text;
}

void Clipboard::SetText(const QString &text)
{
    if (QClipboard *clipboard = SystemClipboard()) {
        clipboard->setText(text);
        return;
    }
    ClipboardState &s = State();
    std::lock_guard lock(s.mutex);
    s.text = text;
}

Clipboard::Source Clipboard::CurrentSource()
{
    return SystemClipboard() ? Source::System : Source::InProcess;
}

} // namespace Platform
