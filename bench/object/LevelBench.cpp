// Loading a generated level of several megabytes through the full path: the
// tokenizer alone and full object creation, against plain reading of the file.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "fixtures/fs/ScratchFolder.h"
#include "fixture/TextObjectWriter.h"
#include "fixture/TextObjectWriter.h"
#include "fixture/ThingProgram.h"
#include "kengine/fs/File.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KArchive.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Program.h"
#include "kengine/text/Tokenizer.h"

namespace {

using fixture::TextObject;

constexpr const char* kLevel = "Data\\Levels\\Bench.lvl";
constexpr const char* kWideLevel = "Data\\Levels\\Wide.lvl";
constexpr int kWideChildren = 20000;
constexpr int kPrefabs = 40;
constexpr int kObjects = 24000;

// Writes the prefabs and both levels once, for all benchmarks in the program. The byte and object
// counts are taken while the text is generated, so the benchmarks can report rates without looking
// at the files.
struct World {
  fixtures::ScratchFolder folder;
  KEngine::Script::KClassFactory objectFactory{&KEngine::MakeNativeObject<KEngine::ClassObject>};
  std::size_t levelBytes = 0;
  std::size_t wideBytes = 0;
  int objectCount = 0;

  World() {
    const std::vector<std::uint8_t> program = fixture::object::MakeThingProgram().Build();
    // Without the script program none of the classes named below exist, so there is nothing to
    // measure and the run ends.
    if (!KEngine::Script::LoadProgramFromMemory(program)) std::abort();
    // The class keeps a pointer to this member, so the World has to outlive every object made
    // through it. As a function-local static it lasts until the program exits.
    KEngine::Script::KClass::Find("ClassObject")->nativeFactory = &objectFactory;

    std::string prefabs;
    for (int i = 0; i < kPrefabs; ++i) {
      TextObject p = TextObject::OfClass("Thing", "Prefab" + std::to_string(i));
      p.Set("Count", std::to_string(i)).Set("Speed", "1.250000").Set("Label", "\"prefab label\"");
      p.Add(TextObject::OfClass("Part", "part"));
      prefabs += fixture::PrefabFile({{{}, p}});
    }
    fixture::WriteDataFile(folder.Path(), "Data\\Prefabs\\Bench.pfb", prefabs);
    // Prefabs have to be on disk before this call, and loaded before a level that names them is
    // read.
    KEngine::KObject::LoadPrefabs();

    std::string level;
    for (int i = 0; i < kObjects; ++i) {
      const std::string name = "object" + std::to_string(i);
      if (i % 4 == 0) {
        // Only multiples of 4 get here, so the objects share ten of the 40 prefabs: 0, 4 and so on
        // up to 36. For example, i = 44 uses Prefab4.
        TextObject o = TextObject::FromPrefab("Prefab" + std::to_string(i % kPrefabs), name);
        o.Set("Pos", "( " + std::to_string(i) + ".5 ; -" + std::to_string(i % 300) + ".25 )");
        level += o.Text() + "\n";
        // Two objects are counted, the instance and the part that its prefab carries. The other
        // branch also counts two, a thing and its child, so the total is 48000.
        objectCount += 2;
        continue;
      }
      // Three objects in four are spelt out in full, with scalars, vectors, arrays, a struct and a
      // child, so that many kinds of value are parsed.
      TextObject o = TextObject::OfClass("Thing", name);
      o.Set("Flag", "true")
          .Set("Count", std::to_string(i * 7))
          .Set("Speed", "-3.500000")
          .Set("Label", "\"" + name + " label\"")
          .Set("Mode", "Jump")
          .Set("Pos", "( 12.500000 ; -7.250000 )")
          .Set("Dir", "( 0.000000 ; 1.000000 ; 0.000000 )")
          .SetArray("Fixed", {"1", "2", "3", "4"})
          .SetArray("Dyn", {"10", "20", "30"})
          .SetStruct("Box", "Width = 4;\nSize = ( 1.000000 ; 2.000000 );");
      o.Add(TextObject::OfClass("Thing", "child").Set("Count", "1"));
      level += "// object " + std::to_string(i) + "\n" + o.Text() + "\n";
      objectCount += 2;
    }
    fixture::WriteDataFile(folder.Path(), kLevel, level);
    levelBytes = level.size();

    // One layer object with many children: attaching checks every name.
    std::string wide = "Thing \"layer\"\n{\n";
    // Each child has its own name, so no name check can end early on a duplicate.
    for (int i = 0; i < kWideChildren; ++i)
      wide += "\tPart \"tile" + std::to_string(i) + "\" { }\n";
    wide += "}\n";
    fixture::WriteDataFile(folder.Path(), kWideLevel, wide);
    wideBytes = wide.size();
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void ReadFile(benchmark::State& state) {
  World& w = TheWorld();
  // The buffer is allocated outside the loop, so the baseline holds only opening and reading.
  std::vector<char> buffer(w.levelBytes);
  for (auto _ : state) {
    KEngine::KTextFile file{KEngine::KString(kLevel)};
    file.OpenRead();
    benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<std::int64_t>(buffer.size())));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.levelBytes));
}
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond);

void Tokenize(benchmark::State& state) {
  World& w = TheWorld();
  std::size_t tokens = 0;
  for (auto _ : state) {
    // A new file and tokenizer in each pass start again from the first byte.
    KEngine::KTextFile file{KEngine::KString(kLevel)};
    file.OpenRead();
    KEngine::KTokenizer tokenizer;
    tokenizer.Load(file);
    std::string_view token;
    // Reset in each pass, so the counter reports the tokens of one level and not the sum over
    // iterations.
    tokens = 0;
    while (tokenizer.NextToken(token) != KEngine::TokenEnd) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.levelBytes));
}
BENCHMARK(Tokenize)->Unit(benchmark::kMillisecond);

// Loads the level each iteration and destroys what it delivered, untimed.
void LoadAndDestroy(benchmark::State& state, const char* path, std::size_t bytes) {
  std::vector<KEngine::KObjectPtr> level;
  // The handler stores into the local vector by reference, so it has to be removed before this
  // function returns.
  KEngine::SetObjectLoadedHandler([&](KEngine::KObjectPtr o) { level.push_back(std::move(o)); });
  for (auto _ : state) {
    KEngine::LoadObjectFile(path, nullptr);
    state.PauseTiming();
    // Objects are destroyed while the vector still refers to them. Clearing first would leave no
    // pointers to pass to Destroy.
    for (auto& o : level) KEngine::Destroy(o.Get());
    level.clear();
    state.ResumeTiming();
  }
  // Taken off here, because a later load would otherwise write into a vector that no longer
  // exists.
  KEngine::SetObjectLoadedHandler(nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void LoadLevel(benchmark::State& state) {
  World& w = TheWorld();
  LoadAndDestroy(state, kLevel, w.levelBytes);
  state.counters["objects"] = w.objectCount;
}
BENCHMARK(LoadLevel)->Unit(benchmark::kMillisecond);

void LoadWideLayer(benchmark::State& state) {
  // The byte count is an argument, so TheWorld() has written the file before the load begins.
  LoadAndDestroy(state, kWideLevel, TheWorld().wideBytes);
  state.counters["children"] = kWideChildren;
}
BENCHMARK(LoadWideLayer)->Unit(benchmark::kMillisecond);

}  // namespace
