#pragma once
// Engine objects and the checked handles the game holds them by.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace jv {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    virtual void SetName(std::string n) { name_ = std::move(n); }
    uint64_t instanceId() const { return id_; }
    // False from the moment Destroy is called (destruction itself happens at the end of the frame).
    bool alive() const { return *alive_; }
    const std::shared_ptr<bool>& aliveFlag() const { return alive_; }

    // Destroys an object, a component or an asset at the end of the frame (or after delaySeconds of game time).
    // The object reads as null at once.
    static void Destroy(Object* obj, float delaySeconds = 0.0f);
    // Destroys at once. Only for objects that are not in the middle of their own call.
    static void DestroyImmediate(Object* obj);

protected:
    // Called when Destroy marks the object; assets free their resources here, scene objects detach.
    virtual void OnMarkedDestroyed() {}
    friend class Engine;
    void MarkDead() { *alive_ = false; }

private:
    std::string name_;
    uint64_t id_;
    std::shared_ptr<bool> alive_;
    bool queued_ = false; // has an entry in the engine's destroy queue
};

// A checked handle: reads as null once its object is destroyed. Copying never allocates.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) alive_ = p->aliveFlag();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.raw()), alive_(o.flag()) {}

    T* get() const { return (ptr_ && alive_ && *alive_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }
    template <class U>
    bool operator==(const Ref<U>& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void Reset() { ptr_ = nullptr; alive_.reset(); }

    // For conversions between handle types only.
    T* raw() const { return ptr_; }
    const std::shared_ptr<bool>& flag() const { return alive_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<bool> alive_;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

} // namespace jv
