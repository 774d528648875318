#pragma once
// Files, documents and scripted answers for the tests of the opening and saving frame.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "tests/support/TestSupport.h"
#include "foundation/Memory.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/MsgIntf.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

namespace zrv::test {

inline std::u16string U(const std::string& s) { return zrv::platform::Utf8ToUtf16(s); }

// An open document keeps its file locked, and the test programs running side
// by side read the same fixtures: a fixture is opened from a copy of its own.
inline std::string OpenableCopy(const std::string& path)
{
    if (path.rfind(DataPath(""), 0) != 0)
        return path;
    const std::string copy = ScratchDir() + "/" + std::filesystem::path(path).filename().string();
    std::filesystem::copy_file(path, copy);
    return copy;
}

// Records every message box and answers from a script (the default answer when it runs out).
struct MessageScript {
    struct Shown {
        std::string Text;
        int Kind;
        int Number; // optional-message number, file-access kind + 100, -1 for a plain box
    };
    static inline std::vector<Shown> Seen;
    static inline std::deque<int> Answers;
    static inline int DefaultAnswer = mrCancel;
    static inline std::function<void()> OnFileAccessError;

    MessageScript()
    {
        Seen.clear();
        Answers.clear();
        DefaultAnswer = mrCancel;
        OnFileAccessError = nullptr;
        MsgHooks().MessageBox = [](const std::string& text, int kind, uint16_t) { return Record({text, kind, -1}); };
        MsgHooks().OptionalMessage = [](const std::string& text, int kind, int n) { return Record({text, kind, n}); };
        MsgHooks().FileAccessError = [](const std::u16string& path, int kind) {
            if (OnFileAccessError) OnFileAccessError();
            return Record({zrv::platform::Utf16ToUtf8(path), 1, 100 + kind});
        };
    }
    ~MessageScript()
    {
        MsgHooks().MessageBox = TMsgHooks().MessageBox;
        MsgHooks().OptionalMessage = TMsgHooks().OptionalMessage;
        MsgHooks().FileAccessError = TMsgHooks().FileAccessError;
    }
    static int Record(Shown s)
    {
        Seen.push_back(std::move(s));
        if (Answers.empty()) return DefaultAnswer;
        int a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// A hidden document that is freed with its frame state.
struct ScopedDoc {
    TDoc* Doc = NewDocWithoutForm();
    ~ScopedDoc()
    {
        Doc->CloseFileHandle();
        delete Doc;
    }
    TDoc* operator->() const { return Doc; }
};

// The native formats started with a font manager of their own; the frame's hooks
// are put back afterwards.
class NativeFormatsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedHooks = DocIOHooks;
        StartNativeFormats();
        UseRtfFontManager();
    }
    void TearDown() override
    {
        DocIOHooks = FSavedHooks;
        FreeRtfFontManager();
    }

private:
    TDocIOHooks FSavedHooks;
};

inline std::u16string DocText(TDoc* doc)
{
    std::u16string all;
    for (int32_t p = 0; p < doc->ParCount(); ++p) {
        TPar* par = doc->Par(p);
        const char16_t* t = par->GetText();
        all.append(t, size_t(par->Length));
        par->ReleaseText();
        all.push_back(u'|');
    }
    return all;
}

}
