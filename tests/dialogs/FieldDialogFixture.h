#pragma once
// The field, contents, index and hyperlink dialogs' tests: a document read
// from RTF that records undo, the dialog fixture's answered boxes, and the
// headless post-action pass.
#include <string>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Index.h"
#include "editing/InsertOps.h"
#include "editing/Notes.h"
#include "editing/Toc.h"
#include "editing/Paste.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/formats/native/RtfWriteTestUtil.h"

namespace zrv::test {

class FieldDialogFixture : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        RegisterEditingOperations();
        RegisterPasteOperations();
        RegisterInsertOperations();
        RegisterBookmarkOperations();
        RegisterNoteOperations();
        RegisterFieldOperations();
        RegisterTocOperations();
        RegisterIndexOperations();
        savedPass = InstalledPostActionPass();
        InstallPostActionPass(nullptr);
    }
    void TearDown() override
    {
        InstallPostActionPass(savedPass);
        DialogFixture::TearDown();
    }
    void Open(const std::string& rtf)
    {
        ASSERT_TRUE(OpenRtfText(doc, rtf)) << rtf;
        doc->RecordsUndo = 1;
    }
    // One paragraph per text, in the default style.
    static std::string Rtf(std::initializer_list<std::string> pars, const std::string& extra = "")
    {
        std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + extra;
        bool first = true;
        for (const std::string& p : pars) {
            s += first ? "" : "\\par ";
            s += p;
            first = false;
        }
        return s + "}";
    }

    DocumentUnits Units;
    ScopedDoc Scoped;
    TDoc* doc = Scoped.Doc;
    TPostActionPass* savedPass = nullptr;
};

}
