#pragma once

#include <memory>

namespace Platform {

// Shared by an object and every weak reference to it; cleared when the object is destroyed.
struct LifeToken
{
    bool alive = true;
};

using LifeTokenPtr = std::shared_ptr<LifeToken>;

// A reference that reads as missing once its target has been destroyed.
template <class T> class WeakRef
{
public:
    WeakRef() = default;
    WeakRef(T *target, LifeTokenPtr token) : _target(target), _token(std::move(token)) {}
    WeakRef(std::nullptr_t) {}

    // The target, or nullptr when it was never set or has been destroyed.
    [[nodiscard]] T *Get() const { return _token && _token->alive ? _target : nullptr; }
    [[nodiscard]] bool IsAlive() const { return Get() != nullptr; }
    explicit operator bool() const { return IsAlive(); }
    T *operator->() const { return Get(); }
    void Reset()
    {
        _target = nullptr;
        _token.reset();
    }
    bool operator==(const WeakRef &other) const { return Get() == other.Get(); }

private:
    T *_target = nullptr;
    LifeTokenPtr _token;
};

} // namespace Platform
