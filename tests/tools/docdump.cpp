// docdump [--misspelt | --body] FILE: opens a document as the program would and prints each
// paragraph's text on its own line (every story in document order; a line
// break inside a paragraph starts a new line, as text exports do), then one
// line of counts. Exit status 0 when the file opened; otherwise 1 with
// the program's message. With --misspelt it prints instead every word the
// spell checkers report, one per line, with the user's spell-check folder. With
// --body it leaves out headers and footers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/MsgIntf.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "platform/Unicode.h"
#include "proofing/Hooks.h"
#include "proofing/Spellcheck.h"

namespace {

std::string g_messages;

std::string ParagraphText(TPar* par)
{
    std::u16string text;
    const uint8_t* p = par->Content.Data();
    const int32_t n = par->Content.Length();
    for (int32_t i = 0; i + 1 < n;) {
        if (TPar::IsCodeAt(p + i)) {
            uint8_t code = TPar::CodeOf(p + i);
            int32_t arg = TPar::ArgOf(p + i);
            if (code == icSpecial) {
                switch (arg) {
                case scTab: text.push_back(u'\t'); break;
                case scLineBreak: text.push_back(u'\n'); break;
                case scPageBreak:
                case scColumnBreak: text.push_back(u' '); break;
                case scNoBreakSpace: text.push_back(u'\u00A0'); break;
                case scNoBreakHyphen: text.push_back(u'-'); break;
                default: break;
                }
            } else if (code == icObject) {
                text.push_back(u'\uFFFC');
            }
            i += InlineCodeSize;
        } else {
            text.push_back(char16_t(p[i] | p[i + 1] << 8));
            i += 2;
        }
    }
    return zrv::platform::Utf16ToUtf8(text);
}

}

int main(int argc, char** argv)
{
    const bool misspelt = argc == 3 && std::string(argv[1]) == "--misspelt";
    const bool body = argc == 3 && std::string(argv[1]) == "--body";
    if (argc != 2 && !misspelt && !body) {
        std::fprintf(stderr, "usage: docdump [--misspelt | --body] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    // Fonts come from the font files; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    StartNativeFormats();
    UseRtfFontManager();
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        g_messages += text + "\n";
        return int(mrOk);
    };
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    options.FileName = zrv::platform::Utf8ToUtf16(file);
    options.Format = dfmtDetect;
    DocFileState(doc).SuppressOpenError = false;
    const bool opened = doc->Open(options);
    int status = 0;
    if (!opened) {
        std::fputs(g_messages.empty() ? "Error opening document.\n" : g_messages.c_str(), stderr);
        status = 1;
    } else if (misspelt) {
        InstallProofing();
        for (const std::u16string& w : MisspelledWords(*doc)) {
            const std::string line = zrv::platform::Utf16ToUtf8(w) + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        FreeSpellcheckObjects();
    } else {
        int tables = 0, pictures = 0;
        bool inTable = false;
        // --body: the main text and the notes, without headers and footers.
        int32_t last = doc->ParCount() - 1;
        if (body) {
            last = doc->StoryLastParagraph(stMain);
            for (int story : {int(stFootnotes), int(stEndnotes)})
                if (doc->StorySize[story] > 0) last = std::max(last, doc->StoryLastParagraph(story));
        }
        for (int32_t i = 0; i <= last; ++i) {
            TPar* par = doc->Par(i);
            std::string line = ParagraphText(par);
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            bool t = GetParAttr(par->Format, ppInTable) > 0;
            if (t && !inTable) ++tables;
            inTable = t;
            const uint8_t* p = par->Content.Data();
            for (int32_t k = 0; k + InlineCodeSize <= par->Content.Length();)
                if (TPar::IsCodeAt(p + k)) {
                    if (TPar::CodeOf(p + k) == icObject) ++pictures;
                    k += InlineCodeSize;
                } else {
                    k += 2;
                }
        }
        int fields = 0, bookmarks = 0, notes = 0;
        for (int i = 0; i < doc->Markers->Count(); ++i) {
            TField* f = doc->Markers.At(i);
            if (f->Kind == mkField) ++fields;
            else if (f->Kind == mkBookmark) ++bookmarks;
            else if (f->Kind == mkNoteBody) ++notes;
            else if (f->Kind == mkShapeAnchor) ++pictures;
        }
        std::printf("paragraphs=%d sections=%d tables=%d fields=%d bookmarks=%d notes=%d pictures=%d\n",
                    doc->ParCount(), doc->Sections->Count(), tables, fields, bookmarks, notes, pictures);
    }
    doc->CloseFileHandle();
    delete doc;
    StopNativeFormats();
    DocumentModuleEnd();
    DoneCharClasses();
    std::fflush(stdout);
    return status;
}
