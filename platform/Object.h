#pragma once
// The root of the program's class tree: objects kept in lists are destroyed
// through this virtual destructor.

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
};
