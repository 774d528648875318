#pragma once
// Address books: plain text files of titled postal addresses in the user
// folder's "Address Books" tree. An entry is a title line followed by its
// address lines; entries are parted by empty lines. Books are written as
// UTF-8 (with a byte-order mark when not pure ASCII) through a new file
// renamed into place; a book without the mark reads as UTF-8 when it is
// valid UTF-8, else as Windows-1252.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TEnvAddress {
    std::u16string Name;    // the title, at most MaxAddressTitle characters
    std::u16string Address; // lines joined with CR LF, at most MaxAddressText
};
using TEnvAddressList = std::vector<TEnvAddress>;

constexpr size_t MaxAddressTitle = 128;
constexpr size_t MaxAddressText = 512;

// The entry with its title and address cut to their limits.
TEnvAddress LimitedAddress(std::u16string title, std::u16string address);

// The user folder + "Address Books/" (not created here).
std::u16string AddressBookFolder();
// Every "*.txt" in the folder tree, subfolders first.
std::vector<std::u16string> ListAddressBooks();
// The file name without folder and extension.
std::u16string AddressBookDisplayName(const std::u16string& path);

// Text of a contacts or book file: by its byte-order mark (UTF-8, UTF-16),
// else UTF-8 when valid, else Windows-1252.
std::u16string DecodeContactText(std::string_view bytes);
// False when the file cannot be read (text then empty).
bool ReadContactFile(const std::u16string& path, std::u16string& text);

// Appends the entries of a book's text (titles and addresses cut to their
// limits, entries without address dropped); no normalising.
void ParseAddressBook(std::u16string_view text, TEnvAddressList& list);
// Appends a book's entries and normalises the list; a missing or unreadable
// book adds nothing.
void LoadAddressBook(const std::u16string& fileName, TEnvAddressList& list);
// Drops repeats (title and address equal ignoring case), numbers repeated
// titles "Title (2)", "Title (3)" ... and sorts by title ignoring case.
void NormalizeAddressList(TEnvAddressList& list);
// The file's bytes for the entries in list order.
std::string AddressBookBytes(const TEnvAddressList& list);
// False when the book could not be written; the old file then stays.
bool SaveAddressBook(const std::u16string& fileName, const TEnvAddressList& list);

// Every CR LF CR LF becomes CR LF, space, CR LF (one pass left to right), so
// that an empty line typed inside an address does not end the entry.
std::u16string KeepEmptyAddressLines(std::u16string_view address);
// Every line break (CR LF, CR or LF) as CR LF, as edit boxes may give LF alone.
std::u16string WithCrLf(std::u16string_view text);
// An option text to store, each break as "||" (ExpandLineBreaksW reads it back).
std::u16string LinesToStoredText(std::u16string_view text);
