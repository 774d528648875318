#include "tests/commands/CommandsTestEnv.h"

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/FormatClipboard.h"
#include "document/Fields.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"

namespace {

class CommandsEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        RegisterEditingOperations();
        RegisterFormatOperations();
    }
    void TearDown() override
    {
        FreeCommandManager();
        FreeEnsuredFontManager();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new CommandsEnv);

} // namespace

namespace zrv::test {

TDoc*& CommandFixture::Active()
{
    static TDoc* doc = nullptr;
    return doc;
}

std::vector<TDoc*>& CommandFixture::Docs()
{
    static std::vector<TDoc*> docs;
    return docs;
}

int& CommandFixture::Activity()
{
    static int n = 0;
    return n;
}

std::vector<int32_t>& CommandFixture::Ran()
{
    static std::vector<int32_t> ran;
    return ran;
}

void CommandFixture::SetUp()
{
    CreateCommandManager();
    savedHooks = CommandHooks();
    for (int b = 0; b < CommandBandCount; ++b)
        savedExecutors[b] = GetBandExecutor(TCommandBand(b));
    Active() = nullptr;
    Docs().clear();
    Activity() = 0;
    Ran().clear();
    GetCommandManager()->MouseToolMode = 0;
    // A format copied by an earlier test would make paste-format commands available.
    ParFormatClipboard.Active = 0;
    TCommandHooks& h = CommandHooks();
    h.ActiveDoc = [] { return Active(); };
    h.OpenDocuments = [] { return Docs(); };
    h.NoteUserActivity = [] { ++Activity(); };
}

void CommandFixture::TearDown()
{
    CommandHooks() = savedHooks;
    for (int b = 0; b < CommandBandCount; ++b)
        RegisterBandExecutor(TCommandBand(b), savedExecutors[b]);
    for (TDoc* d : Docs())
        delete d;
    Docs().clear();
    Active() = nullptr;
    GetCommandManager()->MouseToolMode = 0;
}

TDoc* CommandFixture::AddDoc()
{
    TDoc* doc = NewDocWithoutForm();
    doc->RecordsUndo = 1;
    Docs().push_back(doc);
    Active() = doc;
    return doc;
}

}
