#pragma once
// A command manager over windowless documents: the fixture stands in for the
// shell's answers (active document, open documents, activity clock) and
// records what reached each band's executor.
#include <gtest/gtest.h>

#include <vector>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "document/Doc.h"

namespace zrv::test {

class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A document that becomes the active one and is freed at the end.
    TDoc* AddDoc();

    static TDoc*& Active();
    static std::vector<TDoc*>& Docs();
    static int& Activity();
    static std::vector<int32_t>& Ran();

    TCommandHooks savedHooks;
    TBandExecutor savedExecutors[CommandBandCount] = {};
};

}
