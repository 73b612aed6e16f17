// Localised text lookups over a table the size of a game's, and input fan-out
// to the listeners of a GUI.
#include <benchmark/benchmark.h>
#include <string>
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"

using namespace KEngine;

namespace {

// A table of n entries "TEXT_<i>".
void FillTable(int n) {
  KUString::ReleaseManager();
  std::u16string text;
  for (int i = 0; i < n; ++i) {
    const std::string id = "TEXT_" + std::to_string(i);
    text += std::u16string(id.begin(), id.end()) + u"\tnote\tSome localised caption\r\n";
  }
  ParseLocalText(text);
}

void BM_ParseLocalText(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) FillTable(n);
  state.SetItemsProcessed(state.iterations() * n);
  KUString::ReleaseManager();
}
BENCHMARK(BM_ParseLocalText)->Arg(2000);

// The last entry: the longest walk of the linear table.
void BM_GetLocalLast(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FillTable(n);
  const KString id(("TEXT_" + std::to_string(n - 1)).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(KUString::GetLocal(id).Length());
  KUString::ReleaseManager();
}
BENCHMARK(BM_GetLocalLast)->Arg(100)->Arg(2000);

void BM_KeyEventToListeners(benchmark::State& state) {
  std::vector<KeyListener> listeners(static_cast<std::size_t>(state.range(0)));
  for (auto& l : listeners) input.keyListeners.PushBack(&l);
  for (auto _ : state) {
    input.OnKeyDown('A');
    input.OnKeyUp('A');
    for (auto& l : listeners) l.readPos = l.writePos;  // the owners read
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyEventToListeners)->Arg(1)->Arg(8);

}  // namespace
