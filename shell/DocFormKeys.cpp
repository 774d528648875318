// The document window's keys: the key decision chain, key release, dead
// keys, typed characters and characters entered by their code.
#include <algorithm>

#include "services/find_clip/ClipNamePopup.h"
#include "proofing/Completion.h"
#include <cstdio>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/EditBand.h"
#include "commands/HotKeys.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocProps.h"
#include "document/EditPositions.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/FontFallback.h"
#include "editing/StylesLists.h"
#include "formats/native/DocIO.h"
#include "formats/native/Encrypt.h"
#include "foundation/CharClasses.h"
#include "foundation/EntryPoints.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/PaintCaret.h"
#include "layout/ParLines.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "platform/HexDigits.h"
#include "platform/SysMetrics.h"
#include "layout/PaintDocView.h"
#include "layout/PostActions.h"
#include "document/DocDeps.h"
#include "platform/CharType.h"
#include "platform/CodePages.h"
#include "platform/Input.h"
#include "platform/Keyboard.h"
#include "platform/Unicode.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"
#include "resources/CommandIds.h"
#include "services/app/SoundEvents.h"
#include "shell/DocForm.h"
#include "shell/DocFormMouse.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormKeys.h"
#include "shell/HighlightLayers.h"
#include "shell/FastNav.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/DocDisp.h"
#include "services/find_clip/FindMatch.h"

namespace {

// The program state word: hot keys are suspended while a long analysis pumps messages.
constexpr uint16_t psKeyLock = 0x8000;

// While this bit is set, CNKeyDown reports every key as taken and KeyMessage returns before it
// dispatches anything.
bool KeyLocked() { return ProgramState().StateFlags & psKeyLock; }

// A synthetic message carries its shift bits in the upper half of LParam: 5 there means Shift and
// Ctrl (1 + 4). If that half is zero, the real keyboard state is read instead, so a synthetic key
// without modifiers still sees whatever keys are physically held.
uint8_t ShiftOf(const TMessage& m)
{
    // Synthetic messages of the layer carry the shift state above bit 32.
    if (const uint64_t s = uint64_t(m.LParam) >> 32)
        return uint8_t(s & 7);
    // The toolkit's shift state has the same bits: 1 Shift, 2 Alt, 4 Ctrl.
    return uint8_t(KeyboardShiftState() & (ssShift | ssAlt | ssCtrl));
}

// VK_SHIFT, VK_CONTROL and VK_MENU are consecutive codes, so a range test covers Shift, Ctrl and
// Alt.
bool IsModifierKey(int key) { return key >= VK_SHIFT && key <= VK_MENU; }

bool Customizing()
{
    return CommandHooks().CustomizingToolbars();
}

void AddEntropy(uint8_t b) { GetEncryptionManager().AddEntropy(b); }

// Without a hot key manager the key counts as not handled, and the caller goes on with its own
// chain.
bool HandleHotKey(uint8_t shift, int32_t key)
{
    THotKeyManager* m = GetHotKeyManager();
    return m && m->HandleKey(shift, key);
}

bool CommandEnabled(int32_t id)
{
    return HotKeyHooks().IsCommandEnabled(id);
}

void RunCommand(int32_t id)
{
    HotKeyHooks().ExecuteCommand(id);
}

// Both an undefined list attribute and a value of 0 mean that the paragraph has no list.
bool ParHasList(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    return !IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList) != 0;
}

// ---- sounds ----

const TShellSoundHooks& Sounds() { return ShellSoundHooks(); }

bool HasSound(int32_t e) { return Sounds().HasSound(e); }

void Play(int32_t e, bool interrupt, bool repeat = false)
{
    Sounds().Play(e, interrupt, repeat);
}

bool TypingSoundsOn() { return Sounds().TypingSoundsOn(); }

// A red mark of a checked paragraph ends right before the character just typed.
bool MisspellingEndsBeforeCaret(TDoc& doc)
{
    TPar* par = doc.Par(doc.Caret.Par);
    // The character just typed sits at Caret.Offset - 1, which is also where the word before it
    // ends. With "teh " at the start of a paragraph the caret is at 4, end is 3, and a mark whose
    // Second is 3 matches.
    const int32_t end = doc.Caret.Offset - 1;
    // The character before the separator must already be covered by a finished check, otherwise
    // the marks say nothing about it yet.
    if (!par || end < 1 || !par->IsRangeSpellChecked(end - 1, end) || !par->SpellMarks)
        return false;
    // The count field holds other bits as well, so it has to be masked before it can bound the
    // loop.
    const uint32_t count = par->SpellMarkCount & SpellMarkCountMask;
    for (uint32_t i = 0; i < count; ++i)
        if (par->SpellMarks[i].Kind == SpellMarkRed && par->SpellMarks[i].Second == end)
            return true;
    return false;
}

// The spell check of the word just typed (as you type): a separator ends
// the word and leaves it for the check; a word character that begins a new
// word checks the word before it at once.
void SpellAfterTyping(TDoc& doc, char16_t code, bool wordChar)
{
    // An apostrophe gets the sound test even when it counts as a word character, and then
    // continues below like any other one. The sound relies on marks already present, because the
    // word has not been checked again yet in this call.
    if (!wordChar || code == u'\'' || code == 0x2019) {
        if (MisspellingEndsBeforeCaret(doc) && HasSound(seMisspelledWord))
            Play(seMisspelledWord, true);
    }
    if (!wordChar) {
        // The separator ended the word: it is checked now that the caret is past it.
        RememberTypedWord(doc, false);
        TDocPos start;
        int32_t length = 0;
        // The check waits until the caret has really left the word: for a word at offset 0 with
        // length 5 the caret must be at 6 or beyond, or in another paragraph.
        if (CaretServices.TypedWordPending(doc, start, length) &&
            (doc.Caret.Par != start.Par || doc.Caret.Offset > start.Offset + length))
            CheckTypedWord(doc, true);
        return;
    }
    TSpellDocState& st = SpellStateOf(doc);
    if (SpellcheckAsYouTypeOn() && st.TypedWordPending) {
        TProofWord now;
        int32_t language = 0;
        GetSpellcheckManager().FindWordAt(doc, doc.Caret, now, language);
        // No word at the caret, or one that starts elsewhere than the pending word, means that a
        // new word has begun. If the start is the same, the user is still extending the pending
        // word and it is not checked yet.
        if (now.Span.Length == 0 || now.Span.Par != st.PendingWord.Par || now.Span.Offset != st.PendingWord.Offset) {
            // View updates are held during the check, and the paragraph is then repainted once,
            // from its start to the caret.
            doc.PushFlagOn(dfHoldViewUpdates);
            CheckTypedWord(doc, false);
            doc.PopFlag();
            TDocRange r;
            SetDocRange(doc.Caret.Par, 0, doc.Caret.Par, doc.Caret.Offset, r);
            RepaintRange(doc, r);
        }
        // Checking the word before changed no text: the word at the caret stays the one found.
        RememberTypedWordAtCaret(doc, now);
        return;
    }
    RememberTypedWord(doc, true);
}

} // namespace

