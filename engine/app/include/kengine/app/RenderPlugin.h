// Binding the renderer plug-in: the entry hands it the program's file reader,
// then makes its device.
#pragma once
#include <cstdint>
#include <vector>

#include "kengine/render/RenderDevice.h"
#include "windows.h"

namespace KEngine {

// Data files for the plug-in: the loose file first, then the pak member.
RenderFileStatus ReadFileForRenderer(const char* path, std::vector<std::uint8_t>& bytes);

// Hands the plug-in the reader ("SetFileReader") and creates its device
// ("CreateRenderDevice"). Null, logged, when an export is missing or the
// device is not made.
RenderDevice* CreatePluginDevice(HMODULE plugin);

}  // namespace KEngine
