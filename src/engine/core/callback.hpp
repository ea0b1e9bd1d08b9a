#pragma once
// Callback<R(Args...)>: what std::function does, with room for 48 bytes of capture in place, so a
// lambda holding a few references, handles and numbers is stored without touching the heap
// (libstdc++'s std::function keeps only 16). Larger callables, and ones whose move may throw, go
// to the heap as before: refusing them at compile time would break callers for a cost they only
// pay when they capture that much. Copyable like std::function (the callable must be too).
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace eng {

template <class Sig>
class Callback;

namespace detail {
template <class T>
struct IsCallback : std::false_type {};
template <class S>
struct IsCallback<Callback<S>> : std::true_type {};
template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};
}  // namespace detail

template <class R, class... A>
class Callback<R(A...)> {
  public:
    static constexpr std::size_t kInPlace = 48;

    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}

    template <class F, class D = std::decay_t<F>>
        requires(!detail::IsCallback<D>::value && std::is_copy_constructible_v<D> &&
                 std::is_invocable_r_v<R, D&, A...>)
    Callback(F&& f) {  // NOLINT: converts like std::function
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> ||
                      detail::IsStdFunction<D>::value) {
            if (!f) return;  // an empty function stays empty, as std::function would
        }
        if constexpr (fitsInPlace<D>()) {
            ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
            call_ = &callInPlace<D>;
            manage_ = &manageInPlace<D>;
        } else {
            *reinterpret_cast<D**>(buf_) = new D(std::forward<F>(f));
            call_ = &callOnHeap<D>;
            manage_ = &manageOnHeap<D>;
        }
    }

    Callback(const Callback& o) {
        if (!o.manage_) return;
        o.manage_(Op::Copy, buf_, const_cast<unsigned char*>(o.buf_));
        call_ = o.call_;  // only once the copy exists: a throwing copy leaves this empty
        manage_ = o.manage_;
    }
    Callback(Callback&& o) noexcept : call_(o.call_), manage_(o.manage_) {
        if (manage_) manage_(Op::Move, buf_, o.buf_);
        o.call_ = nullptr;
        o.manage_ = nullptr;
    }
    Callback& operator=(const Callback& o) {
        if (this != &o) {
            Callback copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Callback& operator=(Callback&& o) noexcept {
        if (this != &o) {
            reset();
            call_ = o.call_;
            manage_ = o.manage_;
            if (manage_) manage_(Op::Move, buf_, o.buf_);
            o.call_ = nullptr;
            o.manage_ = nullptr;
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    template <class F>
        requires std::is_constructible_v<Callback, F&&> &&
                 (!detail::IsCallback<std::decay_t<F>>::value)
    Callback& operator=(F&& f) {
        return *this = Callback(std::forward<F>(f));
    }
    ~Callback() { reset(); }

    explicit operator bool() const noexcept { return call_ != nullptr; }
    bool operator==(std::nullptr_t) const noexcept { return call_ == nullptr; }

    // Calling an empty callback throws std::bad_function_call, as std::function does.
    R operator()(A... args) const {
        if (!call_) throw std::bad_function_call();
        return call_(const_cast<unsigned char*>(buf_), std::forward<A>(args)...);
    }

    // True when the callable sits in the object itself (no allocation was made for it).
    bool storedInPlace() const noexcept {
        return manage_ && manage_(Op::IsInPlace, nullptr, nullptr);
    }

    // Whether a callable of type F is kept in place.
    template <class F>
    static constexpr bool fitsInPlace() {
        using D = std::decay_t<F>;
        return sizeof(D) <= kInPlace && alignof(D) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<D>;
    }

  private:
    enum class Op { Move, Copy, Destroy, IsInPlace };

    void reset() noexcept {
        if (manage_) manage_(Op::Destroy, buf_, nullptr);
        call_ = nullptr;
        manage_ = nullptr;
    }

    template <class D>
    static R callInPlace(void* p, A&&... args) {
        return std::invoke(*static_cast<D*>(p), std::forward<A>(args)...);
    }
    template <class D>
    static R callOnHeap(void* p, A&&... args) {
        return std::invoke(**static_cast<D**>(p), std::forward<A>(args)...);
    }
    template <class D>
    static bool manageInPlace(Op op, void* self, void* other) {
        switch (op) {
            case Op::Move:
                ::new (self) D(std::move(*static_cast<D*>(other)));
                static_cast<D*>(other)->~D();
                break;
            case Op::Copy:
                ::new (self) D(*static_cast<const D*>(other));
                break;
            case Op::Destroy:
                static_cast<D*>(self)->~D();
                break;
            case Op::IsInPlace:
                return true;
        }
        return false;
    }
    template <class D>
    static bool manageOnHeap(Op op, void* self, void* other) {
        switch (op) {
            case Op::Move:
                *static_cast<D**>(self) = *static_cast<D**>(other);
                break;
            case Op::Copy:
                *static_cast<D**>(self) = new D(**static_cast<D* const*>(other));
                break;
            case Op::Destroy:
                delete *static_cast<D**>(self);
                break;
            case Op::IsInPlace:
                return false;
        }
        return false;
    }

    alignas(std::max_align_t) unsigned char buf_[kInPlace];
    R (*call_)(void*, A&&...) = nullptr;
    bool (*manage_)(Op, void*, void*) = nullptr;
};

}  // namespace eng
