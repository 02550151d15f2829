/*
 * Checks the text of the account forms before it is used and returns the message of the first
 * broken rule, so the order of the tests decides what the player reads.
 */
#include "account/AccountInput.h"

#include <QRegularExpression>

QString AccountInput::CheckCredentials(const QString &username, const QString &password)
{
    if (username.isEmpty() || password.isEmpty()) {
        return QStringLiteral("用户名和密码不能为空！");
    }
    // Both ends are allowed: 6 and 12 pass, 5 and 13 fail. QString counts UTF-16 units.
    const auto badLength = [](const QString &text) { return text.size() < 6 || text.size() > 12; };
    if (badLength(username) || badLength(password)) {
        return QStringLiteral("用户名和密码长度必须在6-12位之间！");
    }
    // Anchored at the very end: "$" alone would let a trailing line feed through.
    static const QRegularExpression rule(QStringLiteral("\\A[a-zA-Z0-9][a-zA-Z0-9]*\\z"));
    if (!rule.match(username).hasMatch() || !rule.match(password).hasMatch()) {
        return QStringLiteral("用户名和密码只能包含字母和数字！");
    }
    return QString();
}

QString AccountInput::CheckVerification(const QString &realName, const QString &idCard)
{
    if (realName.isEmpty()) {
        return QStringLiteral("请输入真实姓名");
    }
    if (idCard.isEmpty()) {
        return QStringLiteral("请输入身份证号");
    }
    // Reached only with a non-empty number, so a blank field gets the message above instead.
    if (idCard.size() != 18) {
        return QStringLiteral("请输入正确的18位身份证号");
    }
    return QString();
}
