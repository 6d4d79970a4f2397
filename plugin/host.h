// The host's interface: the loader's classes that reach the game, the client and its network layer,
// and the few names of our own that the plug-in uses with them. The classes are declared here by us,
// from what the plug-in uses and nothing more; the game build compiles against the loader's own
// header instead (CORVANE_HOST_HEADER, from the loader's SDK), and nothing else in the plug-in
// changes. The host implements every member function; the plug-in only calls them. The simulated host
// implements them for tests and for the session player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.h"

// The calling convention of the callbacks the plug-in hands the host: the types at the end of this
// file and the functions the plug-in passes as them (corvane.h) carry it together, so that a loader
// that types its callbacks __stdcall is met by one setting (CORVANE_HOST_CALLBACK_CONVENTION). Unset,
// it is the x86 default, __cdecl.
#ifndef CORVANE_HOST_CALLBACK
#define CORVANE_HOST_CALLBACK
#endif

// A Debug build's iterator debugging makes std::string bigger (28 bytes on x86, not 24), and each
// command handler takes one by value from a Release loader: the stack would not match.
#if defined(CORVANE_GAME_BUILD) && defined(_ITERATOR_DEBUG_LEVEL) && _ITERATOR_DEBUG_LEVEL != 0
#error "the game build is Release only: iterator debugging makes std::string unlike the loader's"
#endif

// Values the plug-in compares with or passes to the host, by our names.
constexpr int gameStatePlaying = 9;  // the game's state while a game is being played
constexpr int dialogStyleList = 2;   // the host's dialog style of a list

#if defined(CORVANE_HOST_HEADER)
#include CORVANE_HOST_HEADER
#else  // our declarations, from here to "#endif  // our declarations"; tests/host_seam.cmake copies them

// On Windows the classes live in the host's DLL: the plug-in imports them, the host exports them.
#if defined(_WIN32)
#if defined(CORVANE_BUILDING_HOST)
#define CORVANE_HOST_API __declspec(dllexport)
#else
#define CORVANE_HOST_API __declspec(dllimport)
#endif
#else
#define CORVANE_HOST_API
#endif

class CGame {
 public:
  virtual int GetGameState() = 0;
};

// The host's pointer to the running game; null until the game exists.
extern CORVANE_HOST_API CGame* GAME;

class CORVANE_HOST_API stChatInfo {
 public:
  // One chat line in colour 0xAARRGGBB; the text is a printf format.
  void AddChatMessage(uint32_t color, const char* format, ...);
};

class CORVANE_HOST_API stDialogInfo {
 public:
  void ShowDialog(uint16_t id, int style, const char* caption, const char* text, const char* button1,
                  const char* button2);
};

class CORVANE_HOST_API stPlayerPool {
 public:
  // The name of whoever holds the ID now, NUL-terminated; null when nobody holds it.
  const char* GetPlayerName(int id);
  // 0xAARRGGBB; 0 when nobody holds the ID.
  uint32_t GetPlayerColor(int id);

  int32_t localPlayerScore;
  uint16_t localPlayerId;
};

// A read-only view over an RPC's payload, read bit by bit as the network library reads it.
class CORVANE_HOST_API BitStream {
 public:
  BitStream(const unsigned char* data, int bitLength);
  void ResetReadPointer();
  // Reads the next `bitCount` bits into `output`, most significant bit first within each byte; with
  // `alignRight` a final partial byte fills its low bits. Fails when fewer bits remain, and then
  // writes nothing and does not move on.
  bool ReadBits(unsigned char* output, int bitCount, bool alignRight);

 private:
  const unsigned char* data;
  int bitLength;
  int readOffset;
};

struct stRakNetHookParams {
  BitStream* bitStream;
  int32_t packetId;
};

enum RakNetScriptHookType : int {
  rakHookIncomingRpc = 2,
};

class CORVANE_HOST_API SFRakNet {
 public:
  bool registerRakNetCallback(RakNetScriptHookType kind,
                              bool(CORVANE_HOST_CALLBACK* hook)(stRakNetHookParams*));
};

class CORVANE_HOST_API SFRender {
 public:
  void ARGB_To_A_R_G_B(uint32_t color, unsigned char& alpha, unsigned char& red, unsigned char& green,
                       unsigned char& blue);
};

class CORVANE_HOST_API SFSAMP {
 public:
  bool IsInitialized();
  bool registerChatCommand(std::string name, void(CORVANE_HOST_CALLBACK* handler)(std::string));
  stChatInfo* getChat();
  stDialogInfo* getDialog();
  stPlayerPool* getPlayers();
};

class CORVANE_HOST_API SAMPFUNCS {
 public:
  bool initPlugin(void(CORVANE_HOST_CALLBACK* onFrame)(), HINSTANCE module);
  SFSAMP* getSAMP();
  SFRakNet* getRakNet();
  SFRender* getRender();

  uint32_t reserved = 0;  // the host's; the plug-in never reads it
};

// The layout the host fixes for the 32-bit game process.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(stRakNetHookParams, bitStream) == 0, "hook params: stream at 0");
static_assert(offsetof(stRakNetHookParams, packetId) == 4, "hook params: id at 4");
static_assert(offsetof(stPlayerPool, localPlayerId) == 4, "player pool: local ID at 4");
static_assert(sizeof(SAMPFUNCS) == 4, "the host object is one 32-bit field");
#endif

#endif  // our declarations

// The plug-in's names for the callbacks it hands the host.
using RakNetHook = bool(CORVANE_HOST_CALLBACK*)(stRakNetHookParams*);
using ChatCommandHandler = void(CORVANE_HOST_CALLBACK*)(std::string);
using FrameCallback = void(CORVANE_HOST_CALLBACK*)();
