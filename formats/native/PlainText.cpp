#include "formats/native/PlainText.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "formats/native/DocLoader.h"
#include "formats/native/DocSaver.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Program.h"
#include "platform/CodePages.h"

bool (*ShowTextConversionDialog)(TTextConvParams& params) = nullptr;
TTextConversionChoice LastTextConversion;

namespace {

const char* const EncodingNames[TextEncodingCount] = {
    "UTF-8 (without BOM)", "UTF-8 (with BOM)", "Unicode", "Unicode (Big-Endian)",
    "Windows-1250 (Central European)", "Windows-1251 (Cyrillic)", "Windows-1252 (Western European)",
    "Windows-1253 (Greek)", "Windows-1254 (Turkish)", "Windows-1255 (Hebrew)", "Windows-1256 (Arabic)",
    "Windows-1257 (Baltic)",
};
const char* const LineEndNames[4] = {"CR / LF", "CR only", "LF only", "LF / CR"};

// ---- code pages ---------------------------------------------------------------

struct TCodePageTables {
    char16_t ToUnicode[256];
    std::vector<uint8_t> FromUnicode; // 65536 entries, 0 = not representable (except U+0000)
    uint16_t Scores[256];
};

struct TLetterScore {
    char16_t Letter; // lower case
    uint16_t Score;  // thousandths of a percent
};

// Letter frequencies of the languages of each code page, lower case; upper case scores alike.
const TLetterScore Western[] = {
    {u'a', 12210}, {u'b', 1500}, {u'c', 3500}, {u'd', 4300}, {u'e', 19310}, {u'f', 1300}, {u'g', 1700},
    {u'h', 3200}, {u'i', 7500}, {u'j', 500}, {u'k', 700}, {u'l', 4800}, {u'm', 2700}, {u'n', 7900},
    {u'o', 7000}, {u'p', 2400}, {u'q', 500}, {u'r', 7000}, {u's', 7400}, {u't', 7400}, {u'u', 4400},
    {u'v', 1200}, {u'w', 1300}, {u'x', 300}, {u'y', 1300}, {u'z', 500}, {u'\u00e9', 1900}, {u'\u00e8', 300},
    {u'\u00e0', 400}, {u'\u00e1', 500}, {u'\u00f3', 800}, {u'\u00ed', 700}, {u'\u00fa', 300}, {u'\u00f1', 300},
    {u'\u00fc', 500}, {u'\u00f6', 400}, {u'\u00e4', 500}, {u'\u00df', 200}, {u'\u00e7', 100}, {u'\u00ea', 200},
    {u'\u00e2', 50}, {u'\u00ee', 50}, {u'\u00f4', 50}, {u'\u00fb', 50}, {u'\u00e3', 300}, {u'\u00f5', 100},
    {u'\u00eb', 20}, {u'\u00ef', 10}, {u'\u00f8', 200}, {u'\u00e5', 600}, {u'\u00e6', 200},
};
const TLetterScore Central[] = {
    {u'a', 11270}, {u'b', 1500}, {u'c', 3600}, {u'd', 3500}, {u'e', 9000}, {u'f', 300}, {u'g', 1200},
    {u'h', 1300}, {u'i', 7000}, {u'j', 2300}, {u'k', 3300}, {u'l', 3300}, {u'm', 3000}, {u'n', 5500},
    {u'o', 7500}, {u'p', 3000}, {u'r', 4600}, {u's', 4600}, {u't', 4600}, {u'u', 2500}, {u'v', 2600},
    {u'w', 3000}, {u'y', 2600}, {u'z', 5300}, {u'\u0105', 900}, {u'\u0119', 1100}, {u'\u00f3', 800},
    {u'\u015b', 700}, {u'\u0142', 1800}, {u'\u017c', 800}, {u'\u017a', 60}, {u'\u0107', 400}, {u'\u0144', 200},
    {u'\u010d', 500}, {u'\u0159', 700}, {u'\u0161', 600}, {u'\u017e', 500}, {u'\u011b', 800}, {u'\u016f', 300},
    {u'\u00fd', 600}, {u'\u00e1', 1800}, {u'\u00ed', 1500}, {u'\u00e9', 1100}, {u'\u00fa', 200}, {u'\u0151', 500},
    {u'\u0171', 100}, {u'\u00f6', 300}, {u'\u00fc', 200}, {u'\u0165', 50}, {u'\u010f', 50}, {u'\u0148', 50},
    {u'\u013e', 100}, {u'\u0103', 400}, {u'\u00e2', 200}, {u'\u00ee', 200}, {u'\u015f', 500}, {u'\u0163', 400},
};
const TLetterScore Cyrillic[] = {
    {u'\u043e', 10970}, {u'\u0435', 8450}, {u'\u0430', 8010}, {u'\u0438', 7350}, {u'\u043d', 6700},
    {u'\u0442', 6320}, {u'\u0441', 5470}, {u'\u0440', 4730}, {u'\u0432', 4540}, {u'\u043b', 4400},
    {u'\u043a', 3490}, {u'\u043c', 3210}, {u'\u0434', 2980}, {u'\u043f', 2810}, {u'\u0443', 2620},
    {u'\u044f', 2010}, {u'\u044b', 1900}, {u'\u044c', 1740}, {u'\u0433', 1700}, {u'\u0437', 1650},
    {u'\u0431', 1590}, {u'\u0447', 1440}, {u'\u0439', 1210}, {u'\u0445', 970}, {u'\u0436', 940},
    {u'\u0448', 730}, {u'\u044e', 640}, {u'\u0446', 480}, {u'\u0449', 360}, {u'\u044d', 320}, {u'\u0444', 260},
    {u'\u044a', 40}, {u'\u0451', 40}, {u'\u0456', 5000}, {u'\u0457', 600}, {u'\u0454', 400}, {u'\u0491', 10},
    {u'\u045e', 100}, {u'\u0458', 100}, {u'\u0459', 100}, {u'\u045a', 200}, {u'\u0452', 50}, {u'\u045b', 100},
    {u'\u045f', 50},
};
const TLetterScore Greek[] = {
    {u'\u03b1', 12000}, {u'\u03bf', 9800}, {u'\u03b9', 8500}, {u'\u03b5', 8000}, {u'\u03c4', 8000},
    {u'\u03c3', 4000}, {u'\u03c2', 3400}, {u'\u03bd', 6500}, {u'\u03b7', 5000}, {u'\u03c5', 4200},
    {u'\u03c1', 4500}, {u'\u03c0', 4000}, {u'\u03ba', 4000}, {u'\u03bc', 3300}, {u'\u03bb', 2700},
    {u'\u03c9', 2000}, {u'\u03b3', 1800}, {u'\u03b4', 1700}, {u'\u03b8', 1200}, {u'\u03c7', 1100},
    {u'\u03c6', 800}, {u'\u03b2', 600}, {u'\u03b6', 400}, {u'\u03be', 300}, {u'\u03c8', 150}, {u'\u03ac', 1900},
    {u'\u03ad', 1500}, {u'\u03ae', 1200}, {u'\u03af', 1500}, {u'\u03cc', 1800}, {u'\u03cd', 900}, {u'\u03ce', 700},
    {u'\u03ca', 50}, {u'\u03cb', 20},
};
const TLetterScore Turkish[] = {
    {u'a', 11900}, {u'b', 2800}, {u'c', 960}, {u'd', 4700}, {u'e', 8900}, {u'f', 440}, {u'g', 1300},
    {u'h', 1200}, {u'i', 8600}, {u'j', 30}, {u'k', 4700}, {u'l', 5900}, {u'm', 3700}, {u'n', 7200},
    {u'o', 2400}, {u'p', 890}, {u'r', 7200}, {u's', 3000}, {u't', 3000}, {u'u', 3200}, {u'v', 950},
    {u'y', 3300}, {u'z', 1500}, {u'\u00e7', 1100}, {u'\u011f', 1100}, {u'\u0131', 5100}, {u'\u00f6', 770},
    {u'\u015f', 1800}, {u'\u00fc', 1900},
};
const TLetterScore Hebrew[] = {
    {u'\u05d9', 11000}, {u'\u05d5', 10000}, {u'\u05d4', 8700}, {u'\u05dc', 7300}, {u'\u05d0', 6300},
    {u'\u05de', 5500}, {u'\u05e8', 5500}, {u'\u05ea', 5200}, {u'\u05d1', 4700}, {u'\u05e9', 4200},
    {u'\u05e0', 4000}, {u'\u05e2', 3300}, {u'\u05d3', 2800}, {u'\u05db', 2700}, {u'\u05d7', 2300},
    {u'\u05e7', 2200}, {u'\u05e4', 1700}, {u'\u05dd', 2700}, {u'\u05e1', 1300}, {u'\u05df', 1400},
    {u'\u05d6', 900}, {u'\u05d2', 1200}, {u'\u05d8', 1200}, {u'\u05e6', 1000}, {u'\u05da', 500},
    {u'\u05e3', 300}, {u'\u05e5', 200},
};
const TLetterScore Arabic[] = {
    {u'\u0627', 12000}, {u'\u0644', 11000}, {u'\u064a', 7000}, {u'\u0645', 6000}, {u'\u0648', 5800},
    {u'\u0646', 5700}, {u'\u0647', 4000}, {u'\u0631', 4500}, {u'\u0628', 4000}, {u'\u062a', 3900},
    {u'\u0639', 3500}, {u'\u0629', 3000}, {u'\u0641', 2800}, {u'\u062f', 2800}, {u'\u0642', 2500},
    {u'\u0643', 2400}, {u'\u0633', 2300}, {u'\u0623', 2000}, {u'\u062d', 1800}, {u'\u062c', 1400},
    {u'\u0625', 1000}, {u'\u0630', 900}, {u'\u0649', 1100}, {u'\u0637', 900}, {u'\u0635', 900},
    {u'\u062e', 900}, {u'\u0634', 800}, {u'\u0636', 600}, {u'\u0632', 500}, {u'\u062b', 500}, {u'\u063a', 400},
    {u'\u0638', 200}, {u'\u0621', 300}, {u'\u0622', 200}, {u'\u0626', 300}, {u'\u0624', 200}, {u'\u067e', 200},
    {u'\u0686', 100}, {u'\u0698', 50}, {u'\u06af', 200}, {u'\u06a9', 100}, {u'\u06cc', 100},
};
const TLetterScore Baltic[] = {
    {u'a', 11000}, {u'b', 1300}, {u'c', 400}, {u'd', 2800}, {u'e', 6000}, {u'g', 1800}, {u'i', 12000},
    {u'j', 2300}, {u'k', 4500}, {u'l', 3300}, {u'm', 3500}, {u'n', 5000}, {u'o', 5500}, {u'p', 2600},
    {u'r', 5500}, {u's', 8000}, {u't', 6000}, {u'u', 4500}, {u'v', 2300}, {u'z', 1500}, {u'\u0105', 700},
    {u'\u010d', 400}, {u'\u0119', 200}, {u'\u0117', 1600}, {u'\u012f', 1100}, {u'\u0161', 1200}, {u'\u0173', 1400},
    {u'\u016b', 500}, {u'\u017e', 800}, {u'\u0101', 4000}, {u'\u0113', 1700}, {u'\u012b', 1900}, {u'\u0137', 100},
    {u'\u013c', 400}, {u'\u0146', 400}, {u'\u0123', 100},
};

struct TScoreSource {
    int32_t Threshold;
    const TLetterScore* Letters;
    size_t Count;
};
template <size_t N>
constexpr TScoreSource Src(int32_t t, const TLetterScore (&a)[N]) { return {t, a, N}; }
const TScoreSource ScoreSources[8] = {
    Src(65, Central), Src(129, Cyrillic), Src(65, Western), Src(162, Greek),
    Src(65, Turkish), Src(224, Hebrew), Src(193, Arabic), Src(65, Baltic),
};

const TCodePageTables& Tables(int32_t encoding)
{
    static std::unique_ptr<TCodePageTables> tables[8];
    static std::once_flag once[8];
    size_t k = size_t(encoding - teCp1250);
    std::call_once(once[k], [k] {
        auto t = std::make_unique<TCodePageTables>();
        UINT cp = UINT(1250 + k);
        t->FromUnicode.assign(65536, 0);
        for (int b = 0; b < 256; ++b) {
            char c = char(b);
            std::u16string u = zrv::platform::CodePageToUtf16(cp, std::string_view(&c, 1));
            char16_t ch = u.size() == 1 ? u[0] : char16_t(0xFFFD);
            if (b < 128) ch = char16_t(b);
            t->ToUnicode[b] = ch;
            if (ch != 0xFFFD && t->FromUnicode[ch] == 0) t->FromUnicode[ch] = uint8_t(b);
            uint16_t score = 0;
            const TScoreSource& s = ScoreSources[k];
            if (b >= s.Threshold) {
                char16_t lower = char16_t(u_tolower(UChar32(ch)));
                for (size_t i = 0; i < s.Count; ++i)
                    if (s.Letters[i].Letter == lower) score = s.Letters[i].Score;
            }
            t->Scores[b] = score;
        }
        tables[k] = std::move(t);
    });
    return *tables[k];
}

// ---- reading ------------------------------------------------------------------------

struct TUtf8Scan {
    bool valid = true;
    bool pureAscii = true;
    int pending = 0; // continuation bytes still to skip
};

bool ScanUtf8(void* context, const uint8_t* p, size_t n)
{
    auto& s = *static_cast<TUtf8Scan*>(context);
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = p[i];
        if (s.pending > 0) {
            --s.pending; // the lead byte decides; what follows is taken as it stands
            continue;
        }
        if (b < 0x80) continue;
        if ((b & 0xE0) == 0xC0) s.pending = 1;
        else if ((b & 0xF0) == 0xE0) s.pending = 2;
        else if ((b & 0xF8) == 0xF0 && b <= 0xF4) s.pending = 3;
        else {
            s.valid = false;
            return false;
        }
        s.pureAscii = false;
    }
    return true;
}

