/*
 * Lets the user edit a spellchecker's list of typed words and add the document's selection to it,
 * as two registered commands. Both pick a language, ask the spellcheck manager for that language's
 * checker, and wait for its completion words to load before they touch Typed. The controls added
 * to the list editor write straight into the live edit options and the checker while the dialog is
 * open, so EditVudovUzozList takes copies first and puts them back on cancel. The installer also
 * gives the completion code its way to run commands and draw their images.
 */
#include "commands/CompletionCommands.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "commands/HotKeyDialogs.h"
#include "commands/ProofingTools.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/ValEdit.h"
#include "layout/PaintLine.h"
#include "proofing/Completion.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"
#include "resources/CommandIds.h"
#include "services/app/StrListEdit.h"

namespace {

constexpr int kVudovUzozHelp = 20010;
// Used both as the index into OptionalMessages and as the id passed to ShowOptionalMessage, so the
// two must stay in step.
constexpr int kNeedsSpellingMsg = 32;

// Checking as you type on, as the options say, for every open document.
void TurnSpellcheckAsYouTypeOn()
{
    if (TGeneralOptions* g = LiveOptions().General)
        g->SCFlags |= soAsYouType;
    LinePaintOptions.BackgroundSpellcheck = true;
    for (TDoc* d : ProofingServices.OpenDocuments())
        RestartBackgroundSpellcheck(*d);
}

// The options block above the list editor's own controls.
void AddVudovUzozBlock(TStrLstEditForm* f, TSpellchecker& sc)
{
    // Without live edit options these controls have nothing to show or change, so the dialog stays
    // the plain list editor.
    TEditOptions* e = LiveOptions().Edit;
    if (!e)
        return;
    const int margin = ScaleByUIFont(8), row = ScaleByUIFont(22);
    TCheckBox* enable = f->NewCheck(f, u"E&nable Vudov Uzoz", 0, false);
    TCheckBox* collect = f->NewCheck(f, u"&Collect words for Vudov Uzoz", 0, false);
    TCheckBox* exclude = f->NewCheck(f, u"Exclude &password-protected documents", 0, false);
    TLabel* lengthLbl = f->NewLabel(f, u"Suggestions must be &longer\nthan the typed word by at least");
    TValEdit* length = f->NewNumber(f, 0, 1, 20, 0, u"", 1);
    TLabel* tail = f->NewLabel(f, u"character(s)");
    lengthLbl->FocusControl = length;
    for (TCheckBox* b : {enable, collect}) {
        TFontStyles st = b->Font()->Style();
        b->Font()->SetStyle(st | fsBold);
    }
    const int width = f->ClientWidth() - 2 * margin;
    enable->SetBounds(margin, margin, width, row);
    collect->SetBounds(margin, margin + row, width, row);
    exclude->SetBounds(margin + ScaleByUIFont(16), margin + 2 * row, width - ScaleByUIFont(16), row);
    lengthLbl->SetBounds(margin, margin + 3 * row, ScaleByUIFont(230), 2 * row - ScaleByUIFont(8));
    length->SetBounds(margin + ScaleByUIFont(236), margin + 3 * row + ScaleByUIFont(6), ScaleByUIFont(50), row);
    tail->SetBounds(margin + ScaleByUIFont(292), margin + 3 * row + ScaleByUIFont(9), ScaleByUIFont(80), row);
    // Three check box rows plus two for the two-line label. Where scaling leaves sizes unchanged
    // this is 8 + 5 * 22 = 118 pixels.
    const int height = margin + 5 * row;
    // The form's controls now include the six made above, so they are left out by pointer. A
    // control added to this block must join the test too, or it is pushed down with the list
    // editor's own.
    for (int i = 0; i < f->ControlCount(); ++i) {
        TControl* c = f->Controls(i);
        if (c != enable && c != collect && c != exclude && c != lengthLbl && c != length && c != tail)
            c->SetBounds(c->Left(), c->Top() + height, c->Width(), c->Height());
    }
    f->SetClientSize(f->ClientWidth(), f->ClientHeight() + height);
    // The values go in before the handlers are attached, so filling the boxes can't raise the
    // spelling question or write to the options.
    enable->SetChecked(e->Flags & eoVudovUzoz);
    collect->SetChecked(sc.CollectsWords);
    exclude->SetChecked(e->Flags & eoVudovUzozNoEncrypted);
    // A stored 0 shows as 1 and a stored 35 as 20; the option itself keeps its value until the
    // field changes.
    length->SetValue(std::clamp(e->SuggAddedLength, 1, 20));
    // Captured by value because the handlers run after this function has returned; what is copied
    // are pointers to the controls.
    auto update = [=] {
        const bool on = enable->Checked();
        collect->SetEnabled(on);
        length->SetEnabled(on);
        lengthLbl->SetEnabled(on);
        exclude->SetEnabled(on && collect->Checked());
    };
    update();
    enable->TabOrder = 0;
    TSpellchecker* checker = &sc;
    enable->OnClick = [=](TObject*) {
        // If the user declines, the box is unticked and the test below clears the flag, as it
        // reads the box's final state and not the click.
        if (enable->Checked() && !LinePaintOptions.BackgroundSpellcheck) {
            if (ShowOptionalMessage(OptionalMessages[kNeedsSpellingMsg].Text, mkConfirmation, kNeedsSpellingMsg) ==
                mrYes)
                TurnSpellcheckAsYouTypeOn();
            else
                enable->SetChecked(false);
        }
        if (enable->Checked())
            e->Flags |= eoVudovUzoz;
        else
            e->Flags &= ~eoVudovUzoz;
        update();
    };
    collect->OnClick = [=](TObject*) {
        if (checker->CollectsWords != collect->Checked()) {
            checker->CollectsWords = collect->Checked();
            checker->Modified = true;
        }
        update();
    };
    exclude->OnClick = [=](TObject*) {
        if (exclude->Checked())
            e->Flags |= eoVudovUzozNoEncrypted;
        else
            e->Flags &= ~eoVudovUzozNoEncrypted;
    };
    // Invalid text leaves the last good length in place; the dialog's check then finds the field
    // still invalid.
    length->OnValChange = [=](TObject*) {
        if (length->IsValid())
            e->SuggAddedLength = std::clamp(int32_t(length->Value()), 1, 20);
    };
}

} // namespace

