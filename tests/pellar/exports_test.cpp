// The driver as the host loads it: the library found by name through the
// host's loader, its dynamic symbols exactly the entry points, the entries the
// host's Direct3D looks up by name and the ordinal table, every entry found by
// name and by ordinal, and one entry of each kind called through what the
// loader found.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pellar/display.h"
#include "pellar/pellar.h"
#include "wine/gdi.h"
#include "wine/loader.h"
#include "wine/registry.h"

struct GLContextRecord;  // the driver's, seen only through a pointer

namespace {

// Ordinals 1 to 79, in order.
const char* const kEntries[] = {
    "AcquireClipboard",
    "Arc",
    "Beep",
    "BitBlt",
    "BitmapBits",
    "ChangeDisplayMode",
    "ChoosePixelFormat",
    "Chord",
    "CreateBitmap",
    "CreateDC",
    "CreateDIBSection",
    "CreateWindow",
    "DeleteDC",
    "DeleteObject",
    "DescribePixelFormat",
    "DestroyWindow",
    "DisplayEmergencyExit",
    "Ellipse",
    "EnumDisplayModes",
    "ExtEscape",
    "ExtFloodFill",
    "ExtTextOut",
    "FlashWindow",
    "GetCharMessages",
    "GetCharWidth",
    "GetClipboardData",
    "GetDC",
    "GetDeviceCaps",
    "GetDeviceGammaRamp",
    "GetKeyNameText",
    "GetPixel",
    "GetPixelFormat",
    "GetScreenSaveActive",
    "GetSystemMetrics",
    "GetTextExtentPoint",
    "GetTextMetrics",
    "InitKeyboard",
    "IsClipboardFormatAvailable",
    "IsSelectionOwner",
    "LineTo",
    "MapVirtualKey",
    "MessageBox",
    "MsgWaitForMultipleObjectsEx",
    "PaintRgn",
    "PatBlt",
    "Pie",
    "PolyPolygon",
    "PolyPolyline",
    "Polygon",
    "Polyline",
    "Rectangle",
    "RegisterClipboardFormat",
    "ReleaseClipboard",
    "RoundRect",
    "PELLAR_Hide3DView",
    "PELLAR_IsMinimized",
    "PELLAR_MinimizeFromFullscreen",
    "PELLAR_Restore3DView",
    "PELLAR_RestoreToFullscreen",
    "PELLAR_SwitchOutToBrowserURL",
    "SelectObject",
    "SetBkColor",
    "SetClipboardData",
    "SetCursor",
    "SetCursorPos",
    "SetDIBitsToDevice",
    "SetDeviceClipping",
    "SetDeviceGammaRamp",
    "SetPixel",
    "SetPixelFormat",
    "SetScreenSaveActive",
    "SetTextColor",
    "SetWindowPos",
    "ShowCursor",
    "ShowWindow",
    "StretchBlt",
    "SwapBuffers",
    "ToUnicode",
    "VkKeyScan",
};
// An entry's ordinal is its index plus one, so "Beep", third in the list, has ordinal 3. A name
// added or removed in the middle would shift the ordinals of the names after it; the count stops a
// slip of that kind at compile time, but a swap of two names shows up only when the ordinals are
// looked up.
static_assert(std::size(kEntries) == 79);

// Found by name only: no ordinal of their own.
const char* const kNamedEntries[] = {
    "PELLAR_SDLGL_GetCurrent",          "PELLAR_SDLGL_GetCurTgt",           "PELLAR_SDLGL_GetCurZbuf",
    "PELLAR_SDLGL_GetFlags",            "PELLAR_SDLGL_FlushCurrent",        "PELLAR_SDLGL_Detach",
    "PELLAR_SDLGL_KillCurrent",         "PELLAR_SDLGL_MakeCurrent",         "PELLAR_SDLGL_StartDraw",
    "PELLAR_SDLGL_EndDraw",             "PELLAR_SDLGL_D3dRenderLock",       "PELLAR_SDLGL_D3dRenderUnlock",
    "PELLAR_SDLGL_D3dRenderArea",       "PELLAR_SDLGL_D3dSetDrawCallbacks", "PELLAR_SDLGL_D3dSetTargetCallbacks",
    "PELLAR_SDLGL_D3dEnableMultiSample",
};

// The build passes the directory in. SetUp gives the same directory to the host's loader through
// WINEDLLPATH, so the file read or opened directly and the module loaded by name come from one
// place.
const std::string kLibrary = std::string(PELLAR_MODULE_DIR) + "/libpellar.so";

// The defined global and weak symbols of an ELF file's dynamic symbol table,
// read from the file itself.
std::set<std::string> DynamicSymbols(const std::string& path) {
  // A file that cannot be opened leaves the buffer empty, the first size check fails and the
  // result is an empty set, so the caller's comparison reports it.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // Compares by subtraction, because offset plus size could wrap for a corrupt header. With 100
  // bytes in the file, offset 90 and size 20 fail, since 20 is more than the 10 that are left.
  auto fits = [&](std::uint64_t offset, std::uint64_t size) {
    return offset <= file.size() && size <= file.size() - offset;
  };
  Elf64_Ehdr header;
  if (!fits(0, sizeof header)) return names;
  std::memcpy(&header, file.data(), sizeof header);
  // The structures below are the 64-bit ones, so a 32-bit library would be misread; it gives the
  // empty set instead.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  // The entry size must match the structure, as the table is copied in one piece and then indexed
  // as an array.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || !fits(header.e_shoff, sections.size() * sizeof(Elf64_Shdr))) {
    return names;
  }
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    // For a dynamic symbol table, sh_link is the index of the section that holds its names, and it
    // is used as an index right below.
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    if (!fits(s.sh_offset, s.sh_size) || !fits(strings.sh_offset, strings.sh_size)) continue;
    // Counting whole entries this way leaves out a cut-off one at the end of the section. Each
    // entry is copied out, since the byte buffer promises no alignment for the structure.
    for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + s.sh_offset + at, sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // An undefined entry is something the library imports, and a local one cannot be linked
      // against from outside; neither is an export.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (symbol.st_name >= strings.sh_size) continue;
      const char* name = file.data() + strings.sh_offset + symbol.st_name;
      // The name's length is bounded by what is left of the string table, so a last name without
      // its terminator does not run past it.
      names.emplace(name, strnlen(name, strings.sh_size - symbol.st_name));
    }
  }
  return names;
}