bool IsCont(uint8_t b) { return (b & 0xC0) == 0x80; }

// One character at p (one or two UTF-16 units); returns the bytes used, 0 at the end.
int DecodeAt(int32_t encoding, const uint8_t* p, const uint8_t* end, char16_t out[2], int& units)
{
    units = 1;
    ptrdiff_t left = end - p;
    if (left <= 0) return 0;
    switch (encoding) {
    case teUtf8:
    case teUtf8Bom: {
        uint8_t b = p[0];
        if (b < 0x80) {
            out[0] = b;
            return 1;
        }
        if ((b & 0xE0) == 0xC0 && left >= 2 && IsCont(p[1])) {
            out[0] = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            return 2;
        }
        if ((b & 0xF0) == 0xE0 && left >= 3 && IsCont(p[1]) && IsCont(p[2])) {
            out[0] = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            return 3;
        }
        if ((b & 0xF8) == 0xF0 && left >= 4 && IsCont(p[1]) && IsCont(p[2]) && IsCont(p[3])) {
            uint32_t cp = uint32_t(b & 0x07) << 18 | uint32_t(p[1] & 0x3F) << 12 | uint32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                cp -= 0x10000;
                out[0] = char16_t(0xD800 + (cp >> 10));
                out[1] = char16_t(0xDC00 + (cp & 0x3FF));
                units = 2;
                return 4;
            }
        }
        // One bad byte stands for itself only.
        out[0] = u'?';
        return 1;
    }
    case teUtf16:
        if (left < 2) return 0;
        out[0] = char16_t(p[0] | p[1] << 8);
        return 2;
    case teUtf16BE:
        if (left < 2) return 0;
        out[0] = char16_t(p[0] << 8 | p[1]);
        return 2;
    default:
        out[0] = Tables(encoding).ToUnicode[p[0]];
        return 1;
    }
}

