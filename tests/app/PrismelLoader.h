// Loads the stand-in renderer next to the test program, as the entry does.
#pragma once
#include "kengine/render/RenderDevice.h"
#include "prismel/Journal.h"
#include "windows.h"

inline HMODULE PrismelModule() { return LoadLibraryA("Prismel8.dll"); }

inline prismel::Journal& PrismelJournal() {
  auto get = reinterpret_cast<PrismelJournalFn>(reinterpret_cast<void*>(GetProcAddress(PrismelModule(), "PrismelJournal")));
  return *get();
}

inline KEngine::RenderDevice* CreatePrismelDevice() {
  auto create = reinterpret_cast<KEngine::CreateRenderDeviceFn>(
      reinterpret_cast<void*>(GetProcAddress(PrismelModule(), "CreateRenderDevice")));
  return create(KEngine::kRenderDeviceVersion);
}