void EditVudovUzozList(TDoc& doc)
{
    const int32_t language = SelectionLanguage(doc);
    TSpellchecker* sc = GetSpellcheckManager().GetSpellchecker(language, true);
    if (!sc) {
        // In the second message %0:s names the first argument again, so one language name fills
        // both places.
        if (language == 1024)
            ShowInfoBox("Vudov Uzoz is not available for text fragments marked with the \"<none>\" language.");
        else
            ShowInfoBoxFmtW("Vudov Uzoz is not available for the \"%s\" language because you do not have a "
                            "spellchecker for this language. Please install a spellchecker for \"%0:s\" first.",
                            GetLanguageName(language));
        return;
    }
    sc->WaitForCompletionLoad();
    TEditOptions* e = LiveOptions().Edit;
    // With no edit options this is a default value that is not read, since the restore below tests
    // e as well.
    const TEditOptions saved = e ? *e : TEditOptions{};
    const bool savedCollect = sc->CollectsWords;
    std::vector<std::u16string> items;
    for (const std::string& w : sc->Typed.Words())
        items.push_back(sc->AnsiToWide(w));
    const std::vector<std::u16string> before = items;
    const bool ok = EditStringListDialog(
        items, nullptr, u"Vudov Uzoz - " + GetLanguageName(language), u"Typed &words and phrases:", kVudovUzozHelp,
        true,
        [](const std::u16string& text) { return !text.empty() && text.size() <= size_t(MaxCompletionEntry); },
        [](TStrLstEditForm* f) {
            // The length field is local to AddVudovUzozBlock, so it is found by its type. The
            // first invalid number field gets the focus and fails the check.
            for (int i = 0; i < f->ControlCount(); ++i)
                if (auto* v = dynamic_cast<TValEdit*>(f->Controls(i)); v && !v->IsValid()) {
                    v->SetFocus();
                    return false;
                }
            return true;
        },
        [sc](TStrLstEditForm* f) { AddVudovUzozBlock(f, *sc); });
    // Only the two bits this dialog edits are taken from the copy; the other flags keep their
    // present value, so a change made elsewhere meanwhile survives.
    if (!ok) {
        if (e) {
            e->Flags = (e->Flags & ~(eoVudovUzoz | eoVudovUzozNoEncrypted)) |
                       (saved.Flags & (eoVudovUzoz | eoVudovUzozNoEncrypted));
            e->SuggAddedLength = saved.SuggAddedLength;
        }
        sc->CollectsWords = savedCollect;
        return;
    }
    // Cleared on OK even if the enable box is unticked. Cancel leaves it alone, as it is not in
    // the mask above.
    if (e)
        e->Flags &= ~eoVudovUzozOffWithSpelling;
    if (items != before) {
        std::vector<std::string> words;
        std::vector<int32_t> counts;
        for (const std::u16string& w : items) {
            words.push_back(sc->WideToAnsi(w));
            // The dialog returns text only, so use counts are looked up again by word: one with
            // count 7 keeps 7, a new or reworded one starts at 1.
            const int k = sc->Typed.Find(words.back());
            counts.push_back(k >= 0 ? sc->Typed.Object(size_t(k)) : 1);
        }
        // Built aside and moved in last, because the loop above still needs the old Typed for its
        // counts.
        TWordList list(sc->Language);
        for (size_t i = 0; i < words.size(); ++i)
            list.Add(words[i], counts[i]);
        sc->Typed = std::move(list);
    }
    sc->Modified = true;
}