bool EqualsIgnoreCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (u_foldCase(a[i], U_FOLD_CASE_DEFAULT) != u_foldCase(b[i], U_FOLD_CASE_DEFAULT)) return false;
    return true;
}

}

const char* TextEncodingName(int32_t encoding)
{
    return encoding >= 0 && encoding < TextEncodingCount ? EncodingNames[encoding] : "";
}

const char* LineEndName(int32_t style) { return style >= 0 && style < 4 ? LineEndNames[style] : ""; }

uint32_t CodePageOfEncoding(int32_t encoding)
{
    return encoding >= teCp1250 && encoding <= teCp1257 ? uint32_t(1246 + encoding) : 0;
}

int32_t SystemTextEncoding()
{
    // The platform's ANSI code page is 1252.
    return teCp1252;
}

int32_t CodePageScoreThreshold(int32_t encoding)
{
    return encoding >= teCp1250 && encoding <= teCp1257 ? ScoreSources[encoding - teCp1250].Threshold : 256;
}

uint16_t CodePageScore(int32_t encoding, uint8_t byte)
{
    if (encoding < teCp1250 || encoding > teCp1257) return 0;
    return Tables(encoding).Scores[byte];
}

bool IsValidUtf8(TDocLoader& loader, bool& pureAscii)
{
    TUtf8Scan scan;
    if (!loader.ScanWholeInput(ScanUtf8, &scan)) return false;
    pureAscii = scan.valid && scan.pureAscii;
    return scan.valid;
}

