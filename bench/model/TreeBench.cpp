// Measures LoadTree of the 5,000-subsystem description (BigDescription.h) and the selection and
// deselection of one subsystem, as the component tree does on every click.
//
// Then a chain of parents as deep as the description is long, loaded and freed, against a flat
// description of as many subsystems: both should cost about the same per subsystem, however
// deep the chain.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "BigDescription.h"
#include "description/IDFTextFile.h"
#include "model/Selection.h"
#include "model/TreeLoad.h"

namespace {

using namespace bigdescription;

const niv::TIDFTextFile& Description() {
  static const auto description = [] {
    auto file = std::make_unique<niv::TIDFTextFile>();
    file->LoadFromText(DescriptionText());
    return file;
  }();
  return *description;
}

void Quiet(const std::string&, uint32_t) {}

std::unique_ptr<niv::TSysTree> LoadedTree() {
  auto tree = std::make_unique<niv::TSysTree>();
  niv::LoadTree(*tree, &Description(), Quiet);
  return tree;
}

void BM_LoadTree(benchmark::State& state) {
  niv::TSysTree tree;
  for (auto _ : state) {
    niv::LoadTree(tree, &Description(), Quiet);
    benchmark::DoNotOptimize(tree.AllNodesCount());
  }
  state.counters["subsystems"] = tree.AllNodesCount();
}
BENCHMARK(BM_LoadTree)->Unit(benchmark::kMillisecond);

// Deselecting the core deselects the 4,000 subsystems that depend on it and what hangs under
// them.
void BM_DeselectCore(benchmark::State& state) {
  auto tree = LoadedTree();
  niv::TSysNode& core = *tree->FindNode(kCore);
  for (auto _ : state) {
    state.PauseTiming();
    niv::SelectAll(*tree);
    state.ResumeTiming();
    niv::DeselectNode(core);
  }
}
BENCHMARK(BM_DeselectCore)->Unit(benchmark::kMicrosecond);

// Selecting the deepest subsystem of a branch brings its parents, their dependencies (the core
// and a chain through other branches) and the view groups of the top level.
void BM_SelectDeepLeaf(benchmark::State& state) {
  auto tree = LoadedTree();
  niv::TSysNode& leaf = *tree->FindNode(4977);
  for (auto _ : state) {
    state.PauseTiming();
    niv::DeselectAll(*tree);
    state.ResumeTiming();
    niv::SelectNode(leaf);
  }
}
BENCHMARK(BM_SelectDeepLeaf)->Unit(benchmark::kMicrosecond);

// Selecting a group selects its top-level view children and, through their dependencies, the
// core.
void BM_SelectGroup(benchmark::State& state) {
  auto tree = LoadedTree();
  niv::TSysNode& group = *tree->FindNode(kFirstGroup);
  for (auto _ : state) {
    state.PauseTiming();
    niv::DeselectAll(*tree);
    state.ResumeTiming();
    niv::SelectNode(group);
  }
}
BENCHMARK(BM_SelectGroup)->Unit(benchmark::kMicrosecond);

// count subsystems S1..Scount; with chained, each hangs under the one before it.
const niv::TIDFTextFile& ShapedDescription(int count, bool chained) {
  static std::map<std::pair<int, bool>, std::unique_ptr<niv::TIDFTextFile>> cache;
  auto& file = cache[{count, chained}];
  if (!file) {
    std::string entries = "IDF-CPS-text\r\n\r\n[SubSystems]\r\n", sections;
    for (int i = 1; i <= count; ++i) {
      entries += "S" + Number(i) + "=" + Number(i) + "\r\n";
      sections += "[S" + Number(i) + "]\r\n";
      if (chained && i > 1) sections += "Parent=" + Number(i - 1) + "\r\n";
    }
    file = std::make_unique<niv::TIDFTextFile>();
    file->LoadFromText(entries + sections);
  }
  return *file;
}

void LoadAndFree(benchmark::State& state, bool chained) {
  const auto count = static_cast<int>(state.range(0));
  const niv::TIDFTextFile& description = ShapedDescription(count, chained);
  for (auto _ : state) {
    auto tree = std::make_unique<niv::TSysTree>();
    niv::LoadTree(*tree, &description, Quiet);
    benchmark::DoNotOptimize(tree->AllNodesCount());
    tree.reset();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_DeepChainLoadAndFree(benchmark::State& state) {
  LoadAndFree(state, true);
}
BENCHMARK(BM_DeepChainLoadAndFree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FlatLoadAndFree(benchmark::State& state) {
  LoadAndFree(state, false);
}
BENCHMARK(BM_FlatLoadAndFree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
