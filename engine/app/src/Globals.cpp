/*
 * Holds the run's globals, constant-initialised so that a static initializer setting `application`
 * is not overwritten.
 */
#include "kengine/app/KApplication.h"

namespace KEngine {

KApplication* application = nullptr;
bool quitRequested = false;
bool appActive = false;

}  // namespace KEngine
