// The plug-in's private header: every shared table, and the functions grouped by the file that
// defines them. Everything lasting is a fixed static table; nothing is allocated after load.
#pragma once

#include <cstdint>
#include <string>

#include "host.h"
#include "protocol.h"

// Limits; the server's, maxPlayers and nameLength, are in protocol.h.
constexpr int tableRows = 1024;  // rows 1000 to 1023 exist and stay empty
static_assert(tableRows >= maxPlayers, "a row for every player ID");
constexpr int nameSlotSize = nameLength + 1;
constexpr int boardRows = 20;  // ten from each table of a book
constexpr int boardShownRows = 10;

constexpr uint32_t noticeColor = 0xFFFF66FF;
constexpr uint32_t greetingColor = 0xFFFFFFFF;

// Rows by player ID, as parallel arrays. A row with count 0 is empty (colour 0, all name bytes 0); a
// row with a count may have the empty name and colour 0 too, when nobody held its ID. A non-empty name
// stands in at most one row of a book.
struct TallyTable {
  int32_t count[tableRows];
  uint32_t color[tableRows];
  char name[tableRows][nameSlotSize];
};

// What the intake looks up in a book, so that it finds rows without a pass over both tables.
// Names: open addressing by a hash of the name; a slot holds 0 when free, else 1 + the row's code
// (current row r is code r, departed row r is code tableRows + r). Only rows with a non-empty name are
// entered, at most 2 * maxPlayers, so at least half the slots stay free and every probe ends.
// Room: the lowest count among each block of departed rows 0 to 999, for the first free or smallest
// set-aside tally.
constexpr int nameIndexSlots = 4096;
static_assert((nameIndexSlots & (nameIndexSlots - 1)) == 0, "the hash is masked into the slots");
static_assert(2 * tableRows < nameIndexSlots, "a free slot ends every probe");
constexpr int departedBlockRows = 32;
constexpr int departedBlocks = (maxPlayers + departedBlockRows - 1) / departedBlockRows;
struct BookIndex {
  uint16_t nameSlot[nameIndexSlots];
  int32_t departedLowest[departedBlocks];
};

// `current` row i: whoever held ID i when the row last took a holder. `departed`: tallies set aside
// when an ID changed hands, given back by name when their player is next counted in this book. The
// index is kept in step by the code that writes the rows; all bytes zero is the empty book.
struct TallyBook {
  TallyTable current;
  TallyTable departed;
  BookIndex index;
};

// A death message's fields as read, each in a variable as wide as the wire's field (protocol.h).
struct DeathMessage {
  int32_t rpcId;
  uint16_t killerId;
  uint16_t victimId;
  uint8_t reason;
};
static_assert(sizeof(DeathMessage::killerId) * 8 == deathMessageFieldBits[deathKiller] &&
                  sizeof(DeathMessage::victimId) * 8 == deathMessageFieldBits[deathVictim] &&
                  sizeof(DeathMessage::reason) * 8 == deathMessageFieldBits[deathReason],
              "a death message's field read into a variable of another width");

// Twenty ranked rows: ten from `current`, ten from `departed`. Rows 0 to 9 are shown.
struct Board {
  int32_t count[boardRows];
  uint32_t color[boardRows];
  char name[boardRows][nameSlotSize];
};

// The functions the host calls back (onHostFrame, onIncomingRpc and the cmd handlers) carry the
// convention of the callback types in host.h, CORVANE_HOST_CALLBACK; the greeting thread's is the
// runtime's.

// plugin.cpp
extern SAMPFUNCS* hostApi;  // made at load, before DllMain; never freed
void CORVANE_HOST_CALLBACK onHostFrame();
void __cdecl greetingThread(void*);

// host.cpp: the one place that speaks to the host. Every host object is fetched afresh at each call.
void hostInitPlugin(FrameCallback onFrame, HINSTANCE module);
void hostAddChatLine(uint32_t color, const char* text);
void hostShowListDialog(uint16_t id, const char* caption, const char* text, const char* button1,
                        const char* button2);
bool hostGameIsPlayed();
bool hostClientIsReady();
void hostRegisterRpcHook(RakNetHook hook);
void hostRegisterCommand(const char* name, ChatCommandHandler handler);
const char* hostPlayerName(uint16_t id);  // null when nobody holds the ID
uint32_t hostPlayerColor(uint16_t id);
uint16_t hostLocalPlayerId();
void hostSplitColor(uint32_t color, unsigned char& alpha, unsigned char& red, unsigned char& green,
                    unsigned char& blue);

// tally.cpp: the tally store, the plug-in's whole lasting state. The intake writes it; cmdClear empties
// the books. Never saved: it lasts as long as the game process.
extern TallyBook killBook;   // by killer ID; zero at load
extern TallyBook deathBook;  // by victim ID; zero at load
extern int32_t localKills;   // counted messages whose killer was the local player; 0 at load
extern int32_t localDeaths;  // counted messages whose victim was the local player; 0 at load
extern int32_t countingOn;   // 1 at load: on. Anything else is off, the holds of the intake and of a
                             // board build included.
bool CORVANE_HOST_CALLBACK onIncomingRpc(stRakNetHookParams* params);
bool readDeathMessage(stRakNetHookParams* params, DeathMessage& message);
void countInBook(TallyBook& book, uint16_t id, const char* hostName, uint32_t hostColor);
// The host's name as the books keep it: absent is empty, longer than a slot is cut, the rest of the
// slot is zero.
void takeHostName(char (&slot)[nameSlotSize], const char* hostName);
int indexHomeSlot(const char* name);        // the slot where the name's probe starts in a book's index
void emptyRow(TallyTable& table, int row);  // as TallyTable says an empty row is
void CORVANE_HOST_CALLBACK cmdClear(std::string);

// board.cpp. Each board is rewritten whole by each build of its book; zero at load. The texts are
// written anew for each dialog.
extern Board killBoard;
extern Board deathBoard;
constexpr int killTextSize = 1000;
constexpr int deathTextSize = 1200;
extern char killText[killTextSize];
extern char deathText[deathTextSize];
void buildBoard(const TallyBook& book, Board& board);
std::string colorHex(const Board& board, uint16_t row);
void showBoard(const Board& board);
void CORVANE_HOST_CALLBACK cmdTopKillers(std::string);
void CORVANE_HOST_CALLBACK cmdTopDeaths(std::string);

// commands.cpp
void CORVANE_HOST_CALLBACK cmdToggleCounting(std::string);
void CORVANE_HOST_CALLBACK cmdMyKills(std::string);
void CORVANE_HOST_CALLBACK cmdMyDeaths(std::string);
