// Word completion's data: the cache file of the collected and typed words,
// the thread that reads it back, the typed-word counts and the determiners.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include <zlib.h>

#include "platform/Inflate.h"
#include "platform/ByteOrder.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "proofing/Completion.h"
#include "proofing/Languages.h"
#include "proofing/Spellcheck.h"

namespace {

// Appends v as four bytes, lowest first: 0x01020304 goes out as 04 03 02 01. GetLE32 reads the
// header fields and counts back.
void PutLE32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// Inflates a zlib stream read from an outside stream, in bulk reads.
class TInflater {
public:
    // FZ starts zeroed, which makes zlib use its own allocator. If inflateInit fails, FOk stays
    // false and Read gives up at once.
    explicit TInflater(std::istream& in) : FIn(in) { FOk = inflateInit(&FZ) == Z_OK; }
    ~TInflater() { inflateEnd(&FZ); }
    // Returns true only when all n bytes were filled. Unused input stays in FZ between calls, so
    // successive reads continue the one stream where the last ended.
    bool Read(void* dst, size_t n)
    {
        FZ.next_out = static_cast<Bytef*>(dst);
        FZ.avail_out = uInt(n);
        while (FOk && FZ.avail_out > 0) {
            if (FZ.avail_in == 0) {
                FIn.read(FBuffer, sizeof FBuffer);
                const std::streamsize got = FIn.gcount();
                if (got <= 0)
                    return false;
                FZ.next_in = reinterpret_cast<Bytef*>(FBuffer);
                FZ.avail_in = uInt(got);
            }
            const int r = inflate(&FZ, Z_NO_FLUSH);
            // The end of the stream is a success only if dst became full at the same moment.
            if (r == Z_STREAM_END)
                return FZ.avail_out == 0;
            if (r != Z_OK)
                FOk = false;
        }
        return FOk;
    }

private:
    std::istream& FIn;
    z_stream FZ{};
    bool FOk = false;
    char FBuffer[16384];
};

// The entries of a list's text: lines end at CR LF, the NUL ends the text.
std::vector<std::string> SplitListText(const std::string& text)
{
    std::vector<std::string> out;
    // Without a NUL, find gives npos and min takes the whole text. "ab", CR LF, "cd", NUL gives
    // two entries; a lone NUL gives none.
    const size_t end = std::min(text.find('\0'), text.size());
    size_t at = 0;
    while (at < end) {
        size_t eol = text.find("\r\n", at);
        if (eol == std::string::npos || eol > end)
            eol = end;
        out.push_back(text.substr(at, eol - at));
        at = eol + 2;
    }
    return out;
}

// Reads one list's text block, then its counts; both sizes are unpacked bytes. If the text falls
// short, the list is left as it was. If only the counts do, the words are stored with zero counts
// and the result is still false.
bool ReadList(TInflater& z, uint32_t textBytes, uint32_t countBytes, TWordList& list)
{
    std::string text(textBytes, '\0');
    if (!z.Read(text.data(), text.size()))
        return false;
    std::vector<std::string> words = SplitListText(text);
    std::vector<int32_t> counts(words.size(), 0);
    bool ok = true;
    if (!words.empty() && countBytes > 0) {
        std::vector<uint8_t> raw(countBytes);
        ok = z.Read(raw.data(), raw.size());
        // A block shorter than four bytes per word leaves the remaining counts at zero.
        if (ok)
            for (size_t i = 0; i < counts.size() && 4 * i + 4 <= raw.size(); ++i)
                counts[i] = int32_t(GetLE32(&raw[4 * i]));
    }
    list.AssignSorted(std::move(words), std::move(counts));
    return ok;
}

// The text that SplitListText takes apart again. The closing NUL is part of the size in the
// header, so even an empty list takes one byte.
std::string ListText(const TWordList& list)
{
    std::string text;
    for (size_t i = 0; i < list.Count(); ++i) {
        if (i)
            text += "\r\n";
        text += list.Word(i);
    }
    text.push_back('\0');
    return text;
}

// Four bytes per word in list order, without separators: ReadList pairs counts and words by
// position alone.
std::string ListCounts(const TWordList& list)
{
    std::string out;
    for (size_t i = 0; i < list.Count(); ++i)
        PutLE32(out, uint32_t(list.Object(i)));
    return out;
}

} // namespace

// ---- the load thread --------------------------------------------------------------------

TLoadVudovUzozThread::TLoadVudovUzozThread(TSpellchecker& spellchecker, std::unique_ptr<std::istream> stream,
                                           const uint8_t* header)
    : FSpellchecker(spellchecker), FStream(std::move(stream))
{
    // Copied because the caller's array is a local variable that may be gone while the thread
    // still runs.
    std::memcpy(FHeader, header, sizeof FHeader);
}

// Destroying a std::thread that is still joinable would end the program.
TLoadVudovUzozThread::~TLoadVudovUzozThread() { Join(); }