int32_t ScoreCodePage(int32_t encoding, TDocLoader& loader)
{
    const TCodePageTables& t = Tables(encoding);
    const int32_t threshold = CodePageScoreThreshold(encoding);
    int64_t count = 0, sum = 0;
    for (const uint8_t* p = loader.Cur; p < loader.BufEnd; ++p) {
        if (*p >= 65) ++count;
        if (*p >= threshold) sum += t.Scores[*p];
    }
    return count ? int32_t(sum / count) : 0;
}

void TemplateTextFormat(TDoc* templ, TCharFormat& format)
{
    format = ::DefaultCharFormat;
    if (templ && templ->ParCount() > 0) GetCharFormatAt(*templ, 0, 0, format);
}

bool ReadPlainText(TDocLoader& loader)
{
    TDoc* doc = loader.Doc;
    TDocFileState& state = DocFileState(doc);
    if (state.PropertiesOnly) return true;
    try {
        int32_t encoding = -1;
        bool pureAscii = false;
        if (state.AskUtf16) {
            encoding = teUtf16;
        } else if (loader.BufEnd - loader.Cur >= 3 && loader.Cur[0] == 0xEF && loader.Cur[1] == 0xBB &&
                   loader.Cur[2] == 0xBF) {
            encoding = teUtf8Bom;
            loader.Cur += 3;
        } else {
            if (IsValidUtf8(loader, pureAscii)) encoding = teUtf8;
            int64_t buffered = loader.BufEnd - loader.Cur;
            if (encoding < 0 && buffered >= 2 && buffered % 2 == 0) {
                uint16_t w = uint16_t(loader.Cur[0] | loader.Cur[1] << 8);
                if (w == 0xFEFF) encoding = teUtf16;
                else if (w == 0xFFFE) encoding = teUtf16BE;
                if (encoding >= 0) loader.Cur += 2;
            }
            if (encoding < 0) {
                int32_t best = -1, bestScore = -1, system = SystemTextEncoding();
                int32_t scores[TextEncodingCount] = {};
                for (int32_t e = teCp1257; e >= teCp1250; --e) {
                    scores[e] = ScoreCodePage(e, loader);
                    if (scores[e] > bestScore) best = e, bestScore = scores[e];
                }
                if (scores[system] == bestScore) best = system;
                else if (scores[teCp1252] == bestScore) best = teCp1252;
                encoding = best;
            }
        }

        // The template's default character format gives the dialog its font and every
        // paragraph its leading codes.
        TCharFormat textFormat;
        TemplateTextFormat(loader.Template, textFormat);

        // The file-conversion question, for files only.
        if (loader.Options.Source == 0) {
            bool ask = DocIOOptions.AlwaysShowTextConversion ||
                       (encoding != teUtf8Bom && (encoding != teUtf8 || !pureAscii));
            if (ask) {
                if (!DocIOOptions.AlwaysShowTextConversion && LastTextConversion.Encoding >= 0 &&
                    EqualsIgnoreCase(LastTextConversion.FileName, loader.Options.FileName)) {
                    encoding = LastTextConversion.Encoding;
                } else if (ShowTextConversionDialog) {
                    TTextConvParams params;
                    params.Mode = 0;
                    params.Data = loader.Cur;
                    params.DataSize = int32_t(loader.BufEnd - loader.Cur);
                    params.Encoding = encoding;
                    params.Font = textFormat[cpFont];
                    if (ShowTextConversionDialog(params)) {
                        encoding = params.Encoding;
                        LastTextConversion.FileName = loader.Options.FileName;
                    } else {
                        encoding = -1;
                    }
                    LastTextConversion.Encoding = encoding;
                }
            }
        }
        if (encoding < 0 || encoding >= TextEncodingCount) {
            state.SuppressOpenError = true;
            return false;
        }
        doc->SaveEncoding = encoding;

        TParFormat parFormat = loader.DefaultParFormat;
        TMemory startCodes;
        if (loader.Template && loader.Template->ParCount() > 0) {
            parFormat = loader.Template->Par(0)->Format;
            SetParAttr(parFormat, ppInTable, 0);
            const int32_t language = DocPropsOf(*loader.Template).DefaultLanguage;
            if (language == 0) textFormat[cpLanguage] = ::DefaultCharFormat[cpLanguage];
            AppendFormatChanges(startCodes, textFormat, &::DefaultCharFormat);
            DocPropsOf(*doc).DefaultLanguage = language;
        }
        auto startParagraph = [&](TPar* par) {
            par->Format = parFormat;
            if (startCodes.Length() > 0) {
                par->Content.AddMemory(&startCodes);
                par->ContentChanged();
            }
        };
        startParagraph(loader.CurPar);

        bool crlf = false, lfcr = false, crcr = false, lflf = false;
        bool endedWithLineEnd = false;
        char16_t u[2];
        int units = 0;
        auto refill = [&] {
            if (!loader.AtEof && loader.BufEnd - loader.Cur < InputTailMax) FillInputBuffer(loader);
        };
        // Text goes into the paragraph a run at a time, so that its content grows in few steps.
        char16_t run[512];
        int runLength = 0;
        auto flushRun = [&] {
            if (runLength == 0) return;
            TPar* par = loader.CurPar;
            par->Content.AddData(run, runLength * int32_t(sizeof(char16_t)));
            par->Length += runLength;
            par->ContentChanged();
            runLength = 0;
        };
        while (true) {
            refill();
            int used = DecodeAt(encoding, loader.Cur, loader.BufEnd, u, units);
            if (used == 0) break;
            loader.Cur += used;
            char16_t c = u[0];
            if (c == 0) break;
            if (c >= 32 && (c < 127 || !GetSpecialCharCode(c))) {
                endedWithLineEnd = false;
                if (runLength + 2 > int(std::size(run))) flushRun();
                run[runLength++] = c;
                if (units == 2) run[runLength++] = u[1];
                continue;
            }
            flushRun();
            if (c == u'\r' || c == u'\n') {
                AppendSpecialChar(loader, scParMark);
                startParagraph(StartNewParagraph(loader, parFormat));
                endedWithLineEnd = true;
                refill();
                char16_t n[2];
                int nu = 0;
                int nused = DecodeAt(encoding, loader.Cur, loader.BufEnd, n, nu);
                if (nused > 0 && (n[0] == u'\r' || n[0] == u'\n')) {
                    if (n[0] != c) {
                        loader.Cur += nused;
                        (c == u'\r' ? crlf : lfcr) = true;
                    } else {
                        (c == u'\r' ? crcr : lflf) = true;
                    }
                }
                continue;
            }
            endedWithLineEnd = false;
            // Other control characters are dropped.
            if (uint8_t special = GetSpecialCharCode(c)) AppendSpecialChar(loader, special);
        }
        flushRun();
        // A text that ends with a line end keeps it: its last, empty line is a paragraph of
        // its own, so that saving writes the line end back and a paste, which leaves out the
        // document's final mark, still ends with a paragraph break.
        if (endedWithLineEnd && !(ProgramState().StateFlags & psInsertingFile) && loader.CurPar->Length == 0)
            AppendSpecialChar(loader, scParMark);
        (void)crlf;
        int marks = int(lfcr) + int(crcr) + int(lflf) + int(crlf);
        uint8_t style = leCrLf;
        if (marks == 1 && lfcr) style = leLfCr;
        else if (marks == 1 && crcr) style = leCr;
        else if (marks == 1 && lflf) style = leLf;
        state.LineEnds = style;
        return true;
    } catch (const EDocReadError&) {
        return false;
    }
}

