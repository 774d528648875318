// docconvert IN OUT: opens IN and saves it as OUT in the format of OUT's extension
// (.rtf, .doc, .docx, .txt, .cod with the password from ZRV_TEST_PASSWORD; .htm and .html as a
// web page, .epub as an e-book with the document's properties as its metadata). Messages go to stderr;
// the exit status is 1 when opening or saving fails, 2 on bad arguments.
// docconvert --clipboard-html IN OUT reads IN as HTML handed over by the clipboard
// (a clipboard header is put in front when it has none; the base address is IN's folder).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/EbookPrepare.h"
#include "formats/markup/Ebook.h"
#include "formats/markup/SaveAsWeb.h"
#include "formats/native/DocIO.h"
#include "formats/native/Encrypt.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/MsgIntf.h"
#include "platform/Unicode.h"

namespace {

std::u16string Password()
{
    const char* p = std::getenv("ZRV_TEST_PASSWORD");
    return p ? zrv::platform::Utf8ToUtf16(p) : std::u16string();
}

// The file's bytes as clipboard HTML: with the header the clipboard puts in front.
std::string ClipboardHtml(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::string html((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (html.find("StartHTML:") != std::string::npos) return html;
    const char* format = "Version:0.9\r\nStartHTML:%.10d\r\nEndHTML:%.10d\r\nStartFragment:%.10d\r\nEndFragment:%.10d\r\n";
    char header[160];
    const int size = std::snprintf(header, sizeof header, format, 0, 0, 0, 0);
    const int end = size + int(html.size());
    std::snprintf(header, sizeof header, format, size, end, size, end);
    return header + html;
}

}

int main(int argc, char** argv)
{
    const bool clipboardHtml = argc == 4 && std::string(argv[1]) == "--clipboard-html";
    if (clipboardHtml) {
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: docconvert [--clipboard-html] IN OUT\n");
        return 2;
    }
    // Fonts come from the font files; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    // Fonts are registered before the default style, so that the default font has its name.
    UseRtfFontManager();
    SetPresetFonts(FindRegFontHandle(u"Times New Roman", 0), FindRegFontHandle(u"Arial", 0));
    StartNativeFormats();
    // Books are prepared as the program prepares them.
    InstallEbookPreparation();
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return int(mrNo);
    };
    MsgHooks().FileAccessError = [](const std::u16string& path, int kind) {
        std::fprintf(stderr, "File access error %d: %s\n", kind, zrv::platform::Utf16ToUtf8(path).c_str());
        return int(mrCancel);
    };
    // One try with the password of the environment.
    DocIOHooks.AskOpenPassword = [](const std::u16string&, std::u16string& password) {
        static bool asked = false;
        if (asked) return false;
        asked = true;
        password = Password();
        return !password.empty();
    };

    const std::u16string in = zrv::platform::Utf8ToUtf16(argv[1]);
    const std::u16string out = zrv::platform::Utf8ToUtf16(argv[2]);
    const std::string outName = argv[2];
    const bool web = outName.size() > 4 && (outName.ends_with(".htm") || outName.ends_with(".html"));
    const bool ebook = outName.size() > 5 && outName.ends_with(".epub");
    TDocFormat format = web || ebook ? TDocFormat(dfmtText) : FormatOfExtension(out);
    if (format == TDocFormat(0x80000000) || !IsWritableFormat(format)) {
        std::fprintf(stderr, "Cannot write the format of \"%s\".\n", argv[2]);
        return 2;
    }
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions open;
    open.FileName = in;
    std::string clipboard;
    if (clipboardHtml) {
        clipboard = ClipboardHtml(argv[1]);
        InitOpeningOptions(open, clipboard.data(), int32_t(clipboard.size()));
        open.Format = dfmtHtml;
        std::error_code ec;
        std::string folder = std::filesystem::absolute(argv[1], ec).parent_path().string();
        open.BaseAddress = zrv::platform::Utf8ToUtf16(folder + "/");
    }
    int rc = 0;
    if (!doc->Open(open)) {
        std::fprintf(stderr, "Cannot open \"%s\".\n", argv[1]);
        rc = 1;
    } else if (ebook) {
        const TDocProps& props = DocPropsOf(*doc);
        TEbookMetadata meta;
        meta.Field[TEbookMetadata::emTitle] = props.Title;
        meta.Field[TEbookMetadata::emAuthor] = doc->Author.empty() ? props.Author : doc->Author;
        meta.Field[TEbookMetadata::emSubject] = props.Subject;
        meta.Field[TEbookMetadata::emDescription] = props.Comments;
        meta.Field[TEbookMetadata::emPublisher] = props.Company;
        const TEbookResult r = ExportEbook(*doc, out, meta);
        if (!r.Ok) {
            std::fprintf(stderr, "Error saving document \"%s\": %s\n", argv[2], r.Error.c_str());
            rc = 1;
        }
    } else if (web) {
        // A page with its pictures folder beside it.
        if (SaveWebPage(*doc, out) != 0) {
            std::fprintf(stderr, "Error saving document \"%s\".\n", argv[2]);
            rc = 1;
        }
    } else {
        doc->CloseFileHandle();
        doc->FileName = out;
        if (clipboardHtml) doc->FileFormat = format;
        if (format == dfmtCod) SetDocPassword(doc, Password());
        TDocSavingOptions save;
        save.Format = format;
        GetMainTextRange(doc, save.Range);
        if (doc->SaveToFile(save) != 0) {
            std::fprintf(stderr, "Error saving document \"%s\".\n", argv[2]);
            rc = 1;
        }
    }
    doc->CloseFileHandle();
    delete doc;
    FreeEncryptionManager();
    StopNativeFormats();
    DocumentModuleEnd();
    DoneCharClasses();
    return rc;
}
