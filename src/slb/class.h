/* Registration of a native class into the one registry:
     SLB::Class<Renderer>("demo::Renderer")
         .constructor()
         .set<&Renderer::log>("log");
   One temporary object per class; the registry keeps what it was told. */
#ifndef QM_SLB_CLASS_H
#define QM_SLB_CLASS_H

#include <new>
#include <type_traits>

#include "slb/manager.h"
#include "slb/method.h"
#include "slb/value.h"

namespace SLB {

namespace Instance {

/* Objects a script constructs or copies belong to their instance value;
   pointers handed over by native code are wrapped without ownership. */
struct Default {
  template <class T> static void *allocate() {
    return ::operator new(sizeof(T), std::nothrow);
  }
  template <class T> static void construct(void *memory) { new (memory) T(); }
  template <class T> static void release(void *memory) { ::operator delete(memory); }
  template <class T> static void destroy(void *object) {
    static_cast<T *>(object)->~T();
    ::operator delete(object);
  }
  template <class T> static void *copy(const void *source) {
    void *memory = allocate<T>();
    if (!memory)
      throw std::bad_alloc();
    try {
      new (memory) T(*static_cast<const T *>(source));
    } catch (...) {
      ::operator delete(memory);
      throw;
    }
    return memory;
  }
};

} // namespace Instance

template <class T, class Policy = Instance::Default> class Class {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned class");

public:
  explicit Class(const char *name) : info_(Manager::defaultManager()->getClass(name)) {
    ClassTag<T>::info = info_;
    info_->release = &Policy::template release<T>;
    info_->destroy = &Policy::template destroy<T>;
    if constexpr (std::is_copy_constructible<T>::value)
      info_->copy = &Policy::template copy<T>;
    info_->canPush = true;
  }

  Class &constructor() {
    static_assert(std::is_default_constructible<T>::value, "needs a default constructor");
    info_->allocate = &Policy::template allocate<T>;
    info_->construct = &Policy::template construct<T>;
    return *this;
  }

  /* The fastest form: set<&T::method>("name"). */
  template <auto F> Class &set(const char *name) {
    static_assert(std::is_same<typename MemberTraits<decltype(F)>::Class, T>::value,
                  "a method of another class");
    info_->methods.push_back(MethodEntry{name, &method<F>, nullptr});
    return *this;
  }

  /* set("name", &T::method): the pointer is kept for the life of the process
     and read from an upvalue on every call, which makes it slower than
     set<&T::method>; use that one on hot paths. */
  template <class F> Class &set(const char *name, F f) {
    static_assert(std::is_same<typename MemberTraits<F>::Class, T>::value,
                  "a method of another class");
    info_->methods.push_back(MethodEntry{name, &methodByPointer<F>, new F(f)});
    return *this;
  }

private:
  ClassInfo *info_;
};

} // namespace SLB

#endif
