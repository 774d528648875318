#pragma once
// Contacts exported by other programs turned into address-book entries:
// comma-separated files (a header of field names, one record a line, the
// chosen fields arranged on up to six address lines) and vCard files
// (versions 2.1, 3.0 and 4.0).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/app/AddressBook.h"

// ---- CSV --------------------------------------------------------------------

// The header (Rows[0]) and the records, each cut or padded to the header's
// field count.
struct TCsvTable {
    std::vector<std::vector<std::u16string>> Rows;
};

// Splits a file's text into fields: ",", ";" and listSeparator (when below
// 256) separate; a field that starts with a double quote runs to the
// closing quote, holding separators, line breaks and "" for one quote.
// Empty lines are dropped. False when fewer than two lines remain or the
// header has fewer than two fields.
bool ParseCsvText(std::u16string_view text, char16_t listSeparator, TCsvTable& table);

// The chosen fields (header indices, in layout order) and the address line
// (0-6) of each.
struct TCsvChoice {
    std::vector<int> Fields;
    std::vector<int> Lines;
};

// The choice the dialog starts with: the remembered names (stored form,
// "||" between names) with the remembered layout when it fits, else the
// English or French default sets, else nothing.
TCsvChoice InitialCsvChoice(const std::vector<std::u16string>& header, std::u16string_view storedNames,
                            std::string_view storedLayout);
// The layout given to n freshly ticked fields: the first on line 0, the
// middle ones two a line up to line 5, the last one below the one before.
std::vector<int> DefaultCsvLines(size_t n);
// Moves chosen field `from` to `line` (0-5), before the `position`-th other
// field of that line, then lifts all lines so that the first is line 0.
void MoveCsvField(TCsvChoice& choice, size_t from, int line, int position);
// The layout as remembered: one digit a field.
std::string CsvLayoutString(const TCsvChoice& choice);
// The stored names ("||" between them).
std::u16string CsvStoredNames(const TCsvChoice& choice, const std::vector<std::u16string>& header);

// Whether each record (Rows[1..]) is imported under the choice.
std::vector<bool> CsvImportedRecords(const TCsvTable& table, const TCsvChoice& choice);
// One record's address, lines joined with CR LF.
std::u16string BuildCsvAddress(const std::vector<std::u16string>& record, const TCsvChoice& choice);
// The entries of every imported record, in file order.
TEnvAddressList CsvAddresses(const TCsvTable& table, const TCsvChoice& choice);

// ---- vCard --------------------------------------------------------------------

// One entry per contact with a postal address: the title is the formatted
// name (else the structured name), the address the name, the street, the
// locality, region and postal code, and the country; a home address goes
// before a work one.
TEnvAddressList ParseVCards(std::string_view bytes);