// Maps a virtual key or a character code to its sound event; 0 means that the key has no sound of
// its own. TypeChar passes either kind of code, depending on how the character was entered.
int32_t KeySoundEvent(int32_t key)
{
    if (key == 32)
        return seSpace;
    if (key >= '0' && key <= '9')
        return seKey0 + (key - '0');
    // The letter events are consecutive and both cases share them, so 'C' and 'c' both give seKeyA
    // + 2.
    if (key >= 'A' && key <= 'Z')
        return seKeyA + (key - 'A');
    if (key >= 'a' && key <= 'z')
        return seKeyA + (key - 'a');
    if (key == 96)
        return seKey0;
    return 0;
}

// ---- the key decision chain --------------------------------------------------------------

namespace {

// Enter over the completion list: the candidate goes in as typed text.
void AcceptCompletionList(TDoc& doc)
{
    // A negative result leaves the editing time, the typed character count and the popups as they
    // were and plays no sound.
    const int32_t typed = AcceptCompletion(doc);
    if (typed < 0)
        return;
    AddEditingTime(doc);
    DocPropsOf(doc).TypedChars += typed;
    Play(seAutocorrect, true);
    DocEvents.ViewChanged.Raise(doc, vcTypingPopups);
}

} // namespace

// True means that the key is used up: KeyMessage then skips WMKeyDown and drops the character that
// follows. The tests run from the most specific taker to the most general one, and the first that
// matches wins, so the order of the branches decides what a key does.
bool TDocForm::CNKeyDown(uint16_t key, uint8_t shift)
{
    if (KeyLocked())
        return true;
    // While toolbars are being customized, F1 with a help context is the one key that still
    // reaches the hot keys.
    if (Customizing()) {
        THotKeyManager* m = GetHotKeyManager();
        if (key == VK_F1 && m && m->HelpContext)
            return m->HandleKey(shift, key);
        return false;
    }
    if (!CanUse())
        return false;
    TDoc& doc = *Doc;
    // The codes from VK_PRIOR to VK_DOWN are consecutive: Page Up, Page Down, End, Home and the
    // four arrows.
    if (key >= VK_PRIOR && key <= VK_DOWN)
        EndMultiSelectionOvertype(doc);
    ClearSearchAnchor(doc);
    // Auto-repeat sends further key-downs without a key-up, and WMKeyUp zeroes the count, so a
    // value above 1 marks a key being held. Modifiers are left out so that holding Shift does not
    // look like a repeat.
    if (!IsModifierKey(key)) {
        ++KeystrokeCount;
        EndTemporaryShow(doc);
    }
    AddEntropy(uint8_t(key));
    const uint32_t now = GetTicks();
    // The time between keystrokes is fed in as two bytes, low byte first. A second key within the
    // same tick adds no timing bytes, since the difference would be zero.
    if (now != LastEntropyTick) {
        const uint16_t d = uint16_t(now - LastEntropyTick);
        AddEntropy(uint8_t(d));
        AddEntropy(uint8_t(d >> 8));
        LastEntropyTick = now;
    }
    const bool alt = shift & hkAlt;
    // Home and End lie between the page keys and the arrows in code order, and this test leaves
    // them out.
    if (!alt && (key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN)))
        ForgetEditPosition(doc, doc.Caret);
    // TypeChar reads this to pick the sound of the key pressed rather than of the character it
    // produced.
    LastKey = key;
    // The clip-name popup takes its navigation keys and Enter.
    if (shift == 0 && ClipNamePopupKey(key))
        return true;
    // The completion list takes Enter and its navigation keys.
    if (shift == 0 && CompletionListVisible()) {
        if (key == VK_RETURN) {
            AcceptCompletionList(*Doc);
            return true;
        }
        // A key that the list does not want falls through to the normal chain while the list is
        // still open.
        if (CompletionListKey(key))
            return true;
    }

    const bool plainOrShift = (shift & ~hkShift) == 0;
    const bool selected = HasSelection(doc);
    // A copy, because the operations below may move doc.Caret while the branches still need the
    // paragraph where the key was pressed.
    const TDocPos caret = doc.Caret;
    bool handled = false;
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    // The shape branches require that no text is selected, and they come before the table branch,
    // so Tab steps through selected shapes even when the caret stands in a table.
    if (key == VK_TAB && plainOrShift && !selected && shapes && shapes->Count() > 0) {
        handled = TabBetweenShapes(doc, shift & hkShift);
    } else if (key >= VK_LEFT && key <= VK_DOWN && plainOrShift && !selected && shapes && shapes->Count() > 0) {
        handled = NudgeShapes(doc, key, shift & hkShift, NudgeStartTick);
    } else if (key == VK_TAB && plainOrShift && ParInTable(doc, caret.Par)) {
        if (shift & hkShift) {
            GoToPreviousCell(doc, caret.Par);
        } else {
            int32_t par = caret.Par;
            // Forward Tab runs this operation from whichever cell the caret is in; no test for the
            // last cell is made here.
            PerformOperation(&doc, TOpAddRowAfterLastCell{.Par = par});
        }
        // Tab in a table is used up even if the caret could not move, so it goes no further down
        // the chain.
        handled = true;
    } else if ((LiveOptions().Edit->Flags & eoListLevelKeys) && !selected && caret.Offset == 0 &&
               ((key == VK_BACK && CommandEnabled(cmPromoteListItem)) ||
                (key == VK_TAB && (CommandEnabled(cmPromoteListItem) || CommandEnabled(cmDemoteListItem))))) {
        // Tab gets here when either command is enabled, so at the start of a list item it is used
        // up even where only promoting is possible.
        RunCommand(key == VK_BACK ? cmPromoteListItem : cmDemoteListItem);
        handled = true;
    } else if (key == VK_BACK && !selected && caret.Offset == 0 && ParHasList(doc, caret.Par)) {
        if (CheckListFormatNotStyleControlled(doc))
            RunOperation(&doc, opRemoveLists);
        // Set even when the style check refuses, so that Backspace does not go on to the hot keys
        // and act on the text.
        handled = true;
    } else if (key == VK_RETURN && shift == 0 && !PendingDeadKey && (LiveOptions().Edit->Flags & eoEnterSelectsInstances) &&
               ShowsOccurrences(doc)) {
        SelectOccurrences(doc);
        handled = true;
    } else if (!PendingDeadKey) {
        // Hot keys run only with no dead key pending, since otherwise a command could come between
        // the dead key and the character it is about to form.
        handled = HandleHotKey(shift, key);
    } else if (key == VK_RETURN) {
        // Enter after a dead key first makes the system deliver the accent as a character. The
        // Enter itself, with its shift state, is kept for WMKeyUp, which runs it once the accent
        // has been typed.
        DeferredEnter = true;
        DeferredEnterShift = shift;
    }
    // A command may have left the document unusable, so nothing below may touch it. The key still
    // counts as taken.
    if (handled || !CanUse())
        return true;

    WORD k = key;
    if (DoKeyDown(k, TShiftState(shift)))
        return true;
    if (!CanUse())
        return false;

    // The flag tells the caret movement below to extend the selection. It is cleared again right
    // after the move, so it does not leak into later mouse handling.
    if ((shift & hkShift) && key >= VK_PRIOR && key <= VK_DOWN)
        MouseFlags |= mfShiftExtends;
    else
        MouseFlags &= ~mfShiftExtends;
    // The value 0x80000000 means that no column is remembered. The first vertical move computes
    // the column and later ones keep it, so the caret returns to it after crossing a short line.
    // Other keys, Home or a letter for instance, forget it; a bare modifier does not.
    if (alt) {
        if (!IsModifierKey(key)) {
            DesiredCaretX = int32_t(0x80000000);
            PageKeyColumn = RECT{};
        }
    } else if (key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) {
        if (DesiredCaretX == int32_t(0x80000000))
            ComputeDesiredCaretX();
    } else if (!IsModifierKey(key)) {
        DesiredCaretX = int32_t(0x80000000);
        PageKeyColumn = RECT{};
    }
    bool moved = false;
    if (key == VK_CAPITAL || key == VK_NUMLOCK) {
        // Only the first press counts, not the auto-repeat of a held key. The flag set here makes
        // TypeChar give the lock warning on the next character.
        if (KeystrokeCount <= 1) {
            if (TypingSoundsOn())
                Play(key == VK_CAPITAL ? seCapsLock : seNumLock, false);
            MouseFlags |= key == VK_CAPITAL ? mfCapsLockPressed : mfNumLockPressed;
        }
        moved = true;
    } else {
        moved = MoveCaretByKey(key, shift);
    }
    // The page column lasts through consecutive page keys only; any other key that gets this far
    // ends it.
    if (key != VK_PRIOR && key != VK_NEXT)
        PageKeyColumn = RECT{};
    MouseFlags &= ~mfShiftExtends;
    if (key >= VK_PRIOR && key <= VK_DOWN && CanUse())
        DocEvents.ViewChanged.Raise(*Doc, vcTypingPopups);
    return moved;
}