// ---- writing ---------------------------------------------------------------------

namespace {

struct TTextOut {
    TDocSaver& Saver;
    int32_t Encoding;
    uint8_t LineEnds;
    std::string Bytes;

    void Unit(char16_t c)
    {
        switch (Encoding) {
        case teUtf16:
            Bytes.push_back(char(c & 0xFF));
            Bytes.push_back(char(c >> 8));
            break;
        case teUtf16BE:
            Bytes.push_back(char(c >> 8));
            Bytes.push_back(char(c & 0xFF));
            break;
        case teUtf8:
        case teUtf8Bom:
            Utf8(c);
            break;
        default: {
            if (c < 128) {
                Bytes.push_back(char(c));
                break;
            }
            uint8_t b = Tables(Encoding).FromUnicode[c];
            Bytes.push_back(b ? char(b) : '?');
        }
        }
    }
    void Utf8(uint32_t c)
    {
        if (c < 0x80) {
            Bytes.push_back(char(c));
        } else if (c < 0x800) {
            Bytes.push_back(char(0xC0 | (c >> 6)));
            Bytes.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            Bytes.push_back(char(0xE0 | (c >> 12)));
            Bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            Bytes.push_back(char(0x80 | (c & 0x3F)));
        } else {
            Bytes.push_back(char(0xF0 | (c >> 18)));
            Bytes.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            Bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            Bytes.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    void LineEnd()
    {
        static const char16_t* const Ends[4] = {u"\r\n", u"\r", u"\n", u"\n\r"};
        for (const char16_t* p = Ends[LineEnds & 3]; *p; ++p) Unit(*p);
    }
    void Text(const char16_t* t, int32_t n)
    {
        const bool bytewise = Encoding != teUtf16 && Encoding != teUtf16BE;
        for (int32_t i = 0; i < n; ++i) {
            char16_t c = t[i];
            if (bytewise && c < 0x80) {
                // ASCII, most of any text, is the same byte in every byte
                // encoding: a run of it is copied at once.
                int32_t j = i + 1;
                while (j < n && t[j] < 0x80)
                    ++j;
                const size_t at = Bytes.size();
                Bytes.resize(at + size_t(j - i));
                std::copy(t + i, t + j, Bytes.begin() + ptrdiff_t(at));
                i = j - 1;
                continue;
            }
            // A surrogate pair is one character: four bytes of UTF-8.
            if ((Encoding == teUtf8 || Encoding == teUtf8Bom) && c >= 0xD800 && c < 0xDC00 && i + 1 < n &&
                t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
                Utf8(0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(t[i + 1]) - 0xDC00));
                ++i;
                continue;
            }
            Unit(c);
        }
    }
    void Flush()
    {
        if (!Bytes.empty()) WriteBlock(Saver, Bytes.data(), int32_t(Bytes.size()));
        Bytes.clear();
    }
};

bool IsRowEndMark(TDoc* doc, int32_t p)
{
    return p >= 0 && p < doc->ParCount() && doc->Par(p)->LastChar() == chRowEnd;
}

std::u16string ListPrefix(TPar* par)
{
    TPar* label = par->LabelPar;
    const char16_t* t = label->GetText();
    std::u16string text(t, size_t(label->Length));
    label->ReleaseText();
    while (!text.empty() && (text.back() == chTab || text.back() == u' ' || text.back() == chParMark)) text.pop_back();
    if (text.empty()) return u"";
    char16_t first = text[0];
    bool bullet = !(u_isalnum(first) || first == u'(');
    return bullet ? u"* " : text + u" ";
}

}

uint8_t WritePlainText(TDocSaver& saver)
{
    try {
        TDoc* doc = saver.Doc;
        const bool toFile = saver.Options.Destination == 0;
        TTextOut out{saver, saver.Options.Encoding, saver.Options.LineEnds, {}};
        if (out.Encoding < 0 || out.Encoding >= TextEncodingCount) out.Encoding = teUtf8;
        saver.ParCounter = 0;
        if (toFile) {
            if (out.Encoding == teUtf8Bom) WriteBlock(saver, "\xEF\xBB\xBF", 3);
            else if (out.Encoding == teUtf16) WriteWord(saver, 0xFEFF);
            else if (out.Encoding == teUtf16BE) WriteWord(saver, 0xFFFE);
        }
        TDocRange r = saver.Options.Range;
        if (r.Start.Par < 0) r.Start.Par = 0, r.Start.Offset = 0;
        if (r.End.Par >= doc->ParCount()) {
            r.End.Par = doc->ParCount() - 1;
            r.End.Offset = doc->Par(r.End.Par)->Length;
        }
        bool endsAtParEnd = false;
        if (toFile && r.End.Par >= 0 && r.End.Offset > 0 && r.End.Offset == doc->Par(r.End.Par)->Length &&
            doc->Par(r.End.Par)->CharAt(r.End.Offset - 1) == chParMark) {
            // Only a real final paragraph mark is left out; a last line without one is written whole.
            --r.End.Offset;
            endsAtParEnd = true;
        }
        for (auto [p, from, to] : ParPartsOf(*doc, r)) {
            TPar* par = doc->Par(p);
            from = std::max(0, std::min(from, par->Length));
            to = std::max(from, to);
            bool whole = from == 0 && (to == par->Length || (p == r.End.Par && endsAtParEnd));
            if (whole && toFile && par->HasListNumber()) {
                std::u16string prefix = ListPrefix(par);
                out.Text(prefix.data(), int32_t(prefix.size()));
            }
            const char16_t* text = par->GetText();
            int32_t runStart = from;
            for (int32_t i = from; i < to; ++i) {
                char16_t c = text[i];
                if (c >= 32 && c != 0xFFFF) continue;
                out.Text(text + runStart, i - runStart);
                runStart = i + 1;
                switch (c) {
                case 2: case 3: case 6: case 7: out.LineEnd(); break;
                case 4:
                    if (IsRowEndMark(doc, p + 1)) out.LineEnd();
                    else out.Unit(u'\t');
                    break;
                case 5: case 16: break;
                case 8: out.Unit(12); break;
                case 10: out.Unit(u' '); break;
                case 11: out.Unit(0x00A0); break;
                case 12: out.Unit(0x10); break;
                case 15: out.Unit(0x00AD); break;
                default: out.Unit(c); break;
                }
            }
            out.Text(text + runStart, to - runStart);
            par->ReleaseText();
            out.Flush();
            ++saver.ParCounter;
            UpdateSaveProgress(saver);
        }
        if (toFile) FlushOutput(saver);
        return 0;
    } catch (const std::exception&) {
        return 2;
    }
}

std::u16string TextConversionPreview(const TTextConvParams& params)
{
    std::u16string text;
    const auto* bytes = static_cast<const uint8_t*>(params.Data);
    int32_t size = params.Data ? std::max(0, params.DataSize) : 0;
    if (params.Mode == 1) {
        const auto* units = static_cast<const char16_t*>(params.Data);
        text.assign(units, size_t(size / 2));
        if (params.Encoding >= teCp1250 && params.Encoding <= teCp1257) {
            const TCodePageTables& t = Tables(params.Encoding);
            for (char16_t& c : text)
                if (c >= 128) c = t.FromUnicode[c] ? t.ToUnicode[t.FromUnicode[c]] : u'?';
        }
    } else {
        char16_t u[2];
        int units = 0;
        const uint8_t* p = bytes;
        const uint8_t* end = bytes + size;
        while (p < end) {
            int used = DecodeAt(params.Encoding, p, end, u, units);
            if (used == 0) break;
            p += used;
            text.append(u, size_t(units));
        }
    }
    std::u16string out;
    for (size_t i = 0; i < text.size() && out.size() < 64000; ++i) {
        char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            out.push_back(c);
            continue;
        }
        out += u"\r\n";
        if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c) ++i;
    }
    if (out.size() > 64000) out.resize(64000);
    return out;
}
