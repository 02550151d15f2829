#pragma once

#include <QString>

namespace Platform {

// Plain text on the system clipboard. Without a GUI application (or a platform clipboard) the
// text is kept in this process, so copy and paste inside the app still work.
class Clipboard final
{
public:
    enum class Source
    {
        System,   // the platform's clipboard
        InProcess // this process's own copy
    };

    Clipboard() = delete;

    // The clipboard's text; empty when it holds none.
    [[nodiscard]] static QString Text();
    // Puts `text` on the clipboard.
    static void SetText(const QString &text);
    // Which clipboard Text and SetText use now.
    [[nodiscard]] static Source CurrentSource();
};

} // namespace Platform
