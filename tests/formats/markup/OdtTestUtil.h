#pragma once
// Packages built from a few XML parts, opened through the opening frame, and
// the paragraph texts of the document read back, for the OpenDocument tests.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

namespace zrv::test {

// The document module and the readers, started once for the program and
// stopped by the test environment (OdtTestEnv.cpp).
inline bool OdtReadingStarted = false;
// Whether these tests started the document module (another suite may have).
inline bool OdtStartedModule = false;
inline void StartOdtReading()
{
    if (OdtReadingStarted) return;
    if (!MarkerIndexList) {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        OdtStartedModule = true;
    }
    StartNativeFormats();
    UseRtfFontManager();
    OdtReadingStarted = true;
}

// Records the message boxes the frame shows.
inline std::vector<std::string>& OdtMessages()
{
    static std::vector<std::string> seen;
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        OdtMessages().push_back(text);
        return int(mrOk);
    };
    return seen;
}

inline std::string OdtContent(const std::string& body, const std::string& automatic = {}, const std::string& fonts = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:font-face-decls>" + fonts +
           "</office:font-face-decls><office:automatic-styles>" + automatic +
           "</office:automatic-styles><office:body><office:text>" + body + "</office:text></office:body></office:document-content>";
}

inline std::string OdtStyles(const std::string& styles, const std::string& automatic = {}, const std::string& masters = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles><office:styles>" + styles +
           "</office:styles><office:automatic-styles>" + automatic + "</office:automatic-styles><office:master-styles>" +
           masters + "</office:master-styles></office:document-styles>";
}

// Writes a package with the "mimetype" entry first and the parts after it.
inline std::string WriteOdt(const std::string& name, const std::map<std::string, std::string>& parts)
{
    const std::string path = ScratchDir() + "/" + name;
    TZipFile zip;
    EXPECT_TRUE(zip.Open(zrv::platform::Utf8ToUtf16(path)));
    const std::string mime = "application/vnd.oasis.opendocument.text";
    zip.StoreOnly = 1;
    zip.AddData(mime.data(), mime.size(), u"mimetype");
    zip.StoreOnly = 0;
    for (const auto& [entry, data] : parts) zip.AddData(data.data(), data.size(), zrv::platform::Utf8ToUtf16(entry));
    EXPECT_TRUE(zip.Finish());
    return path;
}

// A document opened from a file through the frame; nullptr when it did not open.
struct OdtDoc {
    TDoc* Doc = nullptr;
    bool Opened = false;

    explicit OdtDoc(const std::string& path, TDocFormat format = dfmtDetect)
    {
        StartOdtReading();
        OdtMessages().clear();
        Doc = NewDocWithoutForm();
        TDocOpeningOptions options;
        options.FileName = zrv::platform::Utf8ToUtf16(path);
        options.Format = format;
        // Test programs run side by side and open the same fixtures: one held
        // open elsewhere is read through a working copy, as the program offers.
        const uint16_t savedState = ProgramState().StateFlags;
        ProgramState().StateFlags |= psCopyInUse;
        Opened = Doc->Open(options);
        ProgramState().StateFlags = savedState;
    }
    ~OdtDoc()
    {
        Doc->CloseFileHandle();
        delete Doc;
    }
    OdtDoc(const OdtDoc&) = delete;
    OdtDoc& operator=(const OdtDoc&) = delete;

    TDoc* operator->() const { return Doc; }
};

// A paragraph's text: tabs as "\t", line breaks as "\n", note marks as "^",
// objects as U+FFFC; other codes left out.
inline std::string OdtParText(const TPar* par)
{
    std::u16string text;
    for (const TContentItem& item : par->Items()) {
        if (!item.IsCode()) {
            text.push_back(item.Unit());
            continue;
        }
        if (item.Code() == icObject) text.push_back(u'\uFFFC');
        if (item.Code() != icSpecial) continue;
        switch (item.Arg()) {
        case scTab: text.push_back(u'\t'); break;
        case scLineBreak: text.push_back(u'\n'); break;
        case scNoteRef: text.push_back(u'^'); break;
        case scNoBreakSpace: text.push_back(u'\u00A0'); break;
        default: break;
        }
    }
    return zrv::platform::Utf16ToUtf8(text);
}

// The texts of one story's paragraphs.
inline std::vector<std::string> OdtStoryTexts(TDoc* doc, int story)
{
    std::vector<std::string> out;
    const int32_t first = doc->StoryFirstParagraph(story);
    for (int32_t i = 0; i < doc->StorySize[story]; ++i) out.push_back(OdtParText(doc->Par(first + i)));
    return out;
}

}
