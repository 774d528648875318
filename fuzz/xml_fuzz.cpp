// Parses arbitrary bytes under each option set, writes the tree back and
// parses the result again.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/markup/XML.h"

// Parses the input after its first byte, writes the tree as text and parses that text with the
// default modes. Bits of the first byte choose the parse modes, the root's space flag and an
// option of the writer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    TXmlParseModes modes;
    modes.TrimText = flags & 1;
    modes.TextAsNodes = flags & 2;
    modes.Odf = flags & 4;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TXmlAttrStore attrs;
    TXML* root = ParseXmlData(text, attrs, modes);
    if (flags & 16)
        root->PreserveSpace = 1;
    std::string out;
    // The shared null node is not written; the second parse then gets empty text.
    if (root != NullXmlNode)
        WriteXmlNodeTo(out, root, root, flags & 8);
    std::u16string value;
    root->FindChild("a")->GetAttrW("b", value);
    ReleaseXmlTree(root);
    TXML* again = ParseXmlData(out, attrs);
    ReleaseXmlTree(again);
    return 0;
}
