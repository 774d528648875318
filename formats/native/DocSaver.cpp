#include "formats/native/DocSaver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"

TDocSaver::TDocSaver(TDoc* doc, const TDocSavingOptions& options) : Doc(doc), Options(options)
{
    // The program-wide output buffer serves one save at a time.
    static bool inUse = false;
    if (WriterOutput && !inUse) {
        OutputBuffer = WriterOutput;
        inUse = true;
        FSharedFlag = &inUse;
    } else {
        OutputBuffer = new TMemory;
        FOwnBuffer = true;
    }
    OutputBuffer->SetLength(OutputBufferSize);
}

TDocSaver::~TDocSaver()
{
    if (FOwnBuffer) delete OutputBuffer;
    else if (FSharedFlag) *FSharedFlag = false;
}

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

inline void Put(TDocSaver& s, const void* p, int32_t n)
{
    if (s.Options.Destination == 1) {
        if (s.Options.Memory) s.Options.Memory->AddData(p, n);
        return;
    }
    int32_t cap = s.OutputBuffer->Length();
    if (s.BufCount + n > cap) {
        FlushOutput(s);
        if (n > cap) {
            s.OutputBuffer->SetLength((n + 1) & ~1); // the smallest even size that holds the block
        }
    }
    std::memcpy(s.OutputBuffer->Data() + s.BufCount, p, size_t(n));
    s.BufCount += n;
}

}

void WriteByte(TDocSaver& saver, uint8_t b)
{
    Put(saver, &b, 1);
    saver.NeedDelimiter = false;
}

void WriteWord(TDocSaver& saver, uint16_t w)
{
    uint8_t le[2] = {uint8_t(w), uint8_t(w >> 8)};
    Put(saver, le, 2);
    saver.NeedDelimiter = false;
}

void WriteBlock(TDocSaver& saver, const void* bytes, int32_t n)
{
    if (n > 0) Put(saver, bytes, n);
}

void FlushOutput(TDocSaver& saver)
{
    if (saver.BufCount < 1 || saver.Options.Destination == 1) return;
    uint8_t* data = saver.OutputBuffer->Data();
    if (saver.Options.Format == dfmtCod && DocIOHooks.Encipher) {
        int32_t from = saver.BytesFlushed == 0 ? std::min(42, saver.BufCount) : 0;
        DocIOHooks.Encipher(saver, data + from, saver.BufCount - from);
    }
    off_t start = saver.OutputHandle >= 0 ? ::lseek(saver.OutputHandle, 0, SEEK_CUR) : -1;
    while (true) {
        if (saver.OutputHandle >= 0 && start >= 0 && WriteAll(saver.OutputHandle, data, size_t(saver.BufCount))) break;
        if (AskFileAccessError(saver.Doc->GetDisplayFileName(), 1) != mrRetry) throw EDocWriteError("write cancelled");
        // The same bytes again, from where this block began.
        if (saver.OutputHandle >= 0 && start >= 0) ::lseek(saver.OutputHandle, start, SEEK_SET);
    }
    saver.BytesFlushed += saver.BufCount;
    saver.BufCount = 0;
}

void UpdateSaveProgress(TDocSaver& saver)
{
    if (saver.ParCounter % 256 == 0 && saver.Options.Destination == 0 && !BatchConversionRunning &&
        !ClipboardCopyRunning && DocIOHooks.SetProgress)
        DocIOHooks.SetProgress(saver.ParCounter);
}

void ShowSavingStatus(TDocSaver& saver)
{
    TDocFileState& state = DocFileState(saver.Doc);
    std::string text;
    auto shorten = [](const std::u16string& p) {
        return DocIOHooks.ShortenPathForStatus ? DocIOHooks.ShortenPathForStatus(p) : FormatMessage1("%s", p);
    };
    if (state.WritingBackup)
        text = "Creating backup for \"" + shorten(saver.Options.FileName) + "\" ...";
    else if (state.WritingSafeCopy)
        text = "Creating a Safe Copy for \"" + shorten(saver.Options.FileName) + "\" ...";
    else
        text = "Saving document \"" + shorten(saver.Doc->GetDisplayFileName()) + "\" ...";
    if (DocIOHooks.BeginProgress)
        DocIOHooks.BeginProgress(saver.Options.Range.End.Par - saver.Options.Range.Start.Par + 1, text);
}

void AddUsedColor(TDocSaver& saver, int32_t color)
{
    if (std::find(saver.UsedColors.begin(), saver.UsedColors.end(), color) == saver.UsedColors.end())
        saver.UsedColors.push_back(color);
}

void MarkUsedResources(TDocSaver& saver)
{
    TDoc* doc = saver.Doc;
    // Fonts, styles, table cells and list definitions are marked by their own units.
    if (DocIOHooks.MarkUsedResources) DocIOHooks.MarkUsedResources(saver);
    for (int32_t p = 0; p < doc->ParCount(); ++p) {
        const TMemory& c = doc->Par(p)->Content;
        const uint8_t* d = c.Data();
        for (int32_t i = 0; i + 1 < c.Length();) {
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= c.Length()) {
                uint8_t code = TPar::CodeOf(d + i);
                if (code == cpColor || code == cpHighlight || code == cpUnderlineColor)
                    AddUsedColor(saver, TPar::ArgOf(d + i));
                i += InlineCodeSize;
            } else {
                i += 2;
            }
        }
    }
    auto& colors = saver.UsedColors;
    colors.erase(std::remove_if(colors.begin(), colors.end(),
                                [](int32_t v) { return v == PropUndefined || v == ColorAuto; }),
                 colors.end());
    colors.insert(colors.begin(), ColorAuto);
}
