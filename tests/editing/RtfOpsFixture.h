#pragma once
// A document read from RTF text that records undo, for the tests of
// operations on sections, notes, properties and styles: each operation is
// one step whose undo gives back the model exactly (compared as model text).
#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "tests/formats/native/ModelText.h"
#include "tests/formats/native/RtfWriteTestUtil.h"
#include "tests/support/DocFixture.h"

class RtfOpsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEditingOperations();
        RegisterPasteOperations();
        savedPass = InstalledPostActionPass();
        InstallPostActionPass(nullptr);
    }
    void TearDown() override { InstallPostActionPass(savedPass); }

    void Open(const std::string& rtf)
    {
        ASSERT_TRUE(zrv::test::OpenRtfText(doc, rtf)) << rtf;
        doc->RecordsUndo = 1;
    }
    // Section ranges are derived: they are brought up to date first.
    std::string Model()
    {
        UpdateSectionRanges(*doc);
        return zrv::test::ModelText(doc);
    }
    // The step just run is one step; undo gives before, redo gives after, twice over.
    void ExpectOneStepRestoring(const std::string& before, int stepsBefore)
    {
        ASSERT_EQ(HistoryCount(doc), stepsBefore + 1);
        const std::string after = Model();
        EXPECT_NE(after, before) << "the step changed nothing";
        for (int round = 0; round < 2; ++round) {
            UndoStep(doc, true);
            EXPECT_EQ(Model(), before) << "undo, round " << round;
            RedoStep(doc);
            EXPECT_EQ(Model(), after) << "redo, round " << round;
        }
    }

    zrv::test::DocumentUnits Units;
    zrv::test::MessageScript Script;
    zrv::test::ScopedDoc Scoped;
    TDoc* doc = Scoped.Doc;
    TPostActionPass* savedPass = nullptr;
};
