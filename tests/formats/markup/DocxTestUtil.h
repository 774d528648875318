#pragma once
// DOCX packages built from a few XML parts, opened through the opening frame,
// and the paragraph texts of the document read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"


namespace zrv::test {

// The document module and the readers, started once for the program.
inline void StartDocxReading()
{
    static const bool started = [] {
        InitCharClasses(1033);
        if (!MarkerIndexList) DocumentModuleStart(1033);
        StartNativeFormats();
        UseRtfFontManager();
        return true;
    }();
    (void)started;
}

inline std::vector<std::string>& DocxMessages()
{
    static std::vector<std::string> seen;
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        DocxMessages().push_back(text);
        return int(mrOk);
    };
    return seen;
}

inline std::string DocxWorkFolder()
{
    static const std::string folder = [] {
        std::string f = "/tmp/zrv-docx-test-" + std::to_string(::getpid());
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

using TDocxParts = std::map<std::string, std::string>;

inline const char* DocxNs()
{
    return "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
}

inline std::string DocxContentTypes(const std::string& mainKind = "document.main", const std::string& extra = {})
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    if (!mainKind.empty())
        s += "<Override PartName=\"/word/document.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
             mainKind + "+xml\"/>";
    return s + extra + "</Types>";
}

inline std::string DocxOverride(const std::string& part, const std::string& kind)
{
    return "<Override PartName=\"" + part +
           "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." + kind + "+xml\"/>";
}

inline std::string DocxRels(const std::string& rels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           rels + "</Relationships>";
}

inline std::string DocxRel(const std::string& id, const std::string& type, const std::string& target,
                           const std::string& mode = {})
{
    return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           type + "\" Target=\"" + target + "\"" + (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
}

inline std::string DocxDocument(const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + DocxNs() +
           "><w:body>" + body + "</w:body></w:document>";
}

// A package with the parts given; a main part of the body when "word/document.xml" is not among them.
inline std::string WriteDocx(const std::string& name, TDocxParts parts)
{
    if (!parts.count("[Content_Types].xml")) parts["[Content_Types].xml"] = DocxContentTypes();
    const std::string path = DocxWorkFolder() + "/" + name;
    TZipFile zip;
    EXPECT_TRUE(zip.Open(zrv::platform::Utf8ToUtf16(path)));
    for (const auto& [entry, data] : parts) zip.AddData(data.data(), data.size(), zrv::platform::Utf8ToUtf16(entry));
    EXPECT_TRUE(zip.Finish());
    return path;
}

// Opens a file as the program does; nullptr when it does not open. A
// preview's byte limit reads only the start of the main text; cut then
// tells whether any of it was left out.
inline TDoc* OpenDocxFile(const std::string& path, uint32_t previewBytes = 0, bool* cut = nullptr)
{
    StartDocxReading();
    DocxMessages().clear();
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    options.FileName = zrv::platform::Utf8ToUtf16(path);
    options.Format = dfmtDetect;
    options.PreviewBytes = previewBytes;
    // Test programs run side by side and open the same fixtures: one that is
    // held open elsewhere is read through a working copy, as the program offers.
    const uint16_t savedState = ProgramState().StateFlags;
    ProgramState().StateFlags |= psCopyInUse;
    const bool opened = doc->Open(options);
    ProgramState().StateFlags = savedState;
    if (cut)
        *cut = options.PreviewCut;
    if (!opened) {
        doc->CloseFileHandle();
        delete doc;
        return nullptr;
    }
    doc->CloseFileHandle();
    return doc;
}

// Writes the document as a DOCX package at the path; false when the writer fails.
inline bool SaveDocxFile(TDoc* doc, const std::string& path)
{
    doc->FileName = zrv::platform::Utf8ToUtf16(path);
    TDocSavingOptions o;
    o.Format = dfmtDocx;
    GetMainTextRange(doc, o.Range);
    const bool ok = doc->SaveToFile(o) == 0;
    doc->CloseFileHandle();
    return ok;
}

inline void FreeDocxDoc(TDoc* doc)
{
    if (!doc) return;
    delete doc;
}

// A paragraph's text: special characters as docdump prints them, codes as "<code:arg>" when asked.
inline std::string DocxParText(const TPar* par, bool codes = false)
{
    std::u16string text;
    for (const TContentItem& it : par->Items()) {
        if (!it.IsCode()) {
            text.push_back(it.Unit());
            continue;
        }
        const uint8_t code = it.Code();
        if (code == icSpecial) {
            switch (it.Arg()) {
            case scTab: text.push_back(u'\t'); break;
            case scLineBreak: text.push_back(u'\n'); break;
            case scPageBreak: text += codes ? u"<page>" : u" "; break;
            case scColumnBreak: text += codes ? u"<column>" : u" "; break;
            case scNoteRef: if (codes) text += u"<ref>"; break;
            case scParMark: if (codes) text += u"<par>"; break;
            default: break;
            }
        } else if (codes && code == icCellEnd) {
            text += u"<cell>";
        } else if (codes && code == icRowEnd) {
            text += u"<row>";
        } else if (codes && code == icSectionEnd) {
            text += u"<sect>";
        } else if (codes && code == icObject) {
            text += u"<obj>";
        } else if (codes && code == icMarkStart) {
            text += u"[";
        } else if (codes && code == icMarkEnd) {
            text += u"]";
        }
    }
    return zrv::platform::Utf16ToUtf8(text);
}

// The main story's paragraph texts.
inline std::vector<std::string> DocxMainTexts(TDoc* doc, bool codes = false)
{
    std::vector<std::string> out;
    const int32_t n = doc->StorySize[stMain] > 0 ? doc->StorySize[stMain] : doc->ParCount();
    for (int32_t i = 0; i < n; ++i) out.push_back(DocxParText(doc->Par(i), codes));
    return out;
}

}
