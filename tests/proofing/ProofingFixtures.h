/*
 * Builds a spell-check folder in the scratch directory of a test and points the spell-check
 * manager at it. The encoder sorts words, front-codes them and hands the body to the packer, which
 * adds the header; the settings text then names the resulting files. The fixture frees the manager
 * before it changes folders and again when the test ends, so a manager made for one folder is not
 * used with another. Message boxes are replaced by a hook that counts them, keeps the last text
 * and returns a preset answer.
 */
#pragma once
// Spell-check folders built for one test: compiled lexicons from a small
// encoder, user dictionaries, settings files, and fake AutoCorrect data.
#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/MsgIntf.h"
#include "platform/Unicode.h"
#include "proofing/ProofingData.h"
#include "proofing/Spellcheck.h"
#include "tests/support/TestSupport.h"

namespace zrv::test {

// Lowest byte first, whatever the byte order of the machine: 1033 (0x0409) becomes 09 04 00 00.
inline std::string Le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// A compiled lexicon of a front-coded body as given.
inline std::string ZlxFromBody(const std::string& body, int32_t count, int32_t textSize, int32_t language,
                               bool tabbed = false)
{
    // compressBound gives the worst case, so the buffer is large enough; compress then puts the
    // real length in packedLen, and the resize cuts off the unused tail.
    uLongf packedLen = compressBound(uLong(body.size()));
    std::string packed(packedLen, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedLen, reinterpret_cast<const Bytef*>(body.data()),
             uLong(body.size()));
    packed.resize(packedLen);
    // The header takes 24 bytes: five numbers of four bytes, the tab flag and three zero bytes.
    // The third number is the size of the body before packing, not after.
    return Le32(0xBFE54C02) + Le32(uint32_t(count)) + Le32(uint32_t(body.size())) + Le32(uint32_t(textSize)) +
           Le32(uint32_t(language)) + std::string(1, tabbed ? '\1' : '\0') + std::string(3, '\0') + packed;
}

// Encodes words (single-byte text, TAB-separated extras allowed) sorted in
// the language's case-insensitive order.
inline std::string EncodeZlx(std::vector<std::string> words, int32_t language)
{
    const TLangChars& lc = TLangChars::Of(language);
    std::stable_sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
        const int r = lc.Compare(a, b);
        // Words that differ only in case compare equal, so the bytes decide, higher first: "the"
        // comes before "The".
        return r != 0 ? r < 0 : a > b;
    });
    std::string body, prev;
    int32_t text = 0;
    bool tabbed = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        tabbed = tabbed || w.find('\t') != std::string::npos;
        // One more than the word, for its terminator.
        text += int32_t(w.size()) + 1;
        if (i == 0) {
            body += w + '\x7F';
        } else {
            size_t c = 0;
            // The shared length is stored in one byte and must stay at or below 0x3F, hence the
            // limit of 63.
            while (c < 63 && c < w.size() && c < prev.size() && w[c] == prev[c])
                ++c;
            // Reached when the word repeats the one before it or is the beginning of it.
            if (c == w.size())
                --c; // at least one new byte
            const std::string rest = w.substr(c);
            // A shared length of zero is left out unless the next byte could be taken for a
            // length. After "the", "this" is stored as 2 and "is"; "world" needs no length byte,
            // but "21st" gets a zero because '2' is 0x32.
            if (c > 0 || uint8_t(rest[0]) <= 0x3F)
                body += char(c);
            body += rest + '\x7F';
        }
        prev = w;
    }
    return ZlxFromBody(body, int32_t(words.size()), text, language, tabbed);
}

// A settings file.
inline std::string Ssc(int32_t language, const std::vector<std::string>& fixed, const std::vector<std::string>& editable,
                       const std::string& engine = {})
{
    std::string s = "[General]\r\nLanguage=" + std::to_string(language) + "\r\n";
    if (!engine.empty())
        s += "Engine=" + engine + "\r\n";
    s += "[Fixed Lexicons]\r\nCount=" + std::to_string(fixed.size()) + "\r\n";
    for (size_t i = 0; i < fixed.size(); ++i)
        s += "Lexicon" + std::to_string(i + 1) + "=" + fixed[i] + "\r\n";
    s += "[Editable Lexicons]\r\nCount=" + std::to_string(editable.size()) + "\r\n";
    for (size_t i = 0; i < editable.size(); ++i)
        s += "Lexicon" + std::to_string(i + 1) + "=" + editable[i] + "\r\n";
    return s;
}

// AutoCorrect data of one test.
class TFakeProofingData : public TProofingData {
public:
    std::vector<std::pair<std::u16string, std::u16string>> Pairs;
    // Does not follow changes to Pairs; a test that needs a new version has to set it.
    uint32_t Version = 1;
    uint32_t ReplacementsVersion(int32_t) override { return Version; }
    std::vector<std::pair<std::u16string, std::u16string>> Replacements(int32_t) override { return Pairs; }
};

// A spell-check folder of its own, the manager made anew over it, and the
// message boxes answered by `Answer` (and counted).
class SpellFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done before the folders change, so that the next use of the manager builds it over the
        // new ones.
        FreeSpellcheckObjects();
        folder = ScratchDir() + "/spell/";
        SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(folder));
        SetSystemDictionaryFolder(zrv::platform::Utf8ToUtf16(ScratchDir() + "/nosystem/"));
        savedMsg = MsgHooks();
        Boxes = 0;
        // Captures nothing and works on the static members alone. Boxes starts at zero in each
        // test, while Answer and LastBox keep their values until they are set again.
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            ++Boxes;
            LastBox = text;
            return Answer;
        };
    }
    void TearDown() override
    {
        FreeSpellcheckObjects();
        SetProofingData(nullptr);
        SetSpellcheckFolder(u"");
        SetSystemDictionaryFolder(u"/usr/share/hunspell/");
        MsgHooks() = savedMsg;
    }
    void Write(const std::string& name, const std::string& bytes) { WriteBytes(folder + name, bytes); }
    TSpellchecker* Checker(int32_t language) { return GetSpellcheckManager().GetSpellchecker(language, true); }
    // A check with the correct-word cache off, in the checker's language.
    uint8_t Check(TSpellchecker* s, const std::string& w, TSuggestions* list = nullptr)
    {
        return s->CheckWord(w, nullptr, false, list, s->Language);
    }

    std::string folder;
    TMsgHooks savedMsg;
    static inline int Boxes = 0;
    static inline int Answer = mrNo;
    static inline std::string LastBox;
};

}
