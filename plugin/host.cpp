// The one file that speaks to the host. Every host object is fetched afresh from hostApi at each use:
// the host owns them and may replace them.
#include "corvane.h"

void hostInitPlugin(FrameCallback onFrame, HINSTANCE module) { hostApi->initPlugin(onFrame, module); }

void hostAddChatLine(uint32_t color, const char* text) {
  // The text goes as the format with no arguments; no text of ours holds a percent sign.
  hostApi->getSAMP()->getChat()->AddChatMessage(color, text);
}

void hostShowListDialog(uint16_t id, const char* caption, const char* text, const char* button1,
                        const char* button2) {
  hostApi->getSAMP()->getDialog()->ShowDialog(id, dialogStyleList, caption, text, button1, button2);
}

bool hostGameIsPlayed() { return GAME != nullptr && GAME->GetGameState() == gameStatePlaying; }

bool hostClientIsReady() { return hostApi->getSAMP()->IsInitialized(); }

void hostRegisterRpcHook(RakNetHook hook) {
  hostApi->getRakNet()->registerRakNetCallback(rakHookIncomingRpc, hook);
}

void hostRegisterCommand(const char* name, ChatCommandHandler handler) {
  hostApi->getSAMP()->registerChatCommand(std::string(name), handler);
}

const char* hostPlayerName(uint16_t id) { return hostApi->getSAMP()->getPlayers()->GetPlayerName(id); }

uint32_t hostPlayerColor(uint16_t id) { return hostApi->getSAMP()->getPlayers()->GetPlayerColor(id); }

uint16_t hostLocalPlayerId() { return hostApi->getSAMP()->getPlayers()->localPlayerId; }

void hostSplitColor(uint32_t color, unsigned char& alpha, unsigned char& red, unsigned char& green,
                    unsigned char& blue) {
  hostApi->getRender()->ARGB_To_A_R_G_B(color, alpha, red, green, blue);
}