// Prepares the environment and registry before a test loads the driver. SDL's dummy video and
// audio drivers let the tests run without a display or a sound device.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("WINEDLLPATH", PELLAR_MODULE_DIR, 1);
    wine::testing::ResetRegistry();
    const char key[] = "Software\\Wine\\Wine\\Config\\pellar";
    // Registry strings are stored with their terminating zero, which is why one is appended. This
    // size is what the test of one entry of each kind later reads back as a width of 640 and a
    // height of 480.
    wine::testing::SetRegistryValue(key, "Desktop", std::string("640x480") + '\0');
    wine::testing::SetRegistryValue(key, "Enable3D", std::string("0") + '\0');
  }

  // Looks an entry up and casts it to the signature the caller names; nothing checks that
  // signature against the driver. A function that returns a value cannot use ASSERT, so a missing
  // entry is reported and null still comes back.
  template <typename F>
  F* Entry(HMODULE module, const char* name) {
    void* address = wine::GetProcAddress(module, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<F*>(address);
  }
};

// Comparing whole sets catches both a missing export and an extra one, such as a helper that lost
// its hidden visibility. The expected set has 79 + 16 + 1 = 96 names.
TEST_F(ExportsTest, TheLibraryExportsTheEntryPointsTheNamedEntriesAndTheOrdinalTableOnly) {
  std::set<std::string> wanted(std::begin(kEntries), std::end(kEntries));
  wanted.insert(std::begin(kNamedEntries), std::end(kNamedEntries));
  wanted.insert("wine_module_exports");
  EXPECT_EQ(DynamicSymbols(kLibrary), wanted);
}

