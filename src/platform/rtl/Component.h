// The component tree: a component has a name, an integer tag and an owner that frees it.
// The exception handler finds a data module and its connection by name through it.
#pragma once

#include <QString>
#include <vector>

namespace platform::rtl {

/// Owns the components created with it as owner and deletes them, last created first, when
/// it is deleted. Names are matched ignoring case. Not thread-safe (user-interface thread).
class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  /// The owned component of that name (letter case ignored), or nullptr.
  TComponent* FindComponent(const QString& name) const;
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(size_t(index)); }

 private:
  TComponent* owner_;
  QString name_;
  int tag_ = 0;
  std::vector<TComponent*> components_;
};

}  // namespace platform::rtl
