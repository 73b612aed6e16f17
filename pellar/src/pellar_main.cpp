// Library entry, options from the host registry, and the driver lock.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "pellar_private.h"
#include "wine/debug.h"
#include "wine/registry.h"

// Brings the driver up when the library is loaded and takes it down again, and holds the options
// and the lock the other modules use. PELLAR_Init hands process attach to ProcessAttach, which
// starts SDL, reads the options, records the wanted mode and then starts keyboard, OpenGL and GDI.
// Options come from the registry, where a program's own key goes before the driver's. The lock is
// recursive, with a depth counted per thread, so routines that hold it may call others that take
// it.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

DriverOptions pellaroptions;
HANDLE hMainThread = nullptr;
const SDL_VideoInfo* video_info = nullptr;
std::int32_t is_3d_allowed = 1;
std::int32_t is_multithreaded_gl_enabled = 0;

namespace {

// A static inside the function is built on first use, so the lock works even if it is taken while
// other globals are still being set up.
std::recursive_mutex& PellarMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

bool attached = false;

constexpr char kDriverKey[] = "Software\\Wine\\Wine\\Config\\pellar";
constexpr char kAppDefaultsKey[] = "Software\\Wine\\Wine\\Config\\AppDefaults";
constexpr std::size_t kValueBufferSize = 276;

// Reads a value as text from the program key, else the driver key. The host
// stores what it was given, so the text is terminated here before anyone parses it.
bool ReadValue(wine::HKEY appKey, wine::HKEY driverKey, const char* name, char (&buffer)[kValueBufferSize]) {
  for (wine::HKEY key : {appKey, driverKey}) {
    if (key == nullptr) continue;
    // One byte is kept back for the terminator. A stored "1" without one comes back with size 1,
    // and buffer[1] becomes the end. A value that does not fit makes the query fail, and the next
    // key is tried.
    DWORD size = kValueBufferSize - 1;
    if (wine::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
        wine::ERROR_SUCCESS) {
      buffer[size < kValueBufferSize ? size : kValueBufferSize - 1] = '\0';
      return true;
    }
  }
  return false;
}

bool StartsWithOneOf(const char* text, const char* firsts) {
  // The empty text is ruled out first because strchr also finds the terminating zero and would
  // report a match.
  return text[0] != '\0' && std::strchr(firsts, text[0]) != nullptr;
}

// The program's file name after the last '/' and then the last '\'.
std::string ProgramName(const char* path) {
  std::string name(path);
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (auto back = name.rfind('\\'); back != std::string::npos) name.erase(0, back + 1);
  return name;
}

wine::HKEY OpenProgramKey() {
  char path[MAX_PATH] = {};
  // A 16-bit program is asked for first; if there is none, the name of the process's own module is
  // used.
  if (wine::GetModuleFileName16(0, path, MAX_PATH) == 0) {
    DWORD n = wine::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length equal to the buffer size means the path was cut off, so its file name cannot be
    // relied on.
    if (n == 0 || n == MAX_PATH) {
      ERR_FROM("setup_options", "could not retrieve the module file name (reason: '%s')\n",
               n == 0 ? "bad module" : "buffer too small");
      return nullptr;
    }
  }
  // C:\Games\demo.exe gives the subkey demo.exe\pellar under AppDefaults. A program without that
  // key yields null, which ReadValue skips.
  std::string sub = ProgramName(path) + "\\pellar";
  wine::HKEY appDefaults = nullptr, appKey = nullptr;
  if (wine::RegOpenKeyA(wine::HKEY_LOCAL_MACHINE, kAppDefaultsKey, &appDefaults) != wine::ERROR_SUCCESS) {
    return nullptr;
  }
  if (wine::RegOpenKeyA(appDefaults, sub.c_str(), &appKey) != wine::ERROR_SUCCESS) appKey = nullptr;
  wine::RegCloseKey(appDefaults);
  return appKey;
}

}  // namespace

namespace {
// Changed only while the mutex is held by this thread, and being per thread it needs no guard when
// PELLAR_LockHeldByCaller reads it.
thread_local int lockDepth = 0;
}  // namespace

