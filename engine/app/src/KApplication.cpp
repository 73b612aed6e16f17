#include "kengine/app/KApplication.h"

#include "kengine/material/KMaterial.h"
#include "kengine/mesh/Model.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Program.h"

namespace KEngine {

KApplication::~KApplication() { application = nullptr; }

void KApplication::RegisterClasses() {
  RegisterBaseClassFactories();
  RegisterBasicModelFactory();
  RegisterMaterialClassFactories();
}

void KApplication::RegisterNatives() { Script::RegisterBasicNatives(); }

// The handle taken by value is released on return.
void KApplication::OnObjectLoaded(KObjectPtr) {}

}  // namespace KEngine
