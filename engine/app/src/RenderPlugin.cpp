/*
 * Connects the engine to the renderer plug-in through two exports looked up by name: the file
 * reader goes in, then the device comes out.
 */
#include "kengine/app/RenderPlugin.h"

#include "kengine/core/Log.h"
#include "kengine/fs/File.h"

namespace KEngine {

RenderFileStatus ReadFileForRenderer(const char* path, std::vector<std::uint8_t>& bytes) {
  switch (ReadDataFile(KString(path != nullptr ? path : ""), bytes)) {
    case DataFileStatus::kFound: return RenderFileStatus::kRead;
    case DataFileStatus::kNotFound: return RenderFileStatus::kNotFound;
    // Any status other than found or not found counts as unreadable, so the plug-in can tell a
    // failed read from an absent file.
    default: return RenderFileStatus::kUnreadable;
  }
}

RenderDevice* CreatePluginDevice(HMODULE plugin) {
  auto create = reinterpret_cast<CreateRenderDeviceFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "CreateRenderDevice")));
  if (create == nullptr) {
    Log("Could not find 'CreateRenderDevice' in 'Prismel8.dll'.\n");
    return nullptr;
  }
  // Both exports are resolved before either is called, so a plug-in lacking one is never left half
  // set up.
  auto setReader = reinterpret_cast<SetFileReaderFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "SetFileReader")));
  if (setReader == nullptr) {
    Log("Could not find 'SetFileReader' in 'Prismel8.dll'.\n");
    return nullptr;
  }
  // Set before the device is made, so that the reader is in place if creation needs it.
  setReader(&ReadFileForRenderer);
  RenderDevice* device = create(kRenderDeviceVersion);
  if (device == nullptr) Log("Could not create the render device.\n");
  return device;
}

}  // namespace KEngine
