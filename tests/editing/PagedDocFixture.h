#pragma once
#include <optional>

// A laid-out document for editing tests: the pagination installs itself
// where the editing tests run headless, and every global slot it fills is
// put back afterwards.
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "document/Operations.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Index.h"
#include "editing/Toc.h"
#include "editing/PageFields.h"
#include "layout/Caret.h"
#include "layout/Flow.h"
#include "layout/LineDeps.h"
#include "layout/PostActions.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
#include "tests/layout/PaginateSupport.h"
#include "tests/support/PaginationScope.h"

class PagedDocFixture : public layouttest::PaginateFixture {
protected:
    // The pagination installs itself where the editing tests run headless.
    void SetUp() override
    {
        pagination.emplace();
        savedHook = LineServices.UpdatePageFields;
        PaginateFixture::SetUp();
        InstallPageFieldHooks();
    }
    void TearDown() override
    {
        PaginateFixture::TearDown();
        LineServices.UpdatePageFields = savedHook;
        pagination.reset();
    }
    std::optional<zrv::test::TPaginationServicesScope> pagination;
    decltype(LineServices.UpdatePageFields) savedHook = nullptr;
};

// A laid-out document that records undo, with the editing operations and
// the layout's post-action pass in force, as in a window; the slots they
// fill are put back afterwards.
class PagedEditingFixture : public PagedDocFixture {
protected:
    void SetUp() override
    {
        PagedDocFixture::SetUp();
        savedUndo = UndoServices;
        savedCaret = CaretServices;
        savedWindow = ViewWindowHooks;
        savedPass = InstalledPostActionPass();
        RegisterEditingOperations();
        InstallLayoutPostActionPass();
        doc->RecordsUndo = 1;
        ViewOf(*doc).ClientSize = TIntPoint{900, 600};
    }
    void TearDown() override
    {
        InstallPostActionPass(savedPass);
        UndoServices = savedUndo;
        CaretServices = savedCaret;
        ViewWindowHooks = savedWindow;
        PagedDocFixture::TearDown();
    }
    TUndoServices savedUndo;
    TCaretServices savedCaret;
    TViewWindowHooks savedWindow;
    TPostActionPass* savedPass = nullptr;
};

// A laid-out document with the program's default styles and the field,
// contents and index operations registered, recording undo.
class FieldDocFixture : public PagedDocFixture {
protected:
    void SetUp() override
    {
        PagedDocFixture::SetUp();
        RegisterEditingOperations();
        RegisterBookmarkOperations();
        RegisterFieldOperations();
        RegisterTocOperations();
        RegisterIndexOperations();
        doc->RecordsUndo = 1;
        EnsureDefaultSection(*doc);
        if (!StyleManager) {
            CreateStyleManager();
            ownsManager = true;
        }
        if (!doc->StyleList)
            doc->StyleList = new TStyleList(doc);
        static_cast<TStyleList*>(doc->StyleList)->Assign(*StyleManager->DefaultStyles);
    }
    void TearDown() override
    {
        PagedDocFixture::TearDown();
        if (ownsManager)
            FreeStyleManager();
    }
    int32_t Style(const char16_t* name) { return static_cast<TStyleList*>(doc->StyleList)->FindByName(name); }
    // A one-line paragraph of the main story.
    TPar* TextPar(std::u16string_view text, int32_t style = 0)
    {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppStyle, style);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return AddToMainStory(p);
    }
    std::u16string TextOf(int32_t par)
    {
        TPar* p = doc->Par(par);
        const char16_t* t = p->GetText();
        std::u16string s(t, size_t(p->Length - 1));
        p->ReleaseText();
        return s;
    }
    bool ownsManager = false;
};
