/*
 * Describes images and notebooks and keeps a notebook's ordered pages with an index into them.
 * Also drives timers from the application's clock. A timer registers with the global Application
 * when made and removes itself when destroyed. Schedule, Fire and SetEnabled then keep dueAt_ for
 * the loop to read.
 */
#include "forms/ExtCtrls.h"

#include "forms/Application.h"
#include "platform/Text.h"

namespace forms {

TDescription TImage::Describe() {
  TDescription d = Described(TRole::Image);
  // A 32 by 16 picture gives "32x16" as both summary and value.
  d.Summary = std::to_string(Picture.Width()) + "x" + std::to_string(Picture.Height());
  d.Value = d.Summary;
  return d;
}

TDescription TNotebook::Describe() {
  TDescription d = Described(TRole::Notebook);
  d.Value = ActivePage();
  d.Summary = "page " + d.Value;
  return d;
}

TPage* TNotebook::AddPage(std::string name) {
  // The page is made by the notebook's owner, or by the notebook itself when it has none.
  TComponent* owner = Owner() ? Owner() : this;
  TPage* page = owner->Make<TPage>(std::move(name), this);
  pages_.push_back(page);
  // Only the first page sets the index to 0; later pages leave the active page alone.
  if (pageIndex_ < 0) pageIndex_ = 0;
  return page;
}

TPage* TNotebook::FindPage(std::string_view name) const {
  for (TPage* p : pages_) {
    if (plat::AsciiSameText(p->Name, name)) return p;
  }
  return nullptr;
}

TStringList TNotebook::Pages() const {
  TStringList names;
  for (TPage* p : pages_) names.Add(p->Name);
  return names;
}

void TNotebook::SetPageIndex(int index) {
  // Out-of-range or unchanged indexes are ignored, so OnPageChanged runs only on a real change.
  if (index < 0 || index >= PageCount() || index == pageIndex_) return;
  pageIndex_ = index;
  if (OnPageChanged) OnPageChanged(this);
}

std::string TNotebook::ActivePage() const {
  return pageIndex_ >= 0 && pageIndex_ < PageCount() ? pages_[pageIndex_]->Name : std::string();
}

void TNotebook::SetActivePage(std::string_view name) {
  // Names match with ASCII case ignored, and the first matching page wins.
  for (int i = 0; i < PageCount(); ++i) {
    if (plat::AsciiSameText(pages_[i]->Name, name)) {
      SetPageIndex(i);
      return;
    }
  }
  throw EInvalidOperation("Notebook " + Name + " has no page " + std::string(name));
}

TTimer::TTimer(TComponent* owner) : TComponent(owner), app_(Application) {
  app_->AddTimer(this);
  Schedule();
}

TTimer::~TTimer() {
  app_->RemoveTimer(this);
}

void TTimer::Schedule() {
  // With Now at 5000 ms and an interval of 1000, the timer is due at 6000.
  dueAt_ = app_->Now() + interval_;
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Disabling leaves dueAt_ as it was; enabling restarts the interval from now.
  if (enabled_) Schedule();
}

void TTimer::SetInterval(uint32_t ms) {
  interval_ = ms;
  Schedule();
}

void TTimer::Fire() {
  // The next due time is set before the handler runs, because the handler may destroy the timer.
  Schedule();
  TApplication* app = app_;
  // The handler may destroy the timer: nothing of it is used afterwards.
  if (OnTimer) {
    TNotifyEvent handler = OnTimer;
    app->Guarded(this, [&] { handler(this); });
  }
}

}  // namespace forms