// Runs for keys that CNKeyDown did not take. The base class sees the key first, then Ctrl and Esc
// get their special meanings here.
void TDocForm::WMKeyDown(TMessage& m, uint8_t shift)
{
    const int key = int(m.WParam);
    if (key < 32 && !IsModifierKey(key))
        ++KeystrokeCount;
    // Any key other than Ctrl breaks the series of Ctrl taps that FastNavigationTrigger counts; a
    // tick of 0 means that no series is running.
    if (key != VK_CONTROL)
        if (THotKeyManager* hk = GetHotKeyManager())
            hk->CtrlReleaseTick = 0;
    TCommandForm::WndProc(m);
    if (Customizing() || !CanUse() || m.Result)
        return;
    (void)shift;
    if (key == VK_CONTROL) {
        // The drag turns into a copy at once, not at the next mouse move.
        if ((MouseFlags & mfTextDragPending) && (MouseFlags & mfDropCaretShown)) {
            MouseFlags |= mfTextDragCopy;
            SetDocCursor(*this, ciDupText);
            ShowDragMessage(*this);
        }
        return;
    }
    if (key == VK_ESCAPE) {
        // Each Esc leaves at most one state, tried in this order, so several nested states take
        // several presses. If Esc was already handled elsewhere the whole ladder is skipped once,
        // and the flag is cleared below so the next Esc works again.
        if (!(MouseFlags & mfEscHandled)) {
            // A shape whose wrap points are being edited leaves that state first.
            if (Doc->ActiveShape && GetCommandState(cmEditWrapPoints) == csChecked)
                RunCommand(cmEditWrapPoints);
            else if (CompletionListVisible())
                HideCompletionList();
            else if (GetCapture() == Handle())
                SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
            else if (GetCommandManager()->MouseToolMode != 0)
                RunCommand(cmMouseToolOff);
            else if (IsFullScreen())
                RunCommand(cmFullScreen);
            else if (Doc->View && ViewOf(*Doc).PrintPreview)
                RunCommand(cmPrintPreview);
            // The commands above can change the state of the window, so usability is tested again
            // before each use of the document.
            if (CanUse())
                EndMultiSelectionOvertype(*Doc);
            if (CanUse())
                UpdateCaretPending();
        }
        MouseFlags &= ~mfEscHandled;
    }
}

