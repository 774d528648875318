#pragma once
// AutoCorrect as the document window runs it: a document with undo, the
// rules' data and a Caps Lock the test sets; a paragraph typed into as the
// window types, one character and then AutoCorrect after it.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Navigation.h"
#include "document/WordList.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "proofing/AutoCorrect.h"
#include "proofing/AutoCorrectEngine.h"
#include "tests/editing/OpsFixture.h"
#include "tests/proofing/ProofingFixtures.h"

namespace {

bool g_capsLock = false;
int g_capsSwitchedOff = 0;

class AutoCorrectTypingTest : public zrv::test::SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        RegisterEditingOperations();
        savedNavigation = WordListServices.IsAbbreviation;
        savedEditing = EditingServices;
        savedSave = OptionsHooks().SaveAutocorrect;
        InstallAutocorrectData();
        FreeAutocorrectManager();
        savedCapsOn = AutocorrectServices.CapsLockOn;
        savedCapsOff = AutocorrectServices.SwitchCapsLockOff;
        g_capsLock = false;
        g_capsSwitchedOff = 0;
        AutocorrectServices.CapsLockOn = [] { return g_capsLock; };
        AutocorrectServices.SwitchCapsLockOff = [] {
            g_capsLock = false;
            ++g_capsSwitchedOff;
        };
        savedFlags = GetOptionsHolder()->AutocorrectFlags;
        GetOptionsHolder()->AutocorrectFlags = DefaultAutocorrectFlags;
        StartNativeFormats();
        RegisterPasteOperations();
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        EnsureDefaultSection(*doc);
    }
    void TearDown() override
    {
        delete doc;
        FreeRtfFontManager();
        FreeAutocorrectManager();
        AutocorrectServices.CapsLockOn = savedCapsOn;
        AutocorrectServices.SwitchCapsLockOff = savedCapsOff;
        GetOptionsHolder()->AutocorrectFlags = savedFlags;
        WordListServices.IsAbbreviation = savedNavigation;
        EditingServices = savedEditing;
        OptionsHooks().SaveAutocorrect = savedSave;
        SpellFolderTest::TearDown();
    }
    // The first paragraph in the language, holding text; the caret at its end.
    void Start(int32_t language, std::u16string_view text = u"")
    {
        TPar* p = doc->Par(0);
        p->AppendCode(cpLanguage, language);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        PlaceCaret(*doc, 0, doc->GetParLength(0) - 1);
        SetCharFormatUndefined(doc->CurCharFormat);
        doc->CurCharFormat[cpLanguage] = language;
    }
    // Types as the window does: the character, then AutoCorrect after it.
    int Type(std::u16string_view s)
    {
        int corrections = 0;
        for (char16_t c : s) {
            TypeKeys(*doc, std::u16string_view(&c, 1));
            doc->CurCharFormat[cpLanguage] = language;
            if (AutoCorrectAfterTyping(*doc, c, CaretOf(*doc)))
                ++corrections;
        }
        return corrections;
    }
    // The paragraph's text, a non-breaking space (code 11) as U+00A0.
    std::u16string Text()
    {
        std::u16string t = zrv::test::ParText(*doc->Par(0));
        std::replace(t.begin(), t.end(), char16_t(11), u'\u00A0');
        return t;
    }
    // A property of the character at offset.
    int32_t AttrAt(int32_t offset, int prop)
    {
        TCharFormat f;
        GetCharFormatAt(*doc, 0, offset + 1, f);
        return f[prop];
    }

    TDoc* doc = nullptr;
    int32_t language = 1033;
    bool (*savedCapsOn)() = nullptr;
    void (*savedCapsOff)() = nullptr;
    int32_t savedFlags = 0;
    decltype(TWordListServices::IsAbbreviation) savedNavigation = nullptr;
    TEditingServices savedEditing;
    decltype(TOptionsHooks::SaveAutocorrect) savedSave = nullptr;
};

} // namespace
