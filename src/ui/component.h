#pragma once
#include <cstdint>
#include <string>

namespace ui {

// The root of everything that has an owner. An owner destroys what it owns
// when it is destroyed; owned components are kept in an intrusive list so
// that adding and removing one costs the same however many there are.
class Component {
 public:
  explicit Component(Component* owner);
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Component* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }

  bool Destroying() const { return destroying_; }

 protected:
  // Runs before any destructor, while the whole object still exists.
  virtual void BeforeDestruction() {}
  void DestroyOwned();

 private:
  friend void Destroy(Component* c);
  friend class Application;  // counts the posted work

  // Work posted for this component that has not run yet; see Application::Post.
  uint32_t pendingPosts_ = 0;

  Component* owner_ = nullptr;
  Component* firstOwned_ = nullptr;
  Component* lastOwned_ = nullptr;
  Component* prevSibling_ = nullptr;
  Component* nextSibling_ = nullptr;
  std::string name_;
  int32_t tag_ = 0;
  bool destroying_ = false;
};

// The one way to free a component: destruction handlers run first, then the
// owned components go (newest first), then the object itself.
void Destroy(Component* c);

}  // namespace ui