void TDocForm::WMKeyUp(TMessage& m, uint8_t shift)
{
    // A key-up ends both the auto-repeat count and the timing of a held arrow key that moves
    // shapes.
    KeystrokeCount = 0;
    NudgeStartTick = 0;
    THotKeyManager* hk = GetHotKeyManager();
    // While Alt typing is in progress the manager sees the key-up first. If it takes the key, even
    // a deferred Enter stays pending until a later key-up.
    if (hk && hk->AltTyping) {
        m.Result = hk->SysKeyUp(int32_t(m.WParam));
        if (m.Result)
            return;
    }
    const int key = int(m.WParam);
    if (key != VK_CONTROL && hk)
        hk->CtrlReleaseTick = 0;
    TCommandForm::WndProc(m);
    if (Customizing() || !CanUse())
        return;
    // The accent of the dead key has been typed by now, so the Enter kept back by CNKeyDown can
    // run with the shift state it was pressed with.
    if (DeferredEnter) {
        DeferredEnter = false;
        HandleHotKey(DeferredEnterShift, VK_RETURN);
        return;
    }
    if (key == VK_CONTROL) {
        // Releasing Ctrl during a text drag turns the copy back into a move. It returns here so
        // that the release is not counted as a Ctrl tap for fast navigation.
        if (MouseFlags & mfTextDragPending) {
            MouseFlags &= ~mfTextDragCopy;
            if (MouseFlags & mfDropCaretShown) {
                SetDocCursor(*this, ciDragText);
                ShowDragMessage(*this);
            }
            return;
        }
        FastNavigationTrigger(shift);
    }
}

void TDocForm::CNChar(TMessage& m)
{
    // The character that arrives completes or replaces the dead key, so hot keys work again from
    // the next key on.
    PendingDeadKey = 0;
    THotKeyManager* hk = GetHotKeyManager();
    // Read before it is cleared: a character that comes from digits typed on the keypad with Alt
    // held is dropped below instead of being typed here.
    const bool altNumber = hk && hk->AltKeypadKey;
    if (hk)
        hk->AltKeypadKey = false;
    WORD ch = WORD(m.WParam);
    char16_t c = char16_t(ch);
    if (DoKeyPress(c)) {
        m.Result = 1;
        return;
    }
    // Control codes such as Backspace, Tab, Enter and Esc also arrive as characters. They are
    // dropped because their keys have already gone through the key chain.
    if (Customizing() || !CanUse() || c < 32 || altNumber)
        return;
    int32_t result = 0;
    TypeChar(c, &result);
    m.Result = result;
    LastKey = 0;
}

void TDocForm::WMImeChar(TMessage& m)
{
    if (!CanUse())
        return;
    // The whole result string is fetched once, when the queue is empty. Each message then takes
    // one unit from the front, so the string is not read again until it is used up.
    if (PendingImeText.empty())
        PendingImeText = ImmGetResultString(Handle());
    if (!PendingImeText.empty()) {
        const char16_t unit = PendingImeText.front();
        PendingImeText.erase(0, 1);
        char code[16];
        // The leading "00" makes CharOfCode read the decimal number as a Unicode value: U+4E00
        // becomes "0019968" and comes back as 19968.
        std::snprintf(code, sizeof code, "00%d", int(unit));
        InsertCharCode(code);
        m.Result = 1;
        return;
    }
    // A character of another input road: typed as it comes.
    TMessage c{WM_CHAR, m.WParam, 0, 0};
    CNChar(c);
}

// Routes one keyboard message. A key-down goes through CNKeyDown and, if not taken, WMKeyDown; the
// character it generates follows as a separate message, and KeyTaken links the two.
void TDocForm::KeyMessage(TMessage& m)
{
    if (KeyLocked())
        return;
    const uint8_t shift = ShiftOf(m);
    THotKeyManager* hk = GetHotKeyManager();
    switch (m.Msg) {
    case WM_KEYDOWN: {
        // A key the chain took types no character.
        KeyTaken = false;
        // A hot key may close the document, and this window goes with it.
        const HWND self = Handle();
        if (CNKeyDown(uint16_t(m.WParam), shift)) {
            m.Result = 1;
            // If the window is gone, the object's members may be gone too, so nothing is written
            // to them. The handle was copied beforehand for this test.
            if (!IsWindow(self))
                return;
            KeyTaken = true;
            return;
        }
        if (CanUse() || !Doc)
            WMKeyDown(m, shift);
        return;
    }
    case WM_KEYUP:
        WMKeyUp(m, shift);
        return;
    case WM_CHAR:
        // Swallows one character after a taken key. The flag is also reset at each key-down, so a
        // taken key that produces no character cannot eat the character of a later key.
        if (KeyTaken) {
            KeyTaken = false;
            return;
        }
        CNChar(m);
        return;
    case WM_DEADCHAR:
        // A nonzero value holds back the hot keys in CNKeyDown until CNChar receives the resulting
        // character.
        PendingDeadKey = int32_t(m.WParam);
        TCommandForm::WndProc(m);
        return;
    case WM_IME_CHAR:
        WMImeChar(m);
        return;
    case WM_SYSKEYDOWN:
        KeystrokeCount += IsModifierKey(int(m.WParam)) ? 0 : 1;
        // A key that the manager does not take goes to the base class, which keeps the system's
        // own Alt keys working.
        m.Result = hk && CanUse() ? hk->SysKeyDown(int32_t(m.WParam), shift) : 0;
        if (!m.Result)
            TCommandForm::WndProc(m);
        return;
    case WM_SYSKEYUP:
        KeystrokeCount = 0;
        m.Result = hk ? hk->SysKeyUp(int32_t(m.WParam)) : 0;
        if (!m.Result)
            TCommandForm::WndProc(m);
        return;
    case WM_SYSCHAR: {
        m.Result = hk && CanUse() ? hk->SysChar(char16_t(m.WParam), shift) : 0;
        // Read and cleared at once, so it applies to this message alone. If Alt typing has
        // produced a character, the base class must not treat the same key as a menu letter.
        const bool produced = hk && hk->ProducedChar;
        if (hk)
            hk->ProducedChar = false;
        if (!m.Result && !produced)
            TCommandForm::WndProc(m);
        return;
    }
    default:
        TCommandForm::WndProc(m);
        return;
    }
}

// ---- typed characters --------------------------------------------------------------------

