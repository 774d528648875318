#pragma once
// Every hook of the document library in one list: the slots through which it
// asks layers above it for what only they can do. The slots themselves are
// declared beside the code that calls them, each with what it does and what
// its default does until something fills it.
//
// InstallDocument() fills the slots the document library answers itself; the
// program's start-up (apps/zrv/Startup.cpp) runs every library's installer.
// The wiring test (tests/apps/WiringTest.cpp) checks that after start-up each
// slot listed here is filled or waits for a named unit in
// apps/zrv/waiting-hooks.txt, and that a hook struct has no member this list
// leaves out. A new slot goes into this list, and into an installer or the
// waiting list. The holders are declared in the headers that
// tests/apps/WiringDocument.cpp includes; this header includes none of them.

void InstallDocument();

// X(holder, slot): a slot of a hook struct; G(slot): a hook that stands
// alone; V(holder, member): a setting inside a hook struct, not a slot.
#define ZRV_DOCUMENT_HOOKS(X, G, V) \
    X(StatisticsServices, PlaceOf) \
    X(StatisticsServices, MouseBusy) \
    X(TextRecordServices, ResetLines) \
    X(TextRecordServices, RelayoutParagraph) \
    X(TextRecordServices, KeepMarkersAcrossMove) \
    X(TextRecordServices, PagesChanged) \
    X(SelectionServices, Repaint) \
    X(SelectionServices, MoveCaretTo) \
    X(SelectionServices, Paginate) \
    X(SelectionServices, EditedHeaderFooter) \
    X(SelectionServices, CurrentMouseTool) \
    X(SelectionServices, UpdateTypingLanguage) \
    X(TableLayoutServices, PlacedCell) \
    X(TableLayoutServices, EnsureLaidOut) \
    X(FormatRowsServices, NormalizeTable) \
    X(FormatRowsServices, FormatParagraphs) \
    X(NumberingServices, LayOutLabel) \
    X(NumberingServices, PictureHeight) \
    X(NumberingServices, CopyPictureBullet) \
    X(DispatchServices, ForgetJumpBack) \
    X(DispatchServices, ClearStatusMessage) \
    V(DispatchServices, ProgramStateWord) \
    X(UndoServices, EndTypingAnimation) \
    X(UndoServices, FieldSnapshot) \
    X(UndoServices, ActivateDocument) \
    X(DocServices, SpellCheckState) \
    X(DocServices, DefaultDocumentsFolder) \
    X(DocServices, TemplatesFolder) \
    X(DocServices, DaridoZodaPath) \
    X(DocServices, CreateDocForm) \
    X(DocServices, PrepareNewDocument) \
    X(DocServices, FindOpenDocument) \
    X(DocServices, EmptyLayoutPools) \
    X(DocServices, ProgressShown) \
    X(DocServices, BeginProgress) \
    X(DocServices, Progress) \
    X(DocServices, EndProgress) \
    X(StyleRecordServices, ApplyStyle) \
    X(StyleRecordServices, UpdateStyleFromFormat) \
    X(ShapeServices, InlinePosition) \
    X(ShapeServices, RebuildPicture) \
    V(ShapeServices, AutoAdjustPictureSize) \
    X(WordListServices, IsAbbreviation) \
    X(WordListServices, ComparisonForm) \
    X(WordListServices, IsMisspelled) \
    X(WordListServices, CutPossessive) \
    X(WordListServices, PumpAndTestEsc) \
    X(WordListServices, IsNeverReported) \
    X(TableTemplateServices, OpenTemplateDocument) \
    X(SectionServices, UpdatePages) \
    X(SectionServices, RecomputePageExtents) \
    G(AskReplaceStyle)

