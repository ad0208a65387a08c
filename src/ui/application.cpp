#include "ui/application.h"

#include <algorithm>
#include <cassert>

#include "ui/backend.h"
#include "ui/desktop.h"
#include "ui/form.h"

namespace ui {

namespace {
Application* theApplication = nullptr;
}

Application::Application(Backend& backend, std::vector<std::string> args)
    : Component(nullptr), backend_(backend), args_(std::move(args)) {
  assert(theApplication == nullptr);
  if (args_.empty()) args_.push_back({});
  windowCap = std::min(windowCap, backend_.WindowLimit());
  theApplication = this;
}

Application::~Application() {
  // The forms go first, while the queue and the backend still exist.
  DestroyOwned();
  posted_.clear();
  // The viewer is told that the program is done with it, once every window
  // is gone, through the application's own window.
  if (!helpFile.empty()) backend_.WinHelp(0, helpFile, desktop::HELP_QUIT, 0);
  theApplication = nullptr;
}

Application& Application::Instance() {
  assert(theApplication != nullptr);
  return *theApplication;
}

bool Application::Exists() { return theApplication != nullptr; }

void Application::SetMainForm(Form* f) { mainForm_ = f; }

System& Application::System() const { return backend_.System(); }

void Application::BeginModal(Form& f) {
  modalForms_.push_back(&f);
  backend_.SetModal(&f);
}

void Application::EndModal(Form& f) {
  std::erase(modalForms_, &f);
  backend_.SetModal(ModalForm());
}

std::string Application::ParamStr(int i) const {
  if (i < 0 || i >= static_cast<int>(args_.size())) return {};
  return args_[static_cast<size_t>(i)];
}

void Application::Run() {
  if (mainForm_ != nullptr && !terminated_) {
    Guard([&] { mainForm_->Show(); });
  }
  RunNested([this] { return terminated_; });
  RunPosted();
  FlushDirty();
}

void Application::ProcessMessages() {
  FlushDirty();
  backend_.DispatchPending();
  RunPosted();
  FlushDirty();
}

bool Application::RunNested(const std::function<bool()>& done) {
  FlushDirty();
  while (!done()) {
    RunPosted();
    FlushDirty();
    if (done()) break;
    if (terminated_) return true;
    if (!backend_.WaitAndDispatch()) return false;
    FlushDirty();
  }
  return true;
}

void Application::Terminate() {
  if (quitPosted_) return;
  quitPosted_ = true;
  Post(this, [this] { terminated_ = true; });
}

void Application::Post(Component* target, std::function<void()> work) {
  if (target != nullptr) ++target->pendingPosts_;
  posted_.push_back({target, std::move(work)});
  backend_.Wake();
}

void Application::CancelPosted(Component* target) {
  for (auto& p : posted_) {
    if (p.target == target) {
      p.target = nullptr;
      p.work = nullptr;
    }
  }
  target->pendingPosts_ = 0;
}

void Application::RunPosted() {
  // Only what is queued now: work posted by this work waits for the next turn,
  // after the native messages that arrive meanwhile.
  size_t n = posted_.size();
  while (n-- > 0 && !posted_.empty()) {
    Posted p = std::move(posted_.front());
    posted_.pop_front();
    if (p.target != nullptr) --p.target->pendingPosts_;
    if (p.work) Guard(p.work);
    FlushDirty();
  }
}

void Application::ShowException(const std::exception& e) {
  try {
    FlushDirty();
    backend_.MessageBox(title, e.what(), BoxIcon::Error);
  } catch (...) {
    // Nothing sensible is left to report it with.
  }
}

void Application::MarkDirty(Form& f) {
  if (f.dirtyIndex_ != 0) return;
  dirty_.push_back(&f);
  f.dirtyIndex_ = static_cast<uint32_t>(dirty_.size());
}

void Application::ForgetDirty(Form& f) {
  if (f.dirtyIndex_ == 0) return;
  dirty_[f.dirtyIndex_ - 1] = nullptr;
  f.dirtyIndex_ = 0;
  f.dirty_ = 0;
}

void Application::FlushNow(Form& f) {
  const uint8_t flags = f.dirty_;
  ForgetDirty(f);
  if (f.HandleAllocated() && flags != 0) backend_.UpdateNativeWindow(f, flags);
}

void Application::FlushDirty() {
  // Handlers change windows many times in one go; the native side sees each
  // window once, with its final state.
  std::vector<Form*> batch;
  while (!dirty_.empty()) {
    batch.clear();
    batch.swap(dirty_);
    for (Form* f : batch) {
      if (f != nullptr) f->dirtyIndex_ = 0;
    }
    for (Form* f : batch) {
      if (f == nullptr) continue;
      uint8_t flags = f->dirty_;
      f->dirty_ = 0;
      if (f->HandleAllocated() && flags != 0) backend_.UpdateNativeWindow(*f, flags);
    }
  }
  // The emptied buffer goes back, so a drag's next mark does not allocate; a
  // nested flush may already have put one back.
  if (batch.capacity() > dirty_.capacity()) {
    batch.clear();
    dirty_.swap(batch);
  }
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace ui