void TDocForm::TypeChar(char16_t code, int32_t* result)
{
    if (!CanUse())
        return;
    TDoc& doc = *Doc;
    // Both halves of a pair go in as one character.
    if (code >= 0xD800 && code <= 0xDBFF) {
        // Nothing is typed yet. The first half waits here, and the message is reported as handled,
        // until the second half arrives in the next call.
        PendingHighSurrogate = code;
        if (result)
            *result = 1;
        return;
    }
    std::u16string text(1, code);
    if (code >= 0xDC00 && code <= 0xDFFF) {
        // A second half with no first half waiting is dropped, as it would put a broken pair into
        // the text.
        if (!PendingHighSurrogate) {
            if (result)
                *result = 1;
            return;
        }
        // The text now holds both units, while code stays the second half in all the tests below.
        // U+1F600 arrives as D83D and then DE00, and code is DE00.
        text.insert(text.begin(), PendingHighSurrogate);
    }
    PendingHighSurrogate = 0;

    // A null result marks a character entered by its code, where no key was pressed; anything
    // above 127 then sounds like 65, the letter A. For a typed character the key decides: Shift+1
    // gives '!' but sounds as key 49, the digit 1. If LastKey is below 32, the character itself is
    // used.
    int32_t soundKey = result ? (LastKey < 32 ? int32_t(code) : LastKey) : (code > 127 ? 65 : int32_t(code));
    // Sounds follow the keys of a typewriter only; the character goes in regardless.
    const bool sounds = soundKey >= 32 && soundKey <= 255;
    const bool selected = HasSelection(doc);
    bool suspended = false;
    // Remembers that it suspended the sounds, so that the matching resume near the end runs only
    // when it is needed.
    auto suspendIfNoDevice = [&] {
        if (!Sounds().UsesSoundDevice()) {
            Sounds().Suspend(true);
            suspended = true;
        }
    };
    if (sounds) {
        // The Caps Lock warning applies to any printable character, the Num Lock warning to digits
        // alone.
        if ((((MouseFlags & mfCapsLockPressed) && code >= 32) ||
             ((MouseFlags & mfNumLockPressed) && code >= u'0' && code <= u'9')) &&
            HasSound(seLockWarning)) {
            Play(seLockWarning, true);
            suspendIfNoDevice();
        } else if (!selected && HasSound(seMarginBell) && NearRightMargin()) {
            Play(seMarginBell, false);
            suspendIfNoDevice();
        }
    }

    // Several ranges: each becomes a place to type at, in one step.
    bool multi = doc.Flag(dfMultiOvertype);
    // Stays true for later characters as well, as long as the document remains in this mode;
    // chainFirst is set only for the character that starts it.
    bool chainFirst = false;
    if (!multi && selected && SelectionRanges(doc).Count() > 1) {
        StartMultiSelectionOvertype(doc);
        multi = doc.Flag(dfMultiOvertype);
        chainFirst = multi;
    }
    if (multi) {
        // Two flags are pushed here and taken off together by PopFlags(2) after typing, followed
        // by one scroll and one repaint for all the ranges.
        doc.PushFlagsOn(dfNoRepaint, dfKeepView);
    } else if (const TGeneralOptions* g = LiveOptions().General; g && (g->FlagsDOff & dofTypingAnimation)) {
        ArmTypingAnimation(doc, code);
        if (TypingAnimationState(doc))
            SetTimer(Handle(), TypingAnimationTimer, TypingAnimationTick, nullptr);
    }
    // With a selection the old line is meaningless, so -1 switches off the carriage return sound
    // below.
    const int32_t lineBefore = selected ? -1 : doc.Caret.LineHint;
    const int32_t parBefore = doc.Caret.Par;

    // The lock warning concerns only the first character after the lock key was pressed.
    MouseFlags &= ~(mfCapsLockPressed | mfNumLockPressed);
    TMemory m;
    for (char16_t u : text)
        m.AddWord(u);
    uint32_t flags = 0;
    // If the id is the same after the operation, nothing was typed, and autocorrection, spelling
    // and the popups are skipped. It is read after the several ranges are prepared, so that step
    // does not count as typing.
    const uint32_t before = GetLastOperationId(&doc);
    // Digits are not letters here. Like spaces and punctuation they do not reveal the language
    // being typed, so the flag pushed below keeps the typing language as it is.
    const bool letter = IsCharAlphaNumericW(code) && !(code >= u'0' && code <= u'9');
    doc.PushFlagOn(dfMinimalScroll);
    if (!letter)
        doc.PushFlagOn(dfKeepTypingLanguage);
    const bool wordChar = !IsWordSeparator(code);
    // Set only around the operation, so that code run by it can tell that the caret is inside a
    // word being typed.
    SpellStateOf(doc).TypingInWord = wordChar;
    PerformOperation(&doc, TOpTypeText{.Text = &m, .Flags = flags});
    SpellStateOf(doc).TypingInWord = false;
    if (!letter)
        doc.PopFlag();
    doc.PopFlag();
    const bool changed = GetLastOperationId(&doc) != before;
    // Joins the typing to the preparation of the ranges. Without the id test, an older, unrelated
    // operation could be chained when nothing was typed.
    if (chainFirst && GetLastOperationId(&doc) != before)
        ChainLastOperation(&doc);
    MarkTypingStep(&doc, before, code);
    AddEditingTime(doc);
    ++DocPropsOf(doc).TypedChars;

    if (sounds && CanUse()) {
        int32_t event = KeySoundEvent(soundKey);
        if (event) {
            // The overtyping sound is used when characters still follow the caret in the
            // paragraph; the last position does not count.
            if (Overtyping() && !selected && doc.Caret.Offset < doc.GetParLength(doc.Caret.Par) - 1 &&
                HasSound(seOvertyping))
                event = seOvertyping;
            // The overtyping sound plays even with typing sounds switched off. An event without a
            // sound assigned falls back to the general keystroke sound.
            if (event == seOvertyping || TypingSoundsOn()) {
                if (!HasSound(event))
                    event = seKeystroke;
                const bool repeat =
                    KeystrokeCount > 1 && Sounds().LastKey() == soundKey;
                Sounds().SetLastKey(soundKey);
                Play(event, false, repeat);
            }
        }
        if (lineBefore >= 0 && doc.Caret.Par == parBefore && doc.Caret.LineHint == lineBefore + 1 &&
            TypingSoundsOn())
            Play(seCarriageReturn, false);
    }
    bool autocorrected = false;
    // Not done for several ranges. CanUse is tested again after the call because a correction may
    // run further operations.
    if (changed && CanUse() && !multi && AutoCorrectAfterTyping(doc, code, CaretOf(doc)) && CanUse()) {
        autocorrected = true;
        Play(seAutocorrect, true);
    }
    // Comes after autocorrection, so that the spelling check sees the corrected word and not the
    // one first typed.
    if (changed && CanUse())
        SpellAfterTyping(doc, code, wordChar);
    if (suspended)
        Sounds().Suspend(false);
    if (multi && CanUse()) {
        doc.PopFlags(2);
        ScrollToCaret(doc, smPlain);
        RepaintView();
    }
    if (CanUse())
        SettleTypingAnimation(doc);
    if (CanUse() && changed)
        ClipNamePopupAfterTyping(doc);
    // The clip-name popup goes first; the completion list is not offered while it is showing.
    if (CanUse() && changed && !multi && !ClipNamePopupVisible())
        CompletionAfterTyping(doc, autocorrected);
    if (result)
        *result = 1;
    LastKey = 0;
}

