/*
 * The constructor adds each component to its owner's list. The destructor deletes the owned ones
 * from the back, then takes itself off its owner's list.
 */
#include "platform/rtl/Component.h"

#include <algorithm>

namespace platform::rtl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // Cleared first so the child's destructor skips searching this list.
    last->owner_ = nullptr;
    components_.pop_back();
    delete last;
  }
  if (owner_) {
    auto& siblings = owner_->components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

TComponent* TComponent::FindComponent(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : components_)
    if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

}  // namespace platform::rtl
