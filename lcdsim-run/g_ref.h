// A counted reference to a GObject, for holding one across threads.
#pragma once

#include <glib-object.h>

#include <utility>

namespace lcdrun {

template <typename T>
class GRef {
public:
    GRef() = default;
    // Takes a new reference.
    static GRef share(T* object) { return GRef(static_cast<T*>(g_object_ref(object))); }
    // Adopts one the caller owns.
    static GRef adopt(T* object) { return GRef(object); }
    GRef(const GRef& other)
        : object_(other.object_ ? static_cast<T*>(g_object_ref(other.object_)) : nullptr) {}
    GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GRef& operator=(GRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GRef() {
        if (object_) {
            g_object_unref(object_);
        }
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit GRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

}  // namespace lcdrun
