// "Save as Web": a copy of a document as an HTML page with its pictures
// beside it, and the same page made for the clipboard.
#include "formats/markup/SaveAsWeb.h"

#include <filesystem>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "formats/markup/HTML.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The inputs of one page, put back when the page is done.
struct TInputsScope {
    TWebPageInputs Saved = WebPageInputs;
    ~TInputsScope() { WebPageInputs = Saved; }
};

void NamePicture(TShape* shape, int32_t& counter, const std::u16string& pageFolder)
{
    if (!shape || !shape->Picture || shape->IsHorizontalRule()) return;
    TWebPageInputs& in = WebPageInputs;
    if (in.PictureNumbers.count(shape->Handle)) return;
    in.PictureNumbers[shape->Handle] = int32_t(in.PictureNames.size());
    in.PictureNames.push_back(MakeWebPictureName(counter, WebPictureExtension(*shape), pageFolder));
}

void NameContentPictures(const TPar& par, int32_t& counter, const std::u16string& pageFolder)
{
    for (const TContentItem& it : par.Items()) {
        if (!it.IsCode()) continue;
        if (it.Code() == icObject) {
            NamePicture(ShapeOfHandle(it.Arg()), counter, pageFolder);
        } else if (it.Code() == icMarkStart) {
            TField* m = FieldOfHandle(it.Arg());
            if (m && m->Kind == mkShapeAnchor) NamePicture(ShapeOfHandle(m->Shape), counter, pageFolder);
        }
    }
}

} // namespace

void NameWebPictures(TDoc& doc, const TDocRange* range, const std::u16string& pageFolder)
{
    TWebPageInputs& in = WebPageInputs;
    int32_t counter = 1;
    std::error_code ec;
    if (!in.BackgroundPicture.empty() && fs::is_regular_file(fs::path(Utf16ToUtf8(in.BackgroundPicture)), ec)) {
        const std::u16string& file = in.BackgroundPicture;
        const size_t dot = file.find_last_of(u'.');
        const size_t slash = file.find_last_of(u'/');
        const std::u16string ext = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)
                                       ? file.substr(dot)
                                       : std::u16string();
        in.PictureNames.push_back(MakeWebPictureName(counter, ext, pageFolder));
    }
    auto walk = [&](int32_t first, int32_t last) {
        for (int32_t i = std::max(0, first); i <= last && i < doc.ParCount(); ++i) {
            TPar* par = doc.Par(i);
            if (par->HasListNumber()) NameContentPictures(*par->LabelPar, counter, pageFolder);
            NameContentPictures(*par, counter, pageFolder);
        }
    };
    if (range) {
        walk(range->Start.Par, range->End.Par);
        return;
    }
    for (int story : {int(stMain), int(stFootnotes), int(stEndnotes)})
        walk(doc.StoryFirstParagraph(story), doc.StoryLastParagraph(story));
}

uint8_t SaveWebPage(TDoc& doc, const std::u16string& path)
{
    TInputsScope scope;
    TWebPageInputs& in = WebPageInputs;
    in.PictureNames.clear();
    in.PictureNumbers.clear();
    in.ClipboardMode = false;
    in.PageFolder.clear();
    const TOptionsHolder* options = GetOptionsHolder();
    const bool separate = options ? options->SaveAsWeb.SepFldr : true;
    if (options) {
        in.BackgroundColor = int32_t(options->SaveAsWeb.BkClr);
        in.BackgroundPicture = options->SaveAsWeb.BkImg;
    }
    const std::u16string folder = FolderOfPath(path);
    if (separate) {
        std::u16string base = path.substr(folder.size());
        if (const size_t dot = base.find_last_of(u'.'); dot != std::u16string::npos) base.resize(dot);
        in.PicturesFolder = base + u"_files/";
        // The folder of an earlier save is replaced; never through a link.
        const fs::path old(Utf16ToUtf8(folder + in.PicturesFolder));
        std::error_code ec;
        if (fs::is_symlink(old, ec)) fs::remove(old, ec);
        else if (fs::is_directory(old, ec)) fs::remove_all(old, ec);
    } else {
        in.PicturesFolder.clear();
    }
    NameWebPictures(doc, nullptr, folder);
    in.DocumentFolder = FolderOfPath(doc.FileName);
    return doc.SaveCopyToFile(path, scWebPage);
}

bool WriteClipboardHtml(TDoc& doc, const TDocRange& range, const std::u16string& folder, TMemory& out)
{
    TInputsScope scope;
    TWebPageInputs& in = WebPageInputs;
    in.ClipboardMode = true;
    in.PictureNames.clear();
    in.PictureNumbers.clear();
    in.PicturesFolder.clear();
    in.BackgroundColor = INT32_MIN;
    in.BackgroundPicture.clear();
    in.PageFolder = folder;
    in.DocumentFolder = FolderOfPath(doc.FileName);
    NameWebPictures(doc, &range, folder);
    TDocSavingOptions o;
    o.Destination = 1;
    o.Format = dfmtText;
    o.Flags = sfSaveCopy | sfSaveAsWeb;
    o.Range = range;
    o.Memory = &out;
    o.FileName = folder + u"clip.htm";
    return doc.SaveToFile(o) == 0 && out.Length() > 0;
}
