#pragma once
#include <functional>

#include "ui/types.h"

namespace ui {

class Component;

using NotifyEvent = std::function<void(Component* sender)>;
using MouseEvent = std::function<void(Component* sender, MouseButton button, ShiftState shift, int32_t x, int32_t y)>;
using MouseMoveEvent = std::function<void(Component* sender, ShiftState shift, int32_t x, int32_t y)>;
using KeyEvent = std::function<void(Component* sender, uint16_t& key, ShiftState shift)>;
using CloseQueryEvent = std::function<void(Component* sender, bool& canClose)>;

enum class CloseAction { None, Hide, Free };
using CloseEvent = std::function<void(Component* sender, CloseAction& action)>;

}  // namespace ui
