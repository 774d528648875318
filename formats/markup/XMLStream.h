#pragma once
// XML written straight into a byte string, element by element, for writers
// whose output is too large to build as a TXML tree first. The text rules
// are those of the tree writer: the same escaping, the same xml:space mark.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends the text escaped for element content or (attr) attribute values:
// control characters XML cannot carry are left out, a surrogate pair is one
// 4-byte sequence, a lone surrogate becomes U+FFFD.
void WriteXmlEscaped(std::string& out, std::u16string_view s, bool attr);
// The same for UTF-8 text.
void WriteXmlEscapedUtf8(std::string& out, std::string_view s, bool attr);

class TXmlStream {
public:
    // preserveSpace: text with a space at either end gets xml:space="preserve".
    explicit TXmlStream(bool preserveSpace = false) : PreserveSpace(preserveSpace) {}

    std::string Out;
    bool PreserveSpace;

    // Opens an element; attributes may follow until it gets content. The
    // name must live until the element ends (literals do).
    TXmlStream& Start(std::string_view name);
    TXmlStream& Attr(std::string_view name, std::string_view value);
    TXmlStream& Attr(std::string_view name, const char* value) { return Attr(name, std::string_view(value)); }
    TXmlStream& Attr(std::string_view name, std::u16string_view value);
    TXmlStream& Attr(std::string_view name, int64_t value);
    TXmlStream& Attr(std::string_view name, int32_t value) { return Attr(name, int64_t(value)); }
    // The element's text (before any child).
    TXmlStream& Text(std::u16string_view text);
    TXmlStream& Text(std::string_view utf8);
    // Ends the innermost open element: "/>" when it has no content.
    TXmlStream& End();
    // Ends the innermost element, or takes it back out when it got neither
    // attributes nor content.
    TXmlStream& EndOrDrop();
    // An empty element.
    TXmlStream& Empty(std::string_view name) { return Start(name).End(); }
    // An element with text only.
    TXmlStream& TextElement(std::string_view name, std::u16string_view text) { return Start(name).Text(text).End(); }
    // Finished XML from another stream, as content of the open element.
    TXmlStream& Raw(std::string_view xml);
    // "<!-- name=value -->", with "--" broken up.
    TXmlStream& Comment(std::string_view name, std::string_view value);
    int Depth() const { return int(FOpen.size()); }

private:
    void CloseTag()
    {
        if (FTagOpen) {
            Out.push_back('>');
            FTagOpen = false;
        }
    }
    struct TOpen {
        std::string_view Name;
        size_t Before;     // size of Out before Start
        bool ParentOpen;   // the parent's start tag was still open
    };
    std::vector<TOpen> FOpen;
    bool FTagOpen = false;
};