void AddSelectionToVudovUzoz(TDoc& doc)
{
    // The document's default language comes first and the selection's only when that is 0, unlike
    // the list editor, which goes by the selection.
    const int32_t language = DocPropsOf(doc).DefaultLanguage ? DocPropsOf(doc).DefaultLanguage : SelectionLanguage(doc);
    TSpellchecker* sc = GetSpellcheckManager().GetSpellchecker(language, true);
    if (!sc)
        return;
    sc->WaitForCompletionLoad();
    const TLangChars& lc = TLangChars::Of(sc->Language);
    std::vector<TDocRange> ranges;
    if (HasSelection(doc)) {
        TCompoundFragment& sel = SelectionOf(doc);
        for (int i = 0; i < sel.Count(); ++i)
            ranges.push_back(sel.GetRange(i));
    }
    // Counts down without the unsigned index passing zero: three ranges are taken as 2, 1, 0, and
    // an empty vector is not entered.
    for (size_t n = ranges.size(); n-- > 0;) {
        std::u16string text = GetRangeText(&doc, ranges[n], 0);
        size_t lead = 0;
        // Leading blanks go before the length test and don't count toward the limit; trailing ones
        // do and stay in the entry.
        while (lead < text.size() && (text[lead] == u' ' || text[lead] == u'\t'))
            ++lead;
        text.erase(0, lead);
        if (text.size() > size_t(MaxCompletionEntry)) {
            ShowInfoBoxFmtInt("The string that you want to add to Vudov Uzoz is overlong. The maximum allowed is %d "
                              "characters.",
                              MaxCompletionEntry);
            return;
        }
        if (text.empty())
            continue;
        std::string word = sc->WideToAnsi(text);
        const int k = sc->Typed.Find(word);
        if (k >= 0) {
            // Read before Delete, which removes the entry. A word shorter than the one Find
            // matched replaces it and inherits the count, so 4 becomes 5 either way.
            const int32_t count = sc->Typed.Object(size_t(k)) + 1;
            if (word.size() < sc->Typed.Word(size_t(k)).size()) {
                sc->Typed.Delete(size_t(k));
                sc->Typed.Add(word, count);
            } else {
                sc->Typed.SetObject(size_t(k), count);
            }
            continue;
        }
        // Settles the casing of a new word. If the checker accepts "table", "Table" is stored in
        // lower case; if it rejects "paris" but its first suggestion is "Paris", that form is
        // stored. Otherwise the word stays as selected.
        if (!lc.AllLower(word)) {
            const std::string lower = lc.ToLower(word);
            TSuggestions list;
            const uint8_t r = sc->CheckWord(lower, nullptr, false, &list, language);
            if (r == crCorrect)
                word = lower;
            else if (!list.empty() && lc.SameNoCase(list.front(), lower))
                word = list.front();
        }
        sc->Typed.Add(word, 1);
    }
    sc->Modified = true;
}

void InstallCompletionCommands()
{
    RegisterCommandRoutine(cmVudovUzoz, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            EditVudovUzozList(*doc);
    });
    RegisterCommandRoutine(cmAddToVudovUzoz, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            AddSelectionToVudovUzoz(*doc);
    });
    CompletionServices.RunCommand = [](int32_t id) { ExecuteCommand(id); };
    CompletionServices.DrawGlyph = DrawCommandImage;
}
