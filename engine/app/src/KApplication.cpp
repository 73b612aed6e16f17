#include "kengine/app/KApplication.h"

namespace KEngine {

KApplication::~KApplication() { application = nullptr; }

}  // namespace KEngine
