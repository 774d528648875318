#pragma once
// Checks that a dialog shows each of its controls whole, as a user sees it
// with the desktop's fonts: every shown control inside its parent's client
// area, no two shown siblings over each other, and each button and check
// box as wide as its caption needs.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "platform/Unicode.h"
#include "platform/vcl/Layout.h"
#include "platform/vcl/StdCtrls.h"

namespace zrv::test {

// The width the toolkit asks for the control's caption and frame.
inline int NaturalWidth(TControl* c)
{
    TLayoutGrid measure(0, 0);
    measure.Add(c, 0, 0);
    return measure.SizeHint().cx;
}

inline std::string NameOf(const TControl* c)
{
    if (auto* b = dynamic_cast<const TButtonControl*>(c))
        return zrv::platform::Utf16ToUtf8(b->Caption());
    if (auto* l = dynamic_cast<const TLabel*>(c))
        return zrv::platform::Utf16ToUtf8(l->Caption());
    return typeid(*c).name();
}

inline void ExpectShowsWhole(TWinControl* parent)
{
    const RECT client = parent->ClientRect();
    std::vector<TControl*> shown;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (parent->Controls(i)->Visible())
            shown.push_back(parent->Controls(i));
    for (size_t i = 0; i < shown.size(); ++i) {
        TControl* c = shown[i];
        const RECT r = c->BoundsRect();
        EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right &&
                    r.bottom <= client.bottom)
            << NameOf(c) << " stands outside its parent";
        // The toolkit asks 80 pixels of any push button; above that it asks
        // what the caption needs.
        if (dynamic_cast<TButtonControl*>(c) && (!dynamic_cast<TButton*>(c) || NaturalWidth(c) > 80)) {
            EXPECT_GE(c->Width(), NaturalWidth(c)) << NameOf(c) << " cuts its caption";
        }
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const RECT o = shown[j]->BoundsRect();
            EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom)
                << NameOf(c) << " and " << NameOf(shown[j]) << " overlap";
        }
        if (auto* w = dynamic_cast<TWinControl*>(c))
            ExpectShowsWhole(w);
    }
}

}
