/*
 * Supplies the application's default behaviour: registration is passed on to the engine, loaded
 * objects are dropped and start-up failures are shown.
 */
#include "kengine/app/KApplication.h"

#include <cstdio>
#include <string>

#include "crt/codepage.h"
#include "kengine/material/KMaterial.h"
#include "kengine/mesh/Model.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Program.h"
#include "windows.h"

namespace KEngine {

// The window's activation code and the object-loaded handler test this pointer, so they skip their
// calls once the object is gone.
KApplication::~KApplication() { application = nullptr; }

void KApplication::RegisterClasses() {
  RegisterBaseClassFactories();
  RegisterBasicModelFactory();
  RegisterMaterialClassFactories();
}

void KApplication::RegisterNatives() { Script::RegisterBasicNatives(); }

// The handle taken by value is released on return.
void KApplication::OnObjectLoaded(KObjectPtr) {}

void KApplication::ReportStartupFailure(const char* reason) {
  // A null reason gives "Could not start: start-up failed." and a newline.
  const std::string text = std::string("Could not start: ") + (reason != nullptr ? reason : "start-up failed") + ".\n";
  std::fputs(crt::CodePageToUtf8(text).c_str(), stderr);
  // Flushed first, because the box blocks until it is closed.
  std::fflush(stderr);
  MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
}

}  // namespace KEngine