void lock_pellar() {
  PellarMutex().lock();
  ++lockDepth;
}

void unlock_pellar() {
  --lockDepth;
  PellarMutex().unlock();
}

bool PELLAR_LockHeldByCaller() { return lockDepth > 0; }

bool PELLAR_IsGUIThread() {
  const auto* mark = static_cast<const std::int32_t*>(wine::NtCurrentTeb()->driver_word);
  return mark != nullptr && *mark == 1;
}

// Needs video_info, since the desktop's depth and size are the defaults. If the driver key cannot
// be opened the defaults still apply, as ReadValue passes over null keys.
void setup_options() {
  std::memset(&pellaroptions, 0, sizeof pellaroptions);
  DriverOptions& o = pellaroptions;

  wine::HKEY driverKey = nullptr;
  if (wine::RegCreateKeyExA(wine::HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, wine::REG_OPTION_VOLATILE,
                            wine::KEY_ALL_ACCESS, nullptr, &driverKey, nullptr) != wine::ERROR_SUCCESS) {
    ERR("Cannot create config registry key\n");
    driverKey = nullptr;
  }
  wine::HKEY appKey = OpenProgramKey();

  char buffer[kValueBufferSize];
  auto read = [&](const char* name) { return ReadValue(appKey, driverKey, name, buffer); };
  // A value that is present but not a number becomes 0, not the default, because atoi gives 0 for
  // it.
  auto readInt = [&](const char* name, std::int32_t absent) { return read(name) ? std::atoi(buffer) : absent; };
  // "yes"-like values turn the feature's "off" switch to 0.
  auto readYes = [&](const char* name, std::int32_t absent) {
    return read(name) ? (StartsWithOneOf(buffer, "yYtT1") ? 0 : 1) : absent;
  };

  o.ScreenDepth = readInt("ScreenDepth", video_info->vfmt->BitsPerPixel);
  o.width = video_info->current_w;
  o.height = video_info->current_h;
  o.Fullscreen = readInt("Fullscreen", 0);
  // Read after Fullscreen, so a valid Desktop value overrides it: "No" turns fullscreen on, and
  // "800x600" makes an 800 x 600 window. Other text is logged and changes nothing. The upper bound
  // also refuses "-1x600", whose -1 is read as 4294967295.
  if (read("Desktop")) {
    unsigned w = 0, h = 0;
    if (StartsWithOneOf(buffer, "nNfF0")) {
      o.Fullscreen = 1;
    } else if (std::sscanf(buffer, "%ux%u", &w, &h) == 2 && w != 0 && h != 0 && w <= INT_MAX && h <= INT_MAX) {
      // A zero size would later divide the mouse scaling by zero.
      o.width = static_cast<std::int32_t>(w);
      o.height = static_cast<std::int32_t>(h);
      o.Fullscreen = 0;
    } else {
      ERR("Config value for 'Desktop' is invalid: %.80s\n", buffer);
    }
  }
  o.ShowFPS = readInt("ShowFPS", 0);
  o.RecordFPS = readInt("RecordFPS", 0);
  o.MouseWarping = readInt("MouseWarping", 1);
  o.RecordSamplePeriod = readInt("RecordSamplePeriod", 2000);
  o.ShowMem = readInt("ShowMem", 0);
  o.StartWithHiddenWindow = readInt("StartWithHiddenWindow", 0);
  o.ForceVSync = readInt("ForceVSync", 0);
  if (read("Enable3D")) {
    o.Enable3D = std::atoi(buffer);
  } else {
    ERR("You need Enable3D option in pellar setting of config file.  setting to default value of 1 \n");
    o.Enable3D = 1;
  }
  if (read("MultithreadedGL")) {
    o.MultithreadedGL = std::atoi(buffer);
    is_multithreaded_gl_enabled = o.MultithreadedGL != 0;
  }
  o.NV_VAR = readYes("NV_VAR", 1);
  o.ARB_VBO = readYes("ARB_VBO", 0);
  o.AGPVertexRam = readInt("AGPVertexRam", 64);

  if (appKey) wine::RegCloseKey(appKey);
  if (driverKey) wine::RegCloseKey(driverKey);
}

