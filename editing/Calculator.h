#pragma once
// Arithmetic written in the document: the selected lines are evaluated and
// their results added; the sum goes to the clipboard or over the selection.
#include <cstdint>
#include <string>
#include <string_view>

class TDoc;

// One evaluation's error: the message and the erroneous part of the text.
struct TCalcError {
    std::string Message;
    int32_t Start = 0;
    int32_t Length = -1; // -1: the whole text
};

// The state of one command: the total, whether a number had exactly two
// decimals, and the currency words seen (bit per index).
struct TCalcState {
    long double Total = 0;
    bool TwoDecimals = false;
    uint32_t Currencies = 0;
};

// Evaluates one text; false with the error filled when it fails.
bool EvaluateText(std::u16string_view text, long double& value, TCalcState& state, TCalcError& error);
// The sum as the command writes it: number format, decimals and currency.
std::u16string FormatCalcResult(const TCalcState& state);

// The Calculate command (4120).
void Calculate(TDoc& doc);
// Finds and selects an expression around the caret; false when there is none.
bool DetectExpression(TDoc& doc);
