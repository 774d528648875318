#pragma once
// 32-bit references to live objects. Paragraph codes and format records hold
// 32-bit values, so an object they refer to (a section, a table row, a shape,
// a marker, a list) is named by a handle into one table of live objects,
// never by its address. A handle is positive and never 0; a handle whose
// object was freed no longer resolves, even when its slot is reused.
#include <cstdint>

#include "platform/Object.h"

enum THandleKind : uint8_t {
    hkNone = 0,
    hkSection,
    hkTableRow,
    hkShape,
    hkField,
    hkAutoList,
    hkOther,
};

// Registers obj and returns its handle. The object must call FreeObjectHandle
// before it dies.
int32_t NewObjectHandle(TObject* obj, THandleKind kind);
// Forgets the handle; later lookups of it give nullptr. 0 and stale handles are ignored.
void FreeObjectHandle(int32_t handle);
// The object of a live handle of that kind, else nullptr.
TObject* HandleObject(int32_t handle, THandleKind kind);
THandleKind HandleKind(int32_t handle);
// Number of live handles (for leak checks in tests).
int LiveHandleCount();

template <class T>
T* HandleTo(int32_t handle, THandleKind kind)
{
    return dynamic_cast<T*>(HandleObject(handle, kind));
}
