// Object bodies read by the engine's own native classes: the input is read as
// level objects over the sample data's program with the engine's classes
// registered (land and edging contours, entities, sprites, particle systems,
// models), each object initialised against a memory render device, and the
// same bytes are read as a material file (texture and multilayer materials).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fennicks/datagen/DataSet.h"
#include "fuzz/MemoryDevice.h"
#include "fuzz/ScratchFolder.h"
#include "kengine/core/Exception.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/level/Registration.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KArchive.h"
#include "kengine/object/KObject.h"
#include "kengine/world/EntityList.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::KeepArtifactsHere(argc, argv);
  KEngine::StartLog("");
  fuzz::InstallMemoryDevice();
  const std::string program = fennicks::datagen::MakeScriptProgram();
  fuzz::ProgramFolder().Write("Scripts.prg", std::span(reinterpret_cast<const std::uint8_t*>(program.data()), program.size()));
  fuzz::EnterFolder in(fuzz::ProgramFolder());
  if (!KEngine::LoadScripts(&KEngine::RegisterNativeClasses, &KEngine::RegisterEngineNatives)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    KEngine::KMemoryFile file;
    file.OpenWrite(0);
    file.Write(data, static_cast<std::int64_t>(size));
    file.Seek(0);
    KEngine::KArchive archive(file);
    while (!archive.AtEnd()) {
      try {
        KEngine::KObjectPtr object = archive.ReadObject();
        if (!object) continue;
        object->Init();
        KEngine::Destroy(object.Get());
      } catch (const KEngine::Exception&) {
        break;  // a script fault ends the load, as it ends a level's
      }
    }
    KEngine::DestroyAllEntities();
  }

  fuzz::ProgramFolder().Write("Data\\Materials\\fuzz.mtl", std::span(data, size));
  {
    fuzz::EnterFolder in(fuzz::ProgramFolder());
    KEngine::LoadMaterials();
    KEngine::FreeMaterials();
  }
  return 0;
}
