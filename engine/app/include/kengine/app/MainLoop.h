// The main loop the entry runs between the application's start-up and its
// shutdown.
#pragma once
#include "kengine/app/AppParams.h"

namespace KEngine {

// Messages first; a frame whenever none is waiting. While the main window is
// minimised the loop only waits for messages and runs no frame. Returns once
// `quitRequested` is set.
void RunMainLoop(const KAppParams& params);

}  // namespace KEngine
