/*
 * Appends XML directly to one growing string, with a stack of open elements instead of a tree. A
 * start tag stays unclosed so that attributes can still be added; the first child, text, raw XML
 * or comment writes its ">". Attributes must therefore come before any content, as Attr does not
 * check this.
 */
#include "formats/markup/XMLStream.h"

#include <charconv>

TXmlStream& TXmlStream::Start(std::string_view name)
{
    // Saved before CloseTag, so that EndOrDrop can also undo the parent's ">".
    FOpen.push_back({name, Out.size(), FTagOpen});
    CloseTag();
    Out.push_back('<');
    Out.append(name);
    FTagOpen = true;
    return *this;
}

TXmlStream& TXmlStream::Attr(std::string_view name, std::string_view value)
{
    Out.push_back(' ');
    Out.append(name);
    Out.append("=\"");
    WriteXmlEscapedUtf8(Out, value, true);
    Out.push_back('"');
    return *this;
}

TXmlStream& TXmlStream::Attr(std::string_view name, std::u16string_view value)
{
    Out.push_back(' ');
    Out.append(name);
    Out.append("=\"");
    WriteXmlEscaped(Out, value, true);
    Out.push_back('"');
    return *this;
}

TXmlStream& TXmlStream::Attr(std::string_view name, int64_t value)
{
    char buf[24];
    // The longest int64_t takes 20 characters with its sign, so buf always suffices; r.ptr marks
    // the end, as no terminator is written.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    Out.push_back(' ');
    Out.append(name);
    Out.append("=\"");
    Out.append(buf, r.ptr);
    Out.push_back('"');
    return *this;
}

TXmlStream& TXmlStream::Text(std::u16string_view text)
{
    if (text.empty()) return *this;
    // The mark is an attribute, so it must precede CloseTag; text after earlier content gets none.
    if (FTagOpen && PreserveSpace && (text.front() == u' ' || text.back() == u' '))
        Out.append(" xml:space=\"preserve\"");
    CloseTag();
    WriteXmlEscaped(Out, text, false);
    return *this;
}

TXmlStream& TXmlStream::Text(std::string_view utf8)
{
    if (utf8.empty()) return *this;
    if (FTagOpen && PreserveSpace && (utf8.front() == ' ' || utf8.back() == ' '))
        Out.append(" xml:space=\"preserve\"");
    CloseTag();
    WriteXmlEscapedUtf8(Out, utf8, false);
    return *this;
}

TXmlStream& TXmlStream::End()
{
    if (FOpen.empty()) return *this;
    if (FTagOpen) {
        Out.append("/>");
        FTagOpen = false;
    } else {
        Out.append("</");
        Out.append(FOpen.back().Name);
        Out.push_back('>');
    }
    FOpen.pop_back();
    return *this;
}

TXmlStream& TXmlStream::EndOrDrop()
{
    if (FOpen.empty()) return *this;
    const TOpen& e = FOpen.back();
    // True only if nothing followed the name: from "<a", Start("b") gives "<a><b", 5 = 2 + 2 + 1,
    // and the resize restores "<a".
    if (FTagOpen && Out.size() == e.Before + (e.ParentOpen ? 2 : 1) + e.Name.size()) {
        Out.resize(e.Before);
        FTagOpen = e.ParentOpen;
        FOpen.pop_back();
        return *this;
    }
    return End();
}

TXmlStream& TXmlStream::Raw(std::string_view xml)
{
    if (xml.empty()) return *this;
    CloseTag();
    Out.append(xml);
    return *this;
}

TXmlStream& TXmlStream::Comment(std::string_view name, std::string_view value)
{
    CloseTag();
    Out.append("<!-- ");
    auto part = [&](std::string_view s) {
        for (char c : s) {
            // Comparing with Out's last character shortens any run of hyphens to one: "a--b"
            // becomes "a-b".
            if (c == '-' && Out.back() == '-') continue;
            Out.push_back(c);
        }
    };
    part(name);
    Out.push_back('=');
    part(value);
    Out.append(" -->");
    return *this;
}