TEST_F(ExportsTest, TheNamedEntriesAreFoundByNameInTheLibraryItself) {
  // As the dynamic linker finds them.
  void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  Dl_info home{};
  // The ordinal table surely belongs to this library, so its load address is the reference for the
  // others. dlsym also searches the library's dependencies, and a name found in one of those would
  // have a different base.
  ASSERT_NE(dladdr(dlsym(library, "wine_module_exports"), &home), 0);
  for (const char* name : kNamedEntries) {
    SCOPED_TRACE(name);
    void* address = dlsym(library, name);
    Dl_info where{};
    ASSERT_NE(address, nullptr);
    ASSERT_NE(dladdr(address, &where), 0);
    EXPECT_EQ(where.dli_fbase, home.dli_fbase);
    // dladdr names the symbol at the address, so this also fails if the entry shares its address
    // with another exported name that is reported instead.
    EXPECT_STREQ(where.dli_sname, name);
  }
  dlclose(library);

  // As the host's loader finds them, and the ordinal table still ends at 79.
  HMODULE module = wine::LoadLibraryA("pellar");
  ASSERT_NE(module, nullptr);
  for (const char* name : kNamedEntries) EXPECT_NE(wine::GetProcAddress(module, name), nullptr) << name;
  EXPECT_EQ(wine::GetProcAddress(module, wine::MAKEINTRESOURCEA(80)), nullptr);
  // A thread that made no device current has none.
  auto* getCurrent = Entry<GLContextRecord*()>(module, "PELLAR_SDLGL_GetCurrent");
  ASSERT_NE(getCurrent, nullptr);
  EXPECT_EQ(getCurrent(), nullptr);
  EXPECT_TRUE(wine::FreeLibrary(module));
}

TEST_F(ExportsTest, EveryEntryIsFoundByNameAndByItsOrdinal) {
  HMODULE module = wine::LoadLibraryA("pellar");
  ASSERT_NE(module, nullptr);
  // Ordinals start at 1 and the array at 0, hence the minus one in the lookup.
  for (WORD ordinal = 1; ordinal <= std::size(kEntries); ++ordinal) {
    const char* name = kEntries[ordinal - 1];
    SCOPED_TRACE(name);
    void* byName = wine::GetProcAddress(module, name);
    // Checked on its own, because two failed lookups would both be null and pass the comparison
    // that follows.
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(wine::GetProcAddress(module, wine::MAKEINTRESOURCEA(ordinal)), byName);
  }
  // The numbers just outside both ends of the table, 0 and 80, must find nothing.
  EXPECT_EQ(wine::GetProcAddress(module, wine::MAKEINTRESOURCEA(0)), nullptr);
  EXPECT_EQ(wine::GetProcAddress(module, wine::MAKEINTRESOURCEA(80)), nullptr);
  EXPECT_EQ(wine::GetProcAddress(module, "PELLAR_Init"), nullptr);  // the entry point is no export
  EXPECT_EQ(wine::GetProcAddress(module, "lock_pellar"), nullptr);
  EXPECT_EQ(wine::GetProcAddress(module, "SDL_Init"), nullptr);  // the driver's dependency, not the driver
  EXPECT_TRUE(wine::FreeLibrary(module));
  // The first call gave back the one reference this test took, so the handle no longer stands for
  // a loaded module and a second release has to fail.
  EXPECT_FALSE(wine::FreeLibrary(module));
  EXPECT_EQ(wine::LoadLibraryA("no-such-driver"), nullptr);
}

