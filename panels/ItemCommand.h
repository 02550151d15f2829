#pragma once

#include <QString>

// One action the server offers for an item: its name ("使用", "丢弃", "交换" are recognised)
// and the command line that performs it, which may be empty.
struct ItemCommand
{
    QString text;
    QString cmd;
};
