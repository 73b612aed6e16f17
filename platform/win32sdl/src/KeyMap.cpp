/*
 * Turns a key symbol into its Windows code by arithmetic for letters, digits and F1 to F12, and by
 * a table search for the rest. It keeps no state, and the back-end calls it for each key press and
 * release.
 */
#include "KeyMap.h"

namespace win32sdl {
namespace {

struct Pair {
  SDL_Keycode key;
  // Left and right modifiers share one code, so the mapping cannot be reversed. No entry may be 0,
  // which means no key.
  unsigned vk;
};

// Keys whose code is not their character.
constexpr Pair kKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},        {SDLK_RETURN, 0x0D},     {SDLK_KP_ENTER, 0x0D},
    {SDLK_PAUSE, 0x13},     {SDLK_CAPSLOCK, 0x14},   {SDLK_ESCAPE, 0x1B},     {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21},    {SDLK_PAGEDOWN, 0x22},   {SDLK_END, 0x23},        {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},         {SDLK_RIGHT, 0x27},      {SDLK_DOWN, 0x28},
    {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},   {SDLK_DELETE, 0x2E},     {SDLK_LGUI, 0x5B},
    {SDLK_RGUI, 0x5C},      {SDLK_APPLICATION, 0x5D}, {SDLK_KP_0, 0x60},      {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},      {SDLK_KP_3, 0x63},       {SDLK_KP_4, 0x64},       {SDLK_KP_5, 0x65},
    {SDLK_KP_6, 0x66},      {SDLK_KP_7, 0x67},       {SDLK_KP_8, 0x68},       {SDLK_KP_9, 0x69},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},  {SDLK_KP_MINUS, 0x6D},   {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91}, {SDLK_LSHIFT, 0x10},
    {SDLK_RSHIFT, 0x10},    {SDLK_LCTRL, 0x11},      {SDLK_RCTRL, 0x11},      {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},      {SDLK_SEMICOLON, 0xBA},  {SDLK_EQUALS, 0xBB},     {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},     {SDLK_PERIOD, 0xBE},     {SDLK_SLASH, 0xBF},      {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

}  // namespace

unsigned VirtualKey(SDL_Keycode key) {
  // SDL names letters by their lower-case character, Windows by the capital: 'c' is 2 past 'a' and
  // gives 'C', 0x43.
  if (key >= SDLK_a && key <= SDLK_z) return unsigned(key - SDLK_a) + 'A';
  if (key >= SDLK_0 && key <= SDLK_9) return unsigned(key - SDLK_0) + '0';
  // SDLK_F5 is 4 past SDLK_F1, giving 0x74.
  if (key >= SDLK_F1 && key <= SDLK_F12) return unsigned(key - SDLK_F1) + 0x70;
  for (const Pair& p : kKeys)
    if (p.key == key) return p.vk;
  // The back-end's Key drops the event on 0, so an unlisted key such as F13 posts no key message.
  return 0;
}

}  // namespace win32sdl