// ---- entry by code -----------------------------------------------------------------------

namespace {

// Code page 437's pictures for codes 1-31.
const char16_t kOemGlyphs[31] = {0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
                                 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
                                 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
                                 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Succeeds for 1 to 10 digits whose value fits in 32 bits. Each step is computed in 64 bits, so
// 4294967295 is accepted and 4294967296 is refused instead of wrapping round. On failure v may
// hold the part read so far.
bool ParseNumber(const std::string& t, bool hex, uint32_t& v)
{
    if (t.empty() || t.size() > 10)
        return false;
    v = 0;
    for (char c : t) {
        const int d = hex ? HexDigitValue(c) : c >= '0' && c <= '9' ? c - '0' : -1;
        if (d < 0)
            return false;
        const uint64_t n = uint64_t(v) * (hex ? 16 : 10) + uint64_t(d);
        if (n > 0xFFFFFFFFull)
            return false;
        v = uint32_t(n);
    }
    return true;
}

// The low word of the layout handle is its language. A language without an ANSI code page gives 0,
// and 1252 is used instead.
UINT AnsiCodePageOfLayout()
{
    const WORD lang = LOWORD(GetKeyboardLayout(0));
    const uint32_t cp = LanguageCodePage(lang);
    return cp ? cp : 1252;
}

} // namespace

// The character a code stands for: the OEM or ANSI byte, or the Unicode
// value; 0 for a code that is ignored.
uint32_t CharOfCode(const std::string& codeText, UINT ansiCodePage)
{
    std::string t = codeText;
    bool hex = false;
    if (!t.empty() && (t[0] == 'X' || t[0] == 'x')) {
        hex = true;
        t.erase(0, 1);
    }
    // The set is 0 for OEM, 1 for ANSI and 2 for Unicode, chosen by the number of leading zeros as
    // with Alt and the keypad. "130" is OEM byte 130, é; "0233" is ANSI byte 233, é in code page
    // 1252; "00233" is U+00E9, again é.
    int set = 0;
    if (!t.empty() && t[0] == '0') {
        set = 1;
        t.erase(0, 1);
        if (!t.empty() && t[0] == '0') {
            set = 2;
            t.erase(0, 1);
        }
    }
    uint32_t v = 0;
    if (!ParseNumber(t, hex, v))
        return 0;
    // No byte can hold such a value, so it is read as Unicode whatever the zeros say: "8364" gives
    // the euro sign.
    if (v >= 256)
        set = 2;
    // Up to U+10FFFF as Alt+X reads it; a lone surrogate is no character.
    const uint32_t top = hex ? 0x10FFFF : 0xFFFD;
    // Codes 1 to 31 are accepted for the OEM set alone, where they stand for pictures; the other
    // sets start at 32.
    if (v < (set == 0 ? 1u : 32u) || (set < 2 && v >= 256) || v > top || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    if (set == 2)
        return v;
    if (set == 0) {
        // The table starts at code 1, hence the shift by one: code 3 gives entry 2, the heart.
        if (v < 32)
            return kOemGlyphs[v - 1];
        const std::u16string u = zrv::platform::CodePageToUtf16(437, std::string(1, char(v)));
        return u.empty() ? 0 : (u[0] == 173 ? 31 : u[0]);
    }
    const std::u16string u = zrv::platform::CodePageToUtf16(ansiCodePage, std::string(1, char(v)));
    return u.empty() ? 0 : u[0];
}

void TDocForm::InsertCharCode(std::string codeText)
{
    if (!CanUse() || codeText.empty())
        return;
    TDoc& doc = *Doc;
    // An X with no digits is the request to convert what stands at the caret. ConvertCodeAtCaret
    // may call back here, but then with digits after the X, so the two do not loop.
    if (codeText == "X" || codeText == "x") {
        ConvertCodeAtCaret();
        return;
    }
    const uint32_t c = CharOfCode(codeText, AnsiCodePageOfLayout());
    if (!c)
        return;
    // Brings the typing format up to date first, because the font search below reads its font.
    UpdateCurrentFormat(doc, doc.Caret, false);
    // These four codes are accepted without asking whether a font has them.
    bool found = c == 16 || c == 160 || c == 173 || c == 8209;
    if (!found) {
        uint32_t probe = c;
        const int32_t current = doc.CurCharFormat[cpFont];
        found = FontHandleCoversChar(current, c) || FindFallbackFont({}, probe, current) != 0;
    }
    if (!found) {
        std::string shown = codeText;
        if (!shown.empty() && (shown[0] == 'X' || shown[0] == 'x'))
            shown.erase(0, 1);
        ShowMessageBoxFmt("No font on your system has a character with code %s.", shown, mkInformation, mbOK);
        return;
    }
    // Keeps the sounds off for the whole entry, so a pair does not sound and neither does a single
    // character.
    Sounds().Suspend(true);
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, giving
    // D83D and DE00. The order matters, as TypeChar keeps the first half and types on the second.
    if (c > 0xFFFF) {
        TypeChar(char16_t(0xD800 + ((c - 0x10000) >> 10)), nullptr);
        TypeChar(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)), nullptr);
    } else {
        TypeChar(char16_t(c), nullptr);
    }
    Sounds().Suspend(false);
}

