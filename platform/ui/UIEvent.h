#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Platform {

// A list of listeners called in the order they were added (UnityEvent-like). Invoking works on
// a copy, so a listener may add or remove listeners, or destroy the sender, while it runs.
template <class... Args> class UIEvent final
{
public:
    using Listener = std::function<void(Args...)>;

    // Returns a handle for RemoveListener.
    int AddListener(Listener listener)
    {
        const int handle = _next++;
        _listeners.emplace_back(handle, std::move(listener));
        return handle;
    }
    void RemoveListener(int handle)
    {
        std::erase_if(_listeners, [handle](const auto &entry) { return entry.first == handle; });
    }
    void RemoveAllListeners() { _listeners.clear(); }
    [[nodiscard]] int ListenerCount() const { return int(_listeners.size()); }

    void Invoke(Args... args) const
    {
        const auto copy = _listeners;
        for (const auto &[handle, listener] : copy) {
            if (listener) {
                listener(args...);
            }
        }
    }

private:
    std::vector<std::pair<int, Listener>> _listeners;
    int _next = 1;
};

} // namespace Platform
