// Loads the stand-in renderer next to the test program, as the entry does.
#pragma once
#include "kengine/app/RenderPlugin.h"
#include "kengine/core/Allocator.h"
#include "kengine/render/RenderDevice.h"
#include "prismel/Journal.h"
#include "windows.h"

// The plug-in takes the allocator in use from the program, which must hold it.
inline HMODULE PrismelModule() {
  [[maybe_unused]] volatile auto keep = &KEngine::allocator;
  return LoadLibraryA("Prismel8.dll");
}

inline prismel::Journal& PrismelJournal() {
  auto get = reinterpret_cast<PrismelJournalFn>(reinterpret_cast<void*>(GetProcAddress(PrismelModule(), "PrismelJournal")));
  return *get();
}

// The device as the entry binds it: the program's file reader handed over first.
inline KEngine::RenderDevice* CreatePrismelDevice() {
  if (PrismelModule() == nullptr) return nullptr;
  return KEngine::CreatePluginDevice(PrismelModule());
}