// Works both ways: hexadecimal digits before the caret or in the selection become the character
// they stand for, and otherwise a character becomes its code. Repeating the command on "0041"
// therefore switches between the digits and "A".
void TDocForm::ConvertCodeAtCaret()
{
    TDoc& doc = *Doc;
    const TCompoundFragment& sel = SelectionRanges(doc);
    const bool selected = HasSelection(doc);
    TDocRange r{};
    if (selected) {
        // A code has to be one piece of text, so several ranges or a range that crosses paragraphs
        // are left alone.
        if (sel.Count() != 1 || sel.GetRange(0).Start.Par != sel.GetRange(0).End.Par)
            return;
        r = sel.GetRange(0);
    } else {
        if (doc.Caret.Offset == 0)
            return;
        r.End = doc.Caret;
        r.Start = doc.Caret;
        r.Start.Offset = std::max(0, doc.Caret.Offset - 8);
    }
    const TPar& p = *doc.Par(r.Start.Par);
    // One unit is copied for each position, so document offsets can index this string directly.
    std::u16string par;
    for (int32_t i = 0; i < p.Length; ++i)
        par += p.CharAt(i);
    std::u16string text = par.substr(size_t(r.Start.Offset), size_t(r.End.Offset - r.Start.Offset));
    if (!selected) {
        // Up to 4 digits before the caret, or 5-6 for codes above U+FFFF.
        size_t n = 0;
        while (n < text.size() && n < 6 && IsHexDigit(text[text.size() - 1 - n]))
            ++n;
        // Five or six digits are taken only if they really need that many: "1F600" is kept whole,
        // while "004E2D" has the value 4E2D and is cut to its last four digits.
        if (n > 4) {
            std::string digits;
            for (size_t i = text.size() - n; i < text.size(); ++i)
                digits += char(text[i]);
            uint32_t v = 0;
            if (!ParseNumber(digits, true, v) || v <= 0xFFFF)
                n = 4;
        }
        text = text.substr(text.size() - n);
        r.Start.Offset = r.End.Offset - int32_t(n);
    }
    // A single digit is treated as a character, not as a code: "5" becomes "0035".
    bool allHex = text.size() >= 2 && std::all_of(text.begin(), text.end(), IsHexDigit<char16_t>);
    uint32_t value = 0;
    if (allHex) {
        std::string digits;
        for (char16_t ch : text)
            digits += char(ch);
        allHex = ParseNumber(digits, true, value) && value >= 32 && value <= 0x10FFFF &&
                 !(value >= 0xD800 && value <= 0xDFFF);
        // A code below 32, such as "001F", changes nothing at all. Other unusable values, such as
        // the surrogate "D800", go on and have their last character converted when there is no
        // selection.
        if (!allHex && value < 32)
            return;
    }
    if (!allHex) {
        // The character before the caret (or the selected one) becomes its code.
        TDocRange one = r;
        if (!selected) {
            one.Start.Offset = r.End.Offset - 1;
            one.End.Offset = r.End.Offset;
        }
        uint32_t ch = par[size_t(one.Start.Offset)];
        // The unit before the caret is the second half of a pair, so the range is moved back to
        // take in the first half too. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200, which is
        // 1F600.
        if (ch >= 0xDC00 && ch <= 0xDFFF && one.Start.Offset > 0 && par[size_t(one.Start.Offset - 1)] >= 0xD800 &&
            par[size_t(one.Start.Offset - 1)] <= 0xDBFF) {
            --one.Start.Offset;
            ch = 0x10000 + ((uint32_t(par[size_t(one.Start.Offset)]) - 0xD800) << 10) + (ch - 0xDC00);
        } else if (ch >= 0xD800 && ch <= 0xDBFF && size_t(one.Start.Offset + 1) < par.size()) {
            // The selection begins with the first half, so the range must reach over the second
            // one as well, or half a pair would stay in the text.
            const uint32_t lo = par[size_t(one.Start.Offset + 1)];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                ch = 0x10000 + ((ch - 0xD800) << 10) + (lo - 0xDC00);
                one.End.Offset = one.Start.Offset + 2;
            }
        }
        if (ch < 32)
            return;
        char hexText[16];
        // At least four digits, in lower case: "A" gives "0041", and U+1F600 gives "1f600".
        std::snprintf(hexText, sizeof hexText, "%.4x", unsigned(ch));
        // The character is selected first, so that the operation below replaces it with its code.
        SetSelection(doc, one.Start.Par, one.Start.Offset, ssNoCommandRefresh, one.End.Offset, one.End.Par);
        std::u16string replacement;
        for (const char* p = hexText; *p; ++p)
            replacement += char16_t(*p);
        TMemory m;
        for (char16_t u : replacement)
            m.AddWord(u);
        uint32_t flags = 0;
        // Runs the operation directly and not through TypeChar, so the digits cause no
        // autocorrection, completion or key sounds and do not add to the count of typed
        // characters.
        PerformOperation(&doc, TOpTypeText{.Text = &m, .Flags = flags});
        return;
    }
    SetSelection(doc, r.Start.Par, r.Start.Offset, ssNoCommandRefresh, r.End.Offset, r.End.Par);
    std::string code = "X";
    std::string digits;
    for (char16_t ch : text)
        digits += char(ch);
    // CharOfCode takes two leading zeros as the sign for Unicode, so zeros are added until both
    // are there: "41" becomes "0041" and "1F600" becomes "001F600". Without them a short code
    // would be read as an OEM byte.
    while (digits.size() < 2 || digits.substr(0, 2) != "00")
        digits.insert(digits.begin(), '0');
    InsertCharCode(code + digits);
}

// ---- the margin bell and fast navigation ----------------------

namespace {
// Edit option: fast navigation off.
}

bool Overtyping() { return GetCommandManager()->InsertModeOverwrite; }

