#pragma once
// The OpenDocument reader's vocabulary: every element, attribute and keyword
// name it tests, in byte order, so that one binary search serves them all.
#include <string_view>

#include "formats/markup/ODT.h"

namespace odf {

inline constexpr std::string_view Names[OdfNameCount] = {
    "", "always", "center", "chapter", "char", "content:zrv", "dash", "dc:creator", "dc:date",
    "dc:description", "dc:subject", "dc:title", "document", "dot-dash", "dot-dot-dash", "dotted", "double",
    "draw:a", "draw:frame", "draw:g", "embossed", "end", "engraved", "fo:background-color", "fo:break-before",
    "fo:color", "fo:font-size", "fo:font-style", "fo:font-variant", "fo:font-weight", "fo:hyphenate",
    "fo:keep-together", "fo:keep-with-next", "fo:language", "fo:letter-spacing", "fo:line-height",
    "fo:margin-bottom", "fo:margin-left", "fo:margin-right", "fo:margin-top", "fo:orphans", "fo:page-height",
    "fo:page-width", "fo:text-align", "fo:text-indent", "fo:text-shadow", "fo:text-transform", "fo:widows",
    "justify", "long-dash", "meta:creation-date", "meta:initial-creator", "meta:keyword", "meta:print-date",
    "none", "normal", "nothing", "number:am-pm", "number:day", "number:day-of-week", "number:hours",
    "number:minutes", "number:month", "number:seconds", "number:text", "number:year", "page", "portrait",
    "right", "section", "small-caps", "solid", "space", "style:column", "style:column-sep", "style:columns",
    "style:default-style", "style:font-name", "style:font-relief", "style:letter-kerning",
    "style:line-height-at-least", "style:line-spacing", "style:num-format", "style:print-orientation",
    "style:style", "style:tab-stop", "style:tab-stop-distance", "style:tab-stops",
    "style:text-line-through-style", "style:text-line-through-type", "style:text-outline",
    "style:text-position", "style:text-scale", "style:text-underline-color", "style:text-underline-style",
    "style:use-window-font-color", "table:table", "table:table-cell", "table:table-column",
    "table:table-header-rows", "table:table-row", "text", "text:a", "text:author-initials",
    "text:author-name", "text:bibliography-mark", "text:bookmark", "text:bookmark-end", "text:bookmark-ref",
    "text:bookmark-start", "text:chapter", "text:character-count", "text:conditional-text",
    "text:creation-date", "text:creation-time", "text:creator", "text:database-display", "text:date",
    "text:description", "text:drop-down", "text:editing-cycles", "text:editing-duration", "text:expression",
    "text:file-name", "text:footnotes-position", "text:h", "text:image-count",
    "text:index-body", "text:index-title", "text:initial-creator", "text:keywords", "text:line-break",
    "text:list", "text:list-header", "text:list-item", "text:list-level-style-bullet",
    "text:list-level-style-image", "text:list-level-style-number", "text:meta", "text:modification-date",
    "text:modification-time", "text:note", "text:note-ref", "text:numbered-paragraph", "text:object-count",
    "text:outline-level-style", "text:p", "text:page-continuation", "text:page-count", "text:page-number",
    "text:page-variable-get", "text:paragraph-count", "text:placeholder", "text:print-date",
    "text:print-time", "text:printed-by", "text:reference-ref", "text:ruby", "text:ruby-base", "text:s",
    "text:section", "text:sender-city", "text:sender-company", "text:sender-country", "text:sender-email",
    "text:sender-fax", "text:sender-firstname", "text:sender-initials", "text:sender-lastname",
    "text:sender-phone-private", "text:sender-phone-work", "text:sender-position", "text:sender-postal-code",
    "text:sender-state-or-province", "text:sender-street", "text:sender-title", "text:sequence",
    "text:sequence-ref", "text:span", "text:start-numbering-at", "text:start-value", "text:subject",
    "text:tab", "text:table-count", "text:table-formula", "text:table-index", "text:table-of-content",
    "text:template-name", "text:text-input", "text:time", "text:title", "text:user-defined",
    "text:user-field-get", "text:user-field-input", "text:variable-get", "text:variable-input",
    "text:variable-set", "text:word-count", "true", "uppercase", "wave", "zxx",
};

consteval bool NamesAreSorted()
{
    for (int i = 1; i < OdfNameCount; ++i)
        if (!(Names[i - 1] < Names[i])) return false;
    return true;
}
static_assert(NamesAreSorted(), "the vocabulary must stay in byte order");

// The index of a name at compile time; a name missing from the table does not compile.
consteval int N(std::string_view name)
{
    int lo = 1, hi = OdfNameCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (Names[mid] == name) return mid;
        if (Names[mid] < name) lo = mid + 1;
        else hi = mid - 1;
    }
    throw "not in the vocabulary";
}

}
