#pragma once
// Language data that spell checking reads from the other proofing units:
// AutoCorrect's lists and flags of a language, the inflected-forms groups of
// the overused-words data, and the notifications of missing modules. The
// base class answers as for a language without that data; a unit that has
// it derives and plugs its object in with SetProofingData.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TProofingData {
public:
    virtual ~TProofingData() = default;

    // ---- AutoCorrect of a language --------------------------------------
    // Ligatures written out: Œ -> "OE" ("Oe" first in a lower-case word), œ -> "oe",
    // Æ -> "AE" ("Ae" likewise), æ -> "ae".
    virtual std::u16string ExpandLigatures(int32_t language, std::u16string_view word);
    virtual std::string ExpandLigaturesA(int32_t language, std::string_view word);
    // The reverse, for suggestions: none until AutoCorrect knows its words.
    virtual std::string JoinLigaturesA(int32_t language, std::string_view text);
    // The replacement list: a number that changes with the list, and its pairs.
    virtual uint32_t ReplacementsVersion(int32_t language);
    virtual std::vector<std::pair<std::u16string, std::u16string>> Replacements(int32_t language);
    // The sentence-capitalisation exceptions and the other exceptions.
    virtual std::vector<std::u16string> Exceptions(int32_t language);
    // French: unaccented capitals are accepted (bit 2 of the language's flags).
    virtual bool AcceptsUnaccentedCapitals(int32_t language);
    // Straight quotes become typographic ones, and the quote style 0-3.
    virtual bool ReplacesStraightQuotes(int32_t language);
    virtual int QuoteStyle(int32_t language);
    // The word is an ordinal number of the language (AutoCorrect's ordinal
    // endings find one); none without AutoCorrect's data.
    virtual bool IsOrdinalNumber(int32_t language, std::string_view word);

    // ---- overused-words data ----------------------------------------------
    // The built-in inflected-forms index holds the word.
    virtual bool InBuiltInForms(int32_t language, std::string_view word);
    // Members of the word's groups (user's or built-in).
    virtual std::vector<std::string> UserGroupsOf(int32_t language, std::string_view word);
    virtual std::vector<std::string> BuiltInGroupsOf(int32_t language, std::string_view word);

    // ---- word completion --------------------------------------------------
    // The language's priority words (sorted), none without the resource.
    virtual std::vector<std::string> PriorityWords(int32_t language);
};

TProofingData& ProofingData();
// nullptr puts the base answers back. The object stays the caller's.
void SetProofingData(TProofingData* data);
// Puts a unit's layer on top, made over the data in use when first plugged.
template <class TLayer>
void PlugProofingData(std::unique_ptr<TProofingData>& layer)
{
    if (!layer)
        layer = std::make_unique<TLayer>(&ProofingData());
    if (&ProofingData() != layer.get())
        SetProofingData(layer.get());
}

// The program's notifications (services; until installed: there are none).
struct TProofingNoticeServices {
    // Queues a notification of a kind with its text.
    void (*PostNotification)(uint8_t kind, const std::u16string& text) = [](uint8_t, const std::u16string&) {};
    // Removes the "missing proofing module" notifications of a language.
    void (*RemoveNotifications)(int32_t language) = [](int32_t) {};
};
extern TProofingNoticeServices ProofingNoticeServices;
