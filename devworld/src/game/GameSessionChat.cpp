/*
 * Answers a look at another player and hands chat lines to the server's broadcast; what the client
 * typed goes through Esc::PlayerText before it is put among the markup.
 */
#include "Envelope.h"
#include "Esc.h"
#include "GameServer.h"
#include "GameSession.h"
#include "GameSessionText.h"

// Other players: looking at one, and the chat channel every player hears.
namespace MudWorld {

using namespace SessionText;

void GameSession::OnLookPlayer(const Command &command)
{
    Send(S("007"),
         Esc::Color(S("1;33"), Esc::PlayerText(command.rest, 16)) + S("$br#一位行走江湖的")
             + Esc::Color(S("36"), S("侠客")) + S("。"));
}

void GameSession::OnRename(const Command &)
{
    // Changes no name: the prompt asks for a chat line and carries the `chat` command.
    Send(S("001"), S("请输入你想对大家说的话$zj#chat $txt#"));
}

void GameSession::OnChat(const Command &command)
{
    const QString said = Esc::PlayerText(command.rest, 120);
    // Tested after the filtering, so a line that PlayerText reduces to nothing is refused as well.
    if (said.isEmpty()) {
        Notice(S("你想说什么？"));
        return;
    }
    _server.Broadcast(Envelope::Message(S("100"),
                                        Esc::Color(S("1;32"), S("【闲聊】"))
                                            + Esc::Color(S("1;33"), _player.name) + S("：")
                                            + said));
}

} // namespace MudWorld
