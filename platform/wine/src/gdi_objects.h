// The host's object table and the records it keeps beside the public ones.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "wine/gdi.h"

namespace wine {

struct ColourObject {
  GDIOBJHDR header;
  COLORREF colour;
};

struct FontObject {
  GDIOBJHDR header;
  std::string path;
  INT pixelHeight;
};

struct RegionObject {
  GDIOBJHDR header;
  std::vector<RECT> rects;  // disjoint, banded top to bottom, left to right
};

// The public bitmap record first, so that a BITMAPOBJ* is the object.
struct BitmapObject {
  BITMAPOBJ obj;
  std::vector<BYTE> initialBits;
};

// A FreeType face at one pixel height (freetype.cpp); null when it cannot load.
GdiFont* NewFontInstance(const std::string& path, INT pixelHeight);
void FreeFontInstance(GdiFont* font);

namespace gdi {

struct Entry {
  GDIOBJHDR* object;
  void (*destroy)(GDIOBJHDR*);
};

struct Table {
  std::mutex lock;                   // the map itself
  std::recursive_mutex objectLock;   // GDI_GetObjPtr .. GDI_ReleaseObj
  std::map<HGDIOBJ, Entry> objects;
  std::map<HDC, HBITMAP> defaultBitmaps;  // the bitmap each memory DC was made with
  std::uintptr_t next = 0x100;
};

Table& T();
HGDIOBJ Add(GDIOBJHDR* object, void (*destroy)(GDIOBJHDR*));
GDIOBJHDR* Find(HGDIOBJ handle);
void Remove(HGDIOBJ handle);
RegionObject* FindRegion(HRGN region);

}  // namespace gdi

}  // namespace wine
