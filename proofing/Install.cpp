/*
 * Connects the proofing code to the rest of the program by filling service slots that other
 * modules call. InstallProofing assigns those slots, and the work happens later, when a slot is
 * called. Slots that only report on or maintain existing spelling data accept a missing manager,
 * while word lookups ask for the manager and a checker of the language. RegisterProofingRoutines
 * registers the matching teardown as a done routine.
 */
#include "proofing/Hooks.h"

#include "document/DocDeps.h"
#include "editing/Format.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "document/DocEvents.h"
#include "document/Selection.h"
#include "document/WordList.h"
#include "proofing/AutoCorrect.h"
#include "proofing/Completion.h"
#include "proofing/AutoCorrectPass.h"
#include "proofing/Hyphenation.h"
#include "proofing/Languages.h"
#include "proofing/OverusedData.h"
#include "proofing/OverusedWords.h"
#include "proofing/SpellBackground.h"
#include "proofing/SpellcheckFrm.h"
#include "proofing/Spellcheck.h"

void InstallProofing()
{
    InstallSpellBackground();
    InstallHyphenation();
    InstallOverusedData();
    InstallAutocorrectData();
    ProofingServices.AdjustWordCase = AdjustWordCase;
    DocEvents.ViewChanged.Subscribe([](TDoc&, uint32_t what) {
        // The argument is a set of flags, so other changes of the view leave the completion list
        // open.
        if (what & vcTypingPopups)
            HideCompletionList();
    });
    // Paragraph stamps follow the manager's generation; before the manager
    // exists no paragraph has been checked.
    DocServices.SpellCheckState = [] {
        TSpellcheckManager* m = SpellcheckManagerIfAny();
        return m ? TSpellCheckState{m->Generation, int(m->Spellcheckers.size())} : TSpellCheckState{};
    };
    FormatServices.WordAt = [](TDoc& doc, const TDocPos& pos, int32_t language, TWordSpan& word) {
        int32_t s = 0, e = 0;
        return FindProofingWord(GetSpellcheckManager(), doc, pos, language, word, s, e);
    };
    // Word lists compare words as the language's spell checker spells them;
    // a word its code page cannot hold stays as it is.
    WordListServices.ComparisonForm = [](std::u16string& word, int32_t language) {
        TSpellchecker* sc = word.empty() ? nullptr : GetSpellcheckManager().GetSpellchecker(language, true);
        if (!sc)
            return;
        // The word goes to the checker's code page and back, and is replaced only if the round
        // trip returns it unchanged. Otherwise a lost character would make different words compare
        // as equal.
        const std::string ansi = sc->WideToAnsi(word);
        if (sc->AnsiToWide(ansi) == word)
            word = sc->AnsiToWide(sc->GetDictionaryCase(ansi));
    };
    WordListServices.IsMisspelled = [](std::u16string_view word, int32_t language) {
        TSpellchecker* sc = GetSpellcheckManager().GetSpellchecker(language, true);
        // Without a checker for the language no word is reported as misspelled.
        return sc && sc->CheckWord(sc->WideToAnsi(word), nullptr, true, nullptr, language) != crCorrect;
    };
    WordListServices.CutPossessive = [](std::u16string& word, int32_t language) {
        return NormalizeWord(word, language, true);
    };
    auto& options = OptionsHooks();
    options.ReconfigureSpelling = [] {
        if (TSpellcheckManager* m = SpellcheckManagerIfAny())
            m->ReloadLexicons();
    };
    options.SpellingDataChanged = [] {
        TSpellcheckManager* m = SpellcheckManagerIfAny();
        // With no manager there is nothing to save, so the answer is false.
        return m && m->DataChanged();
    };
    options.SaveSpellingData = [] {
        if (TSpellcheckManager* m = SpellcheckManagerIfAny())
            m->SaveData();
    };
}

void RegisterProofingRoutines()
{
    // Done routine 9: the spell checkers write their settings and dictionaries.
    RegisterDoneRoutine(9, "spell checking", [] {
        FreeCompletionList();
        FreeSpellcheckObjects();
        FreeAutocorrectPrompt();
        FreeAutocorrectManager();
        FreeOverusedWordsForm();
        FreeOverusedWordsData();
    });
}
