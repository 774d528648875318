#pragma once
// Rule-based base forms of English and French words, for telling whether
// two words are forms of one word (the overused-words tool, completion).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TWordForms = std::vector<std::pair<std::string, int32_t>>;

// Appends the word in lower case and its generated base forms, each with
// the object. grouping: word completion's grouping (no prefixes).
void GetWordForms(std::string_view word, int32_t language, int32_t object, TWordForms& out, bool grouping = false);
bool AreFormsOfOneWord(const std::string& word1, const std::string& word2, int32_t language);
// 0 all lower, 3 all upper, 1 some part capitalised, 2 otherwise.
int WordCaseClass(std::string_view word, int32_t language);
// Forgets the answers of AreFormsOfOneWord (the language data changed).
void ClearInflectionCache();