// Tells whether the caret is within the bell distance of the right edge of the text. When the
// position cannot be worked out the answer is no, so the bell stays silent.
bool TDocForm::NearRightMargin()
{
    if (!Doc)
        return false;
    TDoc& doc = *Doc;
    const TParFormat& f = doc.Par(doc.Caret.Par)->Format;
    // An undefined alignment counts as left. Centred and right-aligned text has no bell, since its
    // line does not grow from a fixed left edge.
    const int32_t align = IsParAttrUndefined(f, ppAlign) ? paLeft : GetParAttr(f, ppAlign);
    if (align != paLeft && align != paJustify)
        return false;
    TPar& p = *doc.Par(doc.Caret.Par);
    // The line number of the caret can be used as an index only if the paragraph is laid out and
    // still has that many lines.
    if (!(p.Flags & pfLaidOut) || doc.Caret.LineHint >= LineCount(p))
        return false;
    TLine* l = p.Lines->Obj<TLine>(doc.Caret.LineHint);
    if (!l || !l->Box)
        return false;
    TIntPoint at;
    const TCaretSize size;
    if (!CaretPixelOnLine(doc, *l, doc.Caret.Offset, doc.CurCharFormat.P, size, at))
        return false;
    const TBox& box = *l->Box;
    // The right text edge in view pixels: a box starting at 100, 600 wide and with a right margin
    // of 20, ends its text at 680. It has to be in the same coordinates as the caret position it
    // is compared with.
    const int32_t right = box.LocalToView(TIntPoint{0, 0}).X + (box.PixelBounds.Right - box.PixelBounds.Left) -
                          box.PixelMargins.Right;
    return PixelsToTwipsY(doc, right - at.X) <= LiveOptions().Edit->MargBellArea;
}

// UpdateWindow paints at once instead of waiting for the next paint message, so the result of
// typing shows immediately.
void TDocForm::RepaintView()
{
    if (HandleAllocated()) {
        InvalidateRect(Handle(), &TextArea, FALSE);
        UpdateWindow(Handle());
    }
}

// Opens fast navigation on the third Ctrl release in a row, each within the double-click time of
// the one before. The first sets the count to 1, the second raises it to 2, and the third finds 2
// and shows it.
void TDocForm::FastNavigationTrigger(uint8_t shift)
{
    THotKeyManager* hk = GetHotKeyManager();
    if (!hk || !Doc)
        return;
    // In these situations a release does not count and also ends a series already begun, so its
    // taps are not added to later ones.
    if (ViewOf(*Doc).EditedHeaderFooter || (shift & (hkShift | hkAlt)) ||
        (LiveOptions().Edit->Flags & eoNoFastNavigation) || GetCapture()) {
        hk->CtrlReleaseTick = 0;
        return;
    }
    const uint32_t now = GetTicks();
    if (!hk->CtrlReleaseTick || now - hk->CtrlReleaseTick > uint32_t(GetDoubleClickTime())) {
        hk->CtrlReleaseTick = now;
        hk->CtrlReleaseCount = 1;
    } else if (hk->CtrlReleaseCount >= 2) {
        hk->CtrlReleaseTick = 0;
        hk->CtrlReleaseCount = 0;
        ShowFastNavigation();
    } else {
        hk->CtrlReleaseTick = now;
        ++hk->CtrlReleaseCount;
    }
}

// ---- start-up ------------------------------------------------------------------------------

void InstallDocFormKeys()
{
    // Fills the hooks through which other parts reach the document window. The functions look up
    // the active document or the form when they are called, so they can be installed before any
    // document exists.
    THotKeyHooks& h = HotKeyHooks();
    h.HasActiveDocument = [] { return GetActiveDoc() != nullptr; };
    h.ActiveDocumentFocused = [] {
        TDocForm* f = GetActiveDocForm();
        return f && f->HandleAllocated() && GetFocus() == f->Handle();
    };
    h.InsertCharCode = [](const std::string& code) {
        if (TDocForm* f = GetActiveDocForm())
            f->InsertCharCode(code);
    };
    h.GoToFastNavMark = GoToFastNavMark;
    h.AddEntropy = AddEntropy;
    h.NoteUserActivity = NoteUserActivity;
    EditingServices.KeyboardLanguage = [] { return int32_t(LOWORD(GetKeyboardLayout(0))); };
    CaretServices.Overtype = [](TDoc&) { return Overtyping(); };
    CompletionServices.PositionX = [](TDoc& doc, const TDocPos& pos, int& x) {
        TDocForm* f = FormOf(&doc);
        TIntRect r;
        if (!f || !f->HandleAllocated() || !doc.View || !GetCaretPixelRect(doc, pos, r))
            return false;
        // Only the horizontal position is wanted, so y is left at 0. Scrolling is subtracted first
        // because ClientToScreen expects window coordinates.
        POINT p{r.Left - ViewOf(doc).ScrollOrigin.X, 0};
        ClientToScreen(f->Handle(), &p);
        x = int(p.x);
        return true;
    };
    CompletionServices.SuggestionSound = [] { Play(seVudovUzoz, false); };
    CompletionServices.Accept = [] {
        if (TDoc* doc = GetActiveDoc())
            AcceptCompletionList(*doc);
    };
    CaretServices.PrefersLineEnd = [](TDoc& doc) {
        const TDocForm* f = FormOf(&doc);
        return f && f->PreferLineEnd;
    };
    // An opened document's caret goes to its stored place, which also reads
    // the typing format there: the first key typed takes the text's look.
    DocIOHooks.SetUpView = [](TDoc* doc, int32_t par, int32_t offset) {
        if (!doc || doc->ParCount() == 0)
            return;
        // A stored place may no longer fit the text, so it is moved to the nearest valid one:
        // paragraph 12 of a document with 10 becomes index 9. The empty document has returned
        // above, which keeps the upper bound from being -1.
        par = std::clamp(par, 0, doc->ParCount() - 1);
        offset = std::clamp(offset, 0, std::max(0, doc->GetParLength(par) - 1));
        const bool start = par == 0 && offset == 0;
        // For the very start of the document the view is kept as it is while the caret is set; any
        // other place may scroll into view.
        if (start)
            doc->PushFlagOn(dfKeepView);
        MoveCaretTo(*doc, par, offset, 0);
        if (start)
            doc->PopFlag();
    };
    PostActionServices.ResetCaretColumn = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc)) {
            // The same marker for no remembered column that CNKeyDown uses, so the next vertical
            // move computes it afresh.
            f->DesiredCaretX = int32_t(0x80000000);
            f->PageKeyColumn = RECT{};
        }
    };
}