TEST_F(ExportsTest, OneEntryOfEachKindAnswersThroughTheLoader) {
  // gdi32's start: the display driver and its DC functions, all found by name.
  ASSERT_NE(wine::DRIVER_LoadDisplayDriver("pellar"), nullptr);
  HMODULE module = wine::LoadLibraryA("pellar");  // the same module, one more reference
  ASSERT_NE(module, nullptr);

  // Device contexts, objects and bitmaps.
  HDC screen = wine::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  wine::DC* screenDc = wine::DC_GetDCPtr(screen);
  ASSERT_NE(screenDc, nullptr);
  // The pointer is still used after this release, so it must not outlive the DeleteDC of the
  // screen at the end of the drawing part.
  wine::GDI_ReleaseDC(screen);
  auto* getDeviceCaps = Entry<INT(wine::DC*, INT)>(module, "GetDeviceCaps");
  EXPECT_EQ(getDeviceCaps(screenDc, 0), 0x300);   // DRIVERVERSION
  EXPECT_EQ(getDeviceCaps(screenDc, 8), 640);     // HORZRES: the requested width
  EXPECT_EQ(getDeviceCaps(screenDc, 38), 44687);  // RASTERCAPS
  struct {
    wine::BITMAPINFOHEADER header;
    // Four pixels wide and two rows high at 32 bits, so a row is 16 bytes; the negative height
    // puts the top row first in memory.
    DWORD masks[3];
  } info{{40, 4, -2, 1, 32, wine::BI_RGB, 0, 0, 0, 0, 0}, {}};
  void* bits = nullptr;
  wine::HBITMAP bitmap = wine::DIB_CreateDIBSection(screen, reinterpret_cast<const wine::BITMAPINFO*>(&info),
                                                    wine::DIB_RGB_COLORS, &bits, nullptr, 0, 0, nullptr);
  ASSERT_NE(bitmap, nullptr);
  HDC memory = wine::CreateCompatibleDC(screen);
  ASSERT_NE(wine::SelectObject(memory, bitmap), nullptr);

  // Drawing.
  wine::DC* memoryDc = wine::DC_GetDCPtr(memory);
  wine::GDI_ReleaseDC(memory);
  // Pixel (3, 1) lies at byte 1 * 16 + 3 * 4 = 28, which is also element 7 of the copy read below.
  // A COLORREF keeps red in its lowest byte, so this colour is 0x563412 as a number but reads back
  // from the bitmap as 0x123456.
  Entry<wine::COLORREF(wine::DC*, INT, INT, wine::COLORREF)>(module, "SetPixel")(memoryDc, 3, 1,
                                                                                   wine::RGB(0x12, 0x34, 0x56));
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, static_cast<const BYTE*>(bits) + 16 + 12, 4);
  EXPECT_EQ(pixel, 0x123456u);
  // BitmapBits hands the rows back, top row first.
  std::uint32_t copy[8] = {};
  EXPECT_EQ(Entry<LONG(wine::HBITMAP, void*, LONG, WORD)>(module, "BitmapBits")(bitmap, copy, sizeof copy,
                                                                                 wine::DDB_GET),
            static_cast<LONG>(sizeof copy));
  EXPECT_EQ(copy[7], 0x123456u);
  // The DC goes first, because a bitmap that is still selected is not deleted.
  wine::DeleteDC(memory);
  EXPECT_TRUE(wine::DeleteObject(bitmap));
  wine::DeleteDC(screen);

  // DirectDraw's escape.
  const DWORD dci = 0xC03;
  EXPECT_EQ(Entry<int(void*, int, int, const void*, int, void*)>(module, "ExtEscape")(nullptr, 8, sizeof dci, &dci,
                                                                                       0, nullptr),
            256);
  // Pixel formats: one.
  EXPECT_EQ(Entry<int(void*, int, UINT, PIXELFORMATDESCRIPTOR*)>(module, "DescribePixelFormat")(nullptr, 1, 0,
                                                                                                 nullptr),
            1);
  // Input and system queries.
  EXPECT_EQ(Entry<INT(INT)>(module, "GetSystemMetrics")(1), 480);
  // Clipboard.
  EXPECT_EQ(Entry<BOOL(LPCSTR)>(module, "RegisterClipboardFormat")("Fennicks"), 1);
  // Keyboard.
  BYTE keys[256] = {};
  // All key states are zero, so no shift is held and the letter comes out in lower case.
  WCHAR out[4] = {};
  EXPECT_EQ(Entry<INT(UINT, UINT, const BYTE*, WCHAR*, int, UINT)>(module, "ToUnicode")('A', 0, keys, out, 4, 0), 1);
  EXPECT_EQ(out[0], u'a');
  // Cursor.
  EXPECT_EQ(Entry<BOOL(BOOL)>(module, "ShowCursor")(TRUE), TRUE);
  // The Mac user interface.
  EXPECT_EQ(Entry<BOOL()>(module, "PELLAR_IsMinimized")(), FALSE);
  // The emergency exit gives the display back; detach after it still works.
  Entry<void()>(module, "DisplayEmergencyExit")();

  // Gives back the reference taken by LoadLibraryA above; the one from loading the display driver
  // is dropped by the unload that follows. After that there is no driver left to create a DC with.
  EXPECT_TRUE(wine::FreeLibrary(module));
  wine::DRIVER_UnloadDisplayDriver();
  EXPECT_EQ(wine::DRIVER_GetDisplayDriver(), nullptr);
  EXPECT_EQ(wine::CreateDCA("DISPLAY", nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