void TLoadVudovUzozThread::Start()
{
    FThread = std::thread([this] {
        // RaisePriority needs this id, as Linux keeps a nice value for each thread. Until it is
        // stored, FTid does not name the thread.
        FTid.store(int(syscall(SYS_gettid)));
        // Idle priority: the lowest nice value; start-up is not slowed.
        setpriority(PRIO_PROCESS, id_t(FTid.load()), 19);
        Execute();
    });
}

// Gives the loader the nice value of the calling thread, so that a caller about to wait is not
// held up by a thread running at 19. With the id still 0 nothing is done.
void TLoadVudovUzozThread::RaisePriority()
{
    // Raising may be refused without the right to lower nice values; the
    // thread then finishes at its own pace.
    if (const int tid = FTid.load())
        setpriority(PRIO_PROCESS, id_t(tid), getpriority(PRIO_PROCESS, 0));
}

void TLoadVudovUzozThread::Join()
{
    // Not joinable before Start or after an earlier join, so calling this again does nothing.
    if (FThread.joinable())
        FThread.join();
}

void TLoadVudovUzozThread::Execute()
{
    const uint32_t t1 = GetLE32(FHeader + 4), c1 = GetLE32(FHeader + 8);
    const uint32_t t2 = GetLE32(FHeader + 12), c2 = GetLE32(FHeader + 16);
    {
        // The inflater holds a reference to the stream, so the block must end it before FStream is
        // freed.
        TInflater z(*FStream);
        // A damaged stream leaves the lists with what was read.
        if (ReadList(z, t1, c1, FSpellchecker.Collected))
            ReadList(z, t2, c2, FSpellchecker.Typed);
    }
    FStream.reset();
    // Must stay the last step: the release store pairs with the acquire load, so whoever sees null
    // here also sees the filled lists.
    FSpellchecker.LoadThread.store(nullptr, std::memory_order_release);
}

// Takes ownership of the stream and starts a load from it. All checks come before the running load
// is touched, so a false result leaves the lists and that load as they were.
bool StartCompletionLoadFrom(TSpellchecker& sc, std::unique_ptr<std::istream> stream)
{
    uint8_t header[CompletionCacheHeaderSize];
    if (!stream || !*stream)
        return false;
    stream->read(reinterpret_cast<char*>(header), sizeof header);
    if (stream->gcount() != std::streamsize(sizeof header) || GetLE32(header) != CompletionCacheMagic)
        return false;
    // Longer than the header: something must follow it.
    if (stream->peek() == std::char_traits<char>::eof())
        return false;
    // Two loads would fill the same lists at once, so the earlier one ends first.
    sc.WaitForCompletionLoad();
    sc.LoadThreadObject = std::make_unique<TLoadVudovUzozThread>(sc, std::move(stream), header);
    // Stored before Start, because Execute clears the pointer when it is done. In the other order
    // a quick thread could clear it first, and the load would then look unfinished for good.
    sc.LoadThread.store(sc.LoadThreadObject.get(), std::memory_order_release);
    sc.LoadThreadObject->Start();
    return true;
}

void StartCompletionCacheLoad(TSpellchecker& sc)
{
    if (sc.CachePath.empty())
        return;
    auto in = std::make_unique<std::ifstream>(zrv::platform::Utf16ToUtf8(sc.CachePath), std::ios::binary);
    if (!*in)
        return;
    StartCompletionLoadFrom(sc, std::move(in));
}

// LoadThreadObject decides whether there is something to join; LoadThread only tells whether the
// work is still going on. A finished thread is therefore not raised, but it is still joined and
// freed.
void TSpellchecker::WaitForCompletionLoad()
{
    if (!LoadThreadObject)
        return;
    if (LoadThread.load(std::memory_order_acquire))
        LoadThreadObject->RaisePriority();
    LoadThreadObject->Join();
    LoadThreadObject.reset();
}

// ---- writing -----------------------------------------------------------------------------

std::string CompletionCacheBytes(const TSpellchecker& sc)
{
    // The blocks must keep the order in which Execute reads them. For "cat" and "dog" the text
    // takes 3 + 2 + 3 + 1 = 9 bytes and the counts 8. The header holds these unpacked sizes and
    // itself stays uncompressed.
    const std::string text1 = ListText(sc.Collected), counts1 = ListCounts(sc.Collected);
    const std::string text2 = ListText(sc.Typed), counts2 = ListCounts(sc.Typed);
    const std::string body = text1 + counts1 + text2 + counts2;
    const std::string packed = zrv::platform::DeflateAll(body, Z_DEFAULT_COMPRESSION);
    if (packed.empty())
        return {};
    std::string out;
    PutLE32(out, CompletionCacheMagic);
    PutLE32(out, uint32_t(text1.size()));
    PutLE32(out, uint32_t(counts1.size()));
    PutLE32(out, uint32_t(text2.size()));
    PutLE32(out, uint32_t(counts2.size()));
    return out + packed;
}

