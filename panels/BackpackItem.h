#pragma once

#include "panels/ItemCommand.h"

#include <vector>

#include <QString>

// One item of the backpack or of storage, as the server describes it.
struct BackpackItem
{
    QString uniqueId;
    QString text; // with colour escapes; may hold the bound marker "[绑]"
    qint32 amount = 0;
    QString invType;  // "beibao" or "cangku"
    QString classify; // category, shown verbatim on its toggle
    qint32 bind = 0;  // 1 when bound to the character
    QString cmd;      // default command line
    std::vector<ItemCommand> cmds;
};
