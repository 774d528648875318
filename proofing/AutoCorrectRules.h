#pragma once
// What the AutoCorrect rules of one call share: the document, the position
// after the trigger character (rules move it when they insert or delete
// before it), the rules and mode of the call and the language's options.
#include <cstdint>
#include <string>

#include "document/Formats.h"
#include "document/Navigation.h"
#include "proofing/AutoCorrectEngine.h"

class TDoc;
class TAutocorrectLangOptions;

// The rules take a web address for one word whatever the edit option says.
constexpr bool kRulesWebWords = true;

struct TRuleContext {
    TRuleContext(TDoc& doc, TDocPos& pos, uint32_t rules, uint32_t mode, int32_t language);

    // The paragraph's text as it stands now (codes as their numbers, with the mark).
    std::u16string ParText() const;
    // The word before the position (empty when it lies in another paragraph).
    TDocPiece WordBeforeCaret(std::u16string& text) const;
    bool IsSymbolFontAt(int32_t offset) const;
    // fieldType 255: any field.
    bool IsInField(int32_t offset, int fieldType) const;
    bool SpellcheckerAccepts(std::u16string_view word) const;
    // Called before a rule's first change: false in a probe, which then
    // knows that the rule would change something.
    bool Commit()
    {
        if (!(Mode & amProbe))
            return true;
        WouldChange = true;
        return false;
    }
    // Offsets in the position's paragraph.
    void BeginChange(int32_t a, int32_t b);
    void EndChange(int32_t a, int32_t b);
    bool CharFormatHolds(int32_t start, int32_t end, const TCharFormat& format) const;
    bool ApplyCharFormatIfNeeded(int32_t start, int32_t end, const TCharFormat& format);
    void ReplaceText(int32_t start, int32_t end, std::u16string_view text);
    // ReplaceText as a change of its own, the new text selected after it.
    void ReplaceChange(int32_t start, int32_t end, std::u16string_view text);

    TDoc& Doc;
    TDocPos& Pos;
    uint32_t Rules;
    uint32_t Mode;
    int32_t Language;
    TAutocorrectLangOptions& Options;
    bool WouldChange = false;

private:
    // A probe changes nothing, so its rules share what they read.
    mutable bool FTextKept = false;
    mutable std::u16string FText;
    mutable int FWordKept = -1; // whether '/' separated words when kept; -1 none
    mutable std::u16string FWord;
    mutable TDocPiece FWordPiece{};
};

// The rules of the other units (spacing: rules 4-7; paragraphs: 11, 15, 16).
void RuleQuotes(TRuleContext& c);
void RuleRemoveSpaces(TRuleContext& c);
void RuleAddSpaces(TRuleContext& c);
void RuleNonBreakingSpace(TRuleContext& c);
void RuleLists(TRuleContext& c);
void RuleHorizontalLine(TRuleContext& c);
void RuleTables(TRuleContext& c);
// The dash set of the language data.
bool IsAutocorrectDash(char16_t ch);
// The straight quotation mark at index of the text t closes a quotation.
bool IsClosingQuotePosition(TRuleContext& c, const std::u16string& t, int32_t index);