void WriteCompletionCache(TSpellchecker& sc)
{
    // Lists that are still loading would be written incomplete over the fuller file, so the load
    // ends first.
    sc.WaitForCompletionLoad();
    if (sc.CachePath.empty() || sc.Collected.Count() == 0 || sc.Typed.Count() == 0)
        return;
    const std::string bytes = CompletionCacheBytes(sc);
    if (bytes.empty())
        return;
    try {
        // Typed phrases are the user's own text: readable by the user only.
        zrv::platform::WriteFileReplacing(sc.CachePath, bytes.data(), bytes.size(), 0600);
    } catch (...) {
        // The old cache stays; the next write tries again.
    }
}

// A text not seen before starts at 1. Phrases are counted as whole texts, separate from the words
// in them.
void TSpellchecker::CountTypedWord(std::string_view text)
{
    const int i = Typed.Find(text);
    if (i >= 0)
        Typed.SetObject(size_t(i), Typed.Object(size_t(i)) + 1);
    else
        Typed.Add(text, 1);
    Modified = true;
}

// ---- determiners -------------------------------------------------------------------------

namespace {

// Lower case, as RunPass lowers the words before the caret for its lookup. "there is" is met by
// the two words before the prefix taken together.
const char* const kEnglishSingular[] = {"a", "an", "eighth", "every", "everybody", "everyone", "fifth", "first",
                                        "fourth", "little", "much", "ninth", "one", "second", "seventh", "sixth",
                                        "tenth", "that", "there is", "third", "this"};
const char* const kEnglishPlural[] = {"eight", "few", "fewer", "five", "four", "many", "nine", "one of the", "seven",
                                      "six", "ten", "there are", "these", "those", "three", "twenty", "two"};
// UTF-8 here; the lists hold the language's single-byte text.
const char* const kFrenchSingular[] = {
    "au", "aucun", "aucune", "autre", "beau", "bel", "belle", "bon", "bonne", "bref", "brève", "ce", "centième",
    "certain", "certaine", "cette", "chaque", "cinquième", "court", "courte", "de la", "dernier", "dernière",
    "deuxième", "dixième", "douzième", "du", "énième", "gentil", "gentille", "grand", "grande", "haut", "haute",
    "huitième", "jeune", "joli", "jolie", "laquelle", "l", "lequel", "leur", "long", "longue", "ma", "maint",
    "mainte", "mauvaise", "méchant", "méchante", "meilleur", "meilleure", "même", "millième", "mon", "neuvième",
    "notre", "nouveau", "nouvel", "nouvelle", "nul", "nulle", "onzième", "petit", "petite", "premier", "première",
    "quatorzième", "quatrième", "quel", "quelconque", "quelle", "quinzième", "sa", "seizième", "septième", "seul",
    "seule", "sixième", "son", "ta", "tel", "telle", "ton", "treizième", "troisième", "un", "une", "unique",
    "vieil", "vieille", "vingtième", "votre", "vrai", "vraie"};
// Entries that ran together in older lists stand apart here ("des", "ès",
// "mille", "trente" ...).
const char* const kFrenchPlural[] = {
    "autres", "aux", "billion de", "billions de", "centaine de", "centaines de", "cents", "cent-un", "cent-une",
    "mille", "ces", "cinq", "cinquantaine de", "cinquantaines de", "cinquante", "des", "ès", "deux", "dix",
    "dix-huit", "dix-neuf", "dix-sept", "dizaines de", "douzaine de", "douzaines de", "douze", "huit", "les",
    "leurs", "maintes", "maints", "mêmes", "mes", "milles", "milliard de", "milliards de", "millier de",
    "milliers de", "million de", "millions de", "neuf", "nos", "onze", "plusieurs", "quarantaine de",
    "quarantaines de", "quarante", "quatorze", "quatre", "quelles", "quelques", "quels", "quinze", "seize", "sept",
    "ses", "six", "soixantaine de", "soixantaines de", "soixante", "cent", "telles", "tels", "tes", "tous",
    "toutes", "un", "treize", "trentaine de", "trentaines de", "trillion de", "trillions de", "dizaine de", "trois",
    "vingt", "vingt-et-un", "vingt-et-une", "trente", "vos"};

// Sorting follows the conversion because RunPass searches by the bytes of the converted text, and
// accented letters sort differently in UTF-8.
template <size_t N>
std::vector<std::string> Determiners(const char* const (&list)[N], const TLangChars& lc)
{
    std::vector<std::string> out;
    for (const char* w : list)
        out.push_back(lc.FromWide(zrv::platform::Utf8ToUtf16(w)));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

// Both lists are emptied first, so a language other than English and French ends up with none and
// RunPass skips its determiner step.
void FillDeterminers(TSpellchecker& sc)
{
    sc.SingularDeterminers.clear();
    sc.PluralDeterminers.clear();
    const TLangChars& lc = TLangChars::Of(sc.Language);
    if (PrimaryLanguage(sc.Language) == LANG_ENGLISH) {
        sc.SingularDeterminers = Determiners(kEnglishSingular, lc);
        sc.PluralDeterminers = Determiners(kEnglishPlural, lc);
    } else if (PrimaryLanguage(sc.Language) == LANG_FRENCH) {
        sc.SingularDeterminers = Determiners(kFrenchSingular, lc);
        sc.PluralDeterminers = Determiners(kFrenchPlural, lc);
    }
}
