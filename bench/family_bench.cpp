// The button family's own work on the headless desktop, per family size.
// Each benchmark keeps the family at its size: what an iteration adds or
// removes is undone with the timer paused.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "family/clone_form.h"
#include "family/main_form.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix.h"
#include "settings/location.h"
#include "ui/application.h"

namespace {

using zorplin::TMainForm;

// A started program with n clones, made as presses make them.
class Family {
 public:
  explicit Family(int64_t n) {
    desk.SetTime(12, 0, 0, 0);
    app = std::make_unique<ui::Application>(desk, std::vector<std::string>{"/opt/zorplin/zorplin"});
    app->windowCap = 1u << 30;
    parent = app->CreateForm<TMainForm>(zorplin::settings::MainFormFiles(*app));
    parent->Show();
    desk.Pump();
    for (int64_t i = 0; i < n; ++i) parent->SpawnClone();
    desk.Pump();
  }
  ~Family() {
    // The application frees the forms; drop what the program would have
    // released on its way out first, as the loop does.
    if (app) desk.Pump();
  }

  platform::posix::System system{"zorplin"};
  platform::headless::Desktop desk{system};
  std::unique_ptr<ui::Application> app;
  TMainForm* parent = nullptr;
};

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10, 100, 1000, 10000, 100000}) b->Arg(n);
  b->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
}

void BM_SpawnClone(benchmark::State& state) {
  Family f(state.range(0));
  for (auto _ : state) {
    f.parent->SpawnClone();
    f.desk.Pump();
    state.PauseTiming();
    f.parent->RemoveClone(static_cast<int32_t>(f.parent->CloneCount() - 1));
    f.desk.Pump();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
// Making one clone does not depend on how many there are: fit it as O(1).
BENCHMARK(BM_SpawnClone)->Apply(Sizes)->Complexity(benchmark::o1);

void BM_ShuffleAll(benchmark::State& state) {
  Family f(state.range(0));
  for (auto _ : state) {
    f.parent->ShuffleAll();
    f.app->FlushDirty();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShuffleAll)->Apply(Sizes);

enum class Where { Front, Middle, End };

void RemoveAt(benchmark::State& state, Where where) {
  Family f(state.range(0));
  for (auto _ : state) {
    size_t n = f.parent->CloneCount();
    size_t at = where == Where::Front ? 0 : where == Where::Middle ? n / 2 : n - 1;
    f.parent->RemoveClone(static_cast<int32_t>(at));
    f.desk.Pump();
    state.PauseTiming();
    f.parent->SpawnClone();
    f.desk.Pump();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
void BM_RemoveCloneFront(benchmark::State& state) { RemoveAt(state, Where::Front); }
void BM_RemoveCloneMiddle(benchmark::State& state) { RemoveAt(state, Where::Middle); }
void BM_RemoveCloneEnd(benchmark::State& state) { RemoveAt(state, Where::End); }
BENCHMARK(BM_RemoveCloneFront)->Apply(Sizes);
BENCHMARK(BM_RemoveCloneMiddle)->Apply(Sizes);
BENCHMARK(BM_RemoveCloneEnd)->Apply(Sizes);

// "Close all": the parent's close releases every clone, then the loop frees
// them and the application ends.
void BM_CloseAll(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<Family>(state.range(0));
    state.ResumeTiming();
    f->parent->Close();
    f->desk.Pump();
    benchmark::DoNotOptimize(f->app->Terminated());
    f->app.reset();
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CloseAll)->Apply(Sizes)->Iterations(3);

// What the Options dialog's OK does to the family: refit the parent, then
// every clone in order, and bring the windows up to date.
void BM_OptionsRefit(benchmark::State& state) {
  Family f(state.range(0));
  ui::Font font = f.parent->GetFont();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    std::string text = flip ? "Push" : "OK";
    ui::Color color = flip ? 0x00FF8040u : f.parent->GetColor();
    f.parent->ApplyLookToParent(text, font, color);
    for (size_t i = 0; i < f.parent->CloneCount(); ++i)
      f.parent->ApplyLookToClone(f.parent->CloneAt(i), text, font, color);
    f.app->FlushDirty();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptionsRefit)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
