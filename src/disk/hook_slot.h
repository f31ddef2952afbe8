// A callback that a higher layer registers (usually once, at start-up) and that engine code
// calls from any thread. Engine code depends only on the slot, never on whoever fills it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace qvx {

template <typename... Args>
class HookSlot {
  public:
    using Function = std::function<void(Args...)>;

    // Registers `function`, replacing any earlier one; an empty function clears the slot.
    void set(Function function) {
        auto next = function ? std::make_shared<const Function>(std::move(function)) : nullptr;
        std::lock_guard lock(mutex_);
        function_ = std::move(next);
    }

    // Calls the registered function, if any. The call runs outside the lock, so a slow hook
    // does not hold up other threads and a hook may itself set the slot.
    void operator()(Args... args) const {
        std::shared_ptr<const Function> current;
        {
            std::lock_guard lock(mutex_);
            current = function_;
        }
        if (current) {
            (*current)(args...);
        }
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Function> function_;
};

}  // namespace qvx
