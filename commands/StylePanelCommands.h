#pragma once
// What the Styles panel does to a document: its commands on the
// highlighted style (new, modify, import, delete, re-base by a drop) each
// as one style-list step, and the paragraphs of a style, kept per document
// until its text or formats change so that enabling command 9620 reads a
// count instead of scanning.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"

class TDoc;
class TFormatStyleListInfo;

// The paragraphs the panels' selection commands search: the edited header
// or footer, else the main text and the notes.
void PanelSearchedParagraphs(TDoc& doc, int32_t& first, int32_t& last);
// The paragraphs of a style, each as a range over the paragraph (one
// character short where a table cell ends and the cell holds a paragraph
// of another style); table row-end marks never count.
const std::vector<TDocRange>& StyleParagraphRanges(TDoc& doc, int32_t style);
int32_t CountParagraphsOfStyle(TDoc& doc, int32_t style);

// 9600 a new style, 9601 the highlighted one edited, 9625 styles imported:
// true when a change was applied; the edited style (the first imported)
// becomes the document's panel style.
bool StylePanelEditStyle(TDoc& doc, int32_t command, int32_t highlighted);
// Deletes the highlighted style after the derived-styles question.
bool StylePanelDeleteStyle(TDoc& doc, int32_t highlighted);
// Applies a changed style list (operation 10), the view kept where it is.
void ApplyStyleListKeepingView(TDoc& doc, TFormatStyleListInfo* info);
// Deletes the named styles (and what derives from them) without asking,
// as one style-list step; true when any was deleted.
bool DeleteStylesByName(TDoc& doc, const std::vector<std::u16string>& names);
// Bases style on parent, refused (false) where the tree forbids it.
bool StylePanelDropStyle(TDoc& doc, int32_t style, int32_t parent);

// Drops the kept paragraphs whenever text or formats change.
void InstallStylePanelCommands();