namespace {

BOOL ProcessAttach() {
  wine::wine_pellar_lock = lock_pellar;
  wine::wine_pellar_unlock = unlock_pellar;
  PELLAR_create_autorelease_pool();
  PELLAR_SaveDisplayAttributes();

  // Everything below reads SDL's display information; without SDL there is no driver.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) < 0 ||
      (video_info = SDL_GetVideoInfo()) == nullptr) {
    ERR_FROM("PELLAR_Init", "could not start SDL: %s\n", SDL_GetError());
    // Undoes what was set so far, including the lock hooks, because a refused library is unloaded
    // and the host must not call into it.
    SDL_Quit();
    video_info = nullptr;
    wine::wine_pellar_lock = nullptr;
    wine::wine_pellar_unlock = nullptr;
    return FALSE;
  }

  setup_options();

  // Marks the attaching thread as the GUI thread; PELLAR_IsGUIThread looks for this 1 behind the
  // thread's driver word.
  auto* mark = static_cast<std::int32_t*>(wine::HeapAlloc(wine::GetProcessHeap(), wine::HEAP_ZERO_MEMORY, 4));
  *mark = 1;
  wine::NtCurrentTeb()->driver_word = mark;
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so it is
  // duplicated into a real one that other threads can use.
  wine::DuplicateHandle(wine::GetCurrentProcess(), wine::GetCurrentThread(), wine::GetCurrentProcess(),
                        &hMainThread, 0, FALSE, wine::DUPLICATE_SAME_ACCESS);

  Uint32 flags = kSdlAsyncBlit;
  if (pellaroptions.Enable3D) {
    // SDL reads the GL attributes when a mode is set, so they have to be in place before the first
    // one.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    flags = kSdlOpenGLBlit;
  }
  PELLAR_VidMode_width = pellaroptions.width;
  PELLAR_VidMode_height = pellaroptions.height;
  PELLAR_VidMode_bpp = pellaroptions.ScreenDepth;
  PELLAR_VidMode_flags = flags;

  PELLAR_initialize_keyboard();
  PELLAR_SDLGL_Attach();
  PELLAR_GDI_Initialize();
  wine::LoadLibrary16("display");
  if (wine::PELLAR_hack_ismainapp) PELLAR_ShowStartupWindow();
  wine::PELLAR_hack_eventloop = PELLAR_MainThreadEventLoop;
  // Set last, so that ProcessDetach takes down nothing but a completed start.
  attached = true;
  return TRUE;
}

void ProcessDetach() {
  // After a failed attach the loader may still report a detach; SDL has been shut down by then, so
  // there is nothing left to do.
  if (!attached) return;
  attached = false;
  PELLAR_SDLGL_Cleanup();
  // The driver word belongs to the thread that is running now, which need not be the one marked at
  // attach, so it is freed only where the mark is found.
  if (PELLAR_IsGUIThread()) {
    wine::HeapFree(wine::GetProcessHeap(), 0, wine::NtCurrentTeb()->driver_word);
    wine::NtCurrentTeb()->driver_word = nullptr;
  }
  PELLAR_deinitialize_keyboard();
  PELLAR_FreeCursor();
  PELLAR_GDI_Finalize();
  if (hMainThread) {
    wine::CloseHandle(hMainThread);
    hMainThread = nullptr;
  }
  // Comes after the OpenGL and cursor cleanup, which still deal with things made on top of SDL.
  // video_info points into SDL's own data and is dropped with it.
  SDL_Quit();
  video_info = nullptr;
  PELLAR_destroy_autorelease_pool();
}

}  // namespace

BOOL PELLAR_Init(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return ProcessAttach();
  if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}

void PELLAR_DisplayEmergencyExit() {
  // The host SDL's quit mode does not exist in a standard SDL: quitting alone
  // gives the display back.
  SDL_Quit();
}
