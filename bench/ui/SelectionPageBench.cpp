// One tick on the wizard's selection page with the 5,000-subsystem description
// (bench/model/BigDescription.h): the mouse press on an item's picture with the whole handler
// (the selection rules and the required space over 300 archives), then the picture of every
// item of the view, as a repaint after the click asks for them. The goal is below 5 ms a tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BigDescription.h"
#include "app/RunState.h"
#include "forms/Application.h"
#include "model/Selection.h"
#include "model/TreeLoad.h"
#include "platform/sim/Machine.h"
#include "ui/InstDlg.h"

namespace {

using namespace bigdescription;

// The wizard on its custom selection page, in a scratch machine.
class Page {
 public:
  Page() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "niv_bench_page_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    plat::sim::NewMachine(dir_ + "/m", {});
    plat::sim::UseMachine(dir_ + "/m");
    niv::SetupDescription = std::make_unique<niv::TIDFTextFile>();
    niv::SetupDescription->LoadFromText(DescriptionText());
    wizard = forms::MakeForm<niv::TfmInstDlg>();
    niv::LoadTree(*wizard->FullTree, niv::SetupDescription.get(),
                  [](const std::string&, uint32_t) {});
    niv::SelectAll(*wizard->FullTree);
    wizard->ArchiveSizes = std::make_unique<niv::TArchiveSize>();
    for (int i = 0; i < 300; ++i) {
      niv::AddSizeEntry(*wizard->ArchiveSizes, "a" + std::to_string(i) + ".zip");
      wizard->ArchiveSizes->Item(i).UnpackedSize = int64_t{1000} * (i + 1);
    }
    niv::FillView(*wizard->FullTree, wizard->ComponentTree->Items);
    wizard->nbScreens->SetActivePage("pgSelComp");
  }
  ~Page() {
    wizard.reset();
    niv::SetupDescription.reset();
    std::filesystem::remove_all(dir_);
  }

  forms::TTreeNode* ItemOf(int32_t number) {
    for (forms::TTreeNode* n = wizard->ComponentTree->Items.GetFirstNode(); n; n = n->GetNext())
      if (static_cast<niv::TSysNode*>(n->Data)->Info.Number == number) return n;
    std::abort();
  }
  // The press on the item's picture, then the pictures of every item.
  void Tick(forms::TTreeNode* item) {
    forms::TTreeView& tree = *wizard->ComponentTree;
    tree.MakeVisible(item);
    int x = 0, y = 0;
    tree.IconPoint(item, x, y);
    tree.MouseDown(forms::mbLeft, forms::ssLeft, x, y);
    int sum = 0;
    for (forms::TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext())
      sum += tree.ShownImageIndex(n);
    benchmark::DoNotOptimize(sum);
  }

  forms::TApplication app;
  std::unique_ptr<niv::TfmInstDlg> wizard;

 private:
  std::string dir_;
};

Page& ThePage() {
  static Page page;
  return page;
}

// Deselecting the core deselects the 4,000 subsystems that depend on it.
void BM_TickDeselectsTheCore(benchmark::State& state) {
  Page& page = ThePage();
  forms::TTreeNode* core = page.ItemOf(kCore);
  for (auto _ : state) {
    state.PauseTiming();
    niv::SelectAll(*page.wizard->FullTree);
    state.ResumeTiming();
    page.Tick(core);
  }
  state.counters["items"] = page.wizard->ComponentTree->Items.Count();
}
BENCHMARK(BM_TickDeselectsTheCore)->Unit(benchmark::kMillisecond);

// Selecting the deepest subsystem of a branch brings its parents, their dependencies and the
// view groups of the top level.
void BM_TickSelectsADeepLeaf(benchmark::State& state) {
  Page& page = ThePage();
  forms::TTreeNode* leaf = page.ItemOf(4977);
  for (auto _ : state) {
    state.PauseTiming();
    niv::DeselectAll(*page.wizard->FullTree);
    state.ResumeTiming();
    page.Tick(leaf);
  }
}
BENCHMARK(BM_TickSelectsADeepLeaf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
