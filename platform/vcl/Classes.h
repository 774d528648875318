#pragma once
// Components and their owners, and the event types the controls raise.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/WinTypes.h"

using TShiftState = uint32_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// A component frees, when it is freed, every component it owns (last
// created first). A component freed by other means leaves its owner's list.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int i) const { return FComponents[size_t(i)]; }
    // The owned component of that name (ASCII case ignored), or null.
    TComponent* FindComponent(const std::u16string& name) const;
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    bool Destroying() const { return FDestroying; }

    std::u16string Name;
    intptr_t Tag = 0;

protected:
    // Called while the destructor of the most derived class still runs, so
    // derived classes tear down before their owned components go.
    void DestroyComponents();
    bool FDestroying = false;

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
};

// Shift state from the keyboard state now, as key events report it.
TShiftState KeyboardShiftState();
