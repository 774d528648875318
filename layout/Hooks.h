#pragma once
// Every hook of the layout library in one list: the slots through which it
// asks layers above it for what only they can do. The slots themselves are
// declared beside the code that calls them, each with what it does and what
// its default does until something fills it.
//
// InstallLayout() fills the slots the layout library answers itself; the
// program's start-up (apps/zrv/Startup.cpp) runs every library's installer.
// The wiring test (tests/apps/WiringTest.cpp) checks that after start-up each
// slot listed here is filled or waits for a named unit in
// apps/zrv/waiting-hooks.txt, and that a hook struct has no member this list
// leaves out. A new slot goes into this list, and into an installer or the
// waiting list. The holders are declared in the headers that
// tests/apps/WiringLayout.cpp includes; this header includes none of them.

void InstallLayout();

// X(holder, slot): a slot of a hook struct; G(slot): a hook that stands
// alone; V(holder, member): a setting inside a hook struct, not a slot;
// S(holder, slot): a seam, which starts as layout's own routine and keeps it
// in the program (tests put stand-ins in).
#define ZRV_LAYOUT_HOOKS(X, G, V, S) \
    X(ViewPaintServices, UnprintableMargins) \
    S(ShapeLayoutServices, Paginate) \
    V(ShapeLayoutServices, KeepShapePositions) \
    X(CaretServices, FocusedWindow) \
    X(CaretServices, CancelMouseModes) \
    X(CaretServices, PrefersLineEnd) \
    X(CaretServices, DraggingSelection) \
    X(CaretServices, KeyboardOvershoot) \
    X(CaretServices, Overtype) \
    X(CaretServices, TypedWordPending) \
    X(CaretServices, CheckTypedWord) \
    X(CaretServices, StartOccurrenceSearch) \
    X(CensusServices, Inform) \
    X(CaretServices, RememberEditPosition) \
    X(CaretServices, LeaveHeaderFooterEditing) \
    S(CaretServices, UpdateClock) \
    S(LinePaintServices, IsParagraphDimmed) \
    X(LinePaintServices, SpellcheckRunning) \
    X(LinePaintServices, SpellcheckState) \
    X(LinePaintServices, CheckSpelling) \
    S(LinePaintServices, AddToSelectionRegion) \
    S(LinePaintServices, CollectFields) \
    S(LinePaintServices, IsPictureSelected) \
    S(LinePaintServices, CanCollapseHeading) \
    X(LinePaintServices, HeadingUnderMouse) \
    X(LinePaintServices, TypingEffectOf) \
    S(LinePaintServices, SelectsListLabels) \
    X(ViewPaintServices, GetWindowDC) \
    X(ViewPaintServices, ReleaseWindowDC) \
    X(ViewPaintServices, TextAreaOrigin) \
    X(ViewPaintServices, HideOverlays) \
    X(ViewPaintServices, ShowCaret) \
    X(ViewPaintServices, RefreshRulers) \
    X(ViewPaintServices, PagesAdded) \
    X(ViewPaintServices, StopTypingAnimation) \
    X(ViewPaintServices, ApplyViewOptions) \
    X(ViewPaintServices, PaintingPreviewImage) \
    X(ViewPaintServices, ComputeSpotlight) \
    X(ViewPaintServices, PaintSpotlight) \
    X(ViewPaintServices, SpotlightWantsSecondPaint) \
    V(ViewPaintServices, BlinkFrameColor) \
    V(ViewPaintServices, HandleFillColor) \
    S(CollapsedHeadingServices, FindRange) \
    X(CollapsedHeadingServices, RestartSpellCheck) \
    X(CollapsedHeadingServices, ResetOccurrenceSearch) \
    X(CollapsedHeadingServices, ClearFindHighlight) \
    X(CollapsedHeadingServices, StopOccurrenceSearch) \
    X(CollapsedHeadingServices, NoteFindPanelChange) \
    X(CollapsedHeadingServices, WordFrequenciesStale) \
    S(LineServices, InlineObject) \
    S(LineServices, SetFittedScale) \
    S(LineServices, NoteReference) \
    S(LineServices, NoteRefText) \
    X(LineServices, HyphenationPoints) \
    X(LineServices, ManualHyphenation) \
    X(LineServices, UpdatePageFields) \
    S(LineServices, DropCapLineHeight) \
    V(LineServices, DirectWriteReady) \
    V(LineServices, TextRendering) \
    X(ViewWindowHooks, Repaint) \
    X(ViewWindowHooks, ScrollContents) \
    X(ViewWindowHooks, UpdateScrollBars) \
    X(ViewWindowHooks, RecreateCaret) \
    X(ViewWindowHooks, DropLayout) \
    X(ViewWindowHooks, PagesArranged) \
    X(ViewWindowHooks, HideCaret) \
    X(ViewWindowHooks, LocateCaret) \
    X(ViewWindowHooks, IsActiveDocument) \
    X(ViewWindowHooks, SideBySidePartner) \
    X(ViewWindowHooks, Unsplit) \
    X(ViewWindowHooks, RefreshPageFields) \
    X(ViewWindowHooks, ArrangeControls) \
    X(ViewWindowHooks, Activate) \
    X(ViewPaintServices, HighlightLayerShows) \
    X(ViewPaintServices, SwapHighlightFragments) \
    X(ViewPaintServices, TemporaryShowState) \
    X(ScrollServices, ToolbarCover) \
    X(ScrollServices, PaddedBorder) \
    X(ScrollServices, SpotlightRangeChanged) \
    X(PostActionServices, ClearTableBorderDrag) \
    X(PostActionServices, ResetCaretColumn) \
    X(PostActionServices, DraggingShape)

