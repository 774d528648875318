// The prompt of the AutoCorrect pass: the change shown selected and blinking
// in the document, the rule's text, and the answers.
#include <memory>

#include "document/Undo.h"
#include "foundation/BaseForms.h"
#include "foundation/Languages.h"
#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/Timer.h"
#include "platform/Unicode.h"
#include "foundation/Units.h"
#include "platform/vcl/Layout.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "proofing/AutoCorrect.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/AutoCorrectPass.h"
#include "proofing/Completion.h"
#include "proofing/Spellcheck.h"
#include "proofing/ProofingSession.h"
#include "proofing/SpellcheckFrm.h"

namespace {

constexpr UINT_PTR BlinkTimer = 8;
constexpr int32_t ExceptionsGlyph = 1000000020, OptionsGlyph = 1000000021;

// A small button that shows a toolbar picture.
class TGlyphButton : public TSpeedButton {
public:
    TGlyphButton(TComponent* AOwner, int32_t glyph) : TSpeedButton(AOwner), Glyph(glyph) { Flat = false; }
    int32_t Glyph;

protected:
    void Paint() override
    {
        TSpeedButton::Paint();
        if (Enabled())
            CompletionServices.DrawGlyph(Canvas()->Handle(), Glyph, RECT{0, 0, Width(), Height()});
    }
};

class TAutocorrectPromptForm : public TFormEx {
public:
    explicit TAutocorrectPromptForm(TComponent* AOwner) : TFormEx(AOwner)
    {
        auto* title = new TLabel(this);
        title->SetParent(this);
        title->SetCaption(u"Suggested correction:");
        Lbl2 = new TLabel(this);
        Lbl2->SetParent(this);
        ExceptionsBtn = NewGlyphButton(ExceptionsGlyph);
        ExceptionsBtn->OnClick = [this](TObject*) { ExceptionsClick(); };
        OptionsBtn = NewGlyphButton(OptionsGlyph);
        OptionsBtn->OnClick = [this](TObject*) {
            AutocorrectServices.SaveStatusMessage();
            ProofingServices.OpenAutocorrectOptions(Language);
            AutocorrectServices.RestoreStatusMessage();
        };
        AcceptBtn = NewButton(u"&Accept", 1);
        AcceptAllBtn = NewButton(u"Accept A&ll", 2);
        AutoAllBtn = NewButton(u"A&utoCorrect All", 3);
        RejectBtn = NewButton(u"&Reject", 4);
        RejectAllBtn = NewButton(u"R&eject All", 5);
        CancelBtn = NewButton(u"Cancel", 6);
        CancelBtn->Cancel = true;
        AcceptBtn->Default = true;
        OnClose = [this](TObject*, TCloseAction&) {
            if (!Answer)
                Answer = 6;
        };
        const int gap = ScaleByUIFont(6);
        TLayoutGrid grid(gap, ScaleByUIFont(8));
        grid.Add(title, 0, 0, 1, 7);
        grid.Add(Lbl2, 1, 0, 1, 7, ScaleByUIFont(420), ScaleByUIFont(48));
        const int bw = ScaleByUIFont(96);
        TLayoutGrid* icons = grid.AddGrid(2, 0, 1, 1, ScaleByUIFont(2));
        icons->Add(ExceptionsBtn, 0, 0, 1, 1, ScaleByUIFont(24));
        icons->Add(OptionsBtn, 0, 1, 1, 1, ScaleByUIFont(24));
        grid.Add(AcceptBtn, 2, 1, 1, 1, bw);
        grid.Add(AcceptAllBtn, 2, 2, 1, 1, bw);
        grid.Add(AutoAllBtn, 2, 3, 1, 1, bw);
        grid.Add(RejectBtn, 2, 4, 1, 1, bw);
        grid.Add(RejectAllBtn, 2, 5, 1, 1, bw);
        grid.Add(CancelBtn, 2, 6, 1, 1, bw);
        const SIZE size = grid.SizeHint();
        SetClientSize(size.cx, size.cy);
        grid.Apply(RECT{0, 0, size.cx, size.cy});
        PlaceAboveStatusBar(*this);
    }

    void Prepare(const std::string& text, const std::u16string& word, int32_t language, bool poll)
    {
        Poll = poll;
        Answer = 0;
        if (!poll) {
            SetHelpTopic(20100);
            Language = language;
            Word = word;
            SetCaption(u"AutoCorrect: " + GetLanguageName(language));
            ExceptionsBtn->Hint = u"Add \"" + word + u"\" to the exceptions";
            ExceptionsBtn->ShowHint = true;
            std::u16string t = zrv::platform::Utf8ToUtf16(text);
            for (char16_t& c : t)
                if (c == u'\r')
                    c = u'\n';
            Lbl2->SetCaption(t);
            Blink = 0;
            Undone = false;
            SetTimer(Handle(), BlinkTimer, 200, nullptr);
        }
        for (TControl* b : {static_cast<TControl*>(ExceptionsBtn), static_cast<TControl*>(OptionsBtn),
                            static_cast<TControl*>(AcceptBtn), static_cast<TControl*>(AcceptAllBtn),
                            static_cast<TControl*>(AutoAllBtn), static_cast<TControl*>(RejectBtn),
                            static_cast<TControl*>(RejectAllBtn)})
            b->SetEnabled(!poll);
        ExceptionsBtn->SetVisible(!poll && !word.empty());
        OptionsBtn->SetVisible(!poll);
        OptionsBtn->Hint = u"AutoCorrect options";
        OptionsBtn->ShowHint = true;
    }

    void Finish()
    {
        if (!Poll) {
            KillTimer(Handle(), BlinkTimer);
            if (Undone)
                if (TDoc* doc = ProofingServices.ActiveDocument())
                    RedoStep(doc);
            Undone = false;
        }
    }

    TLabel* Lbl2 = nullptr;
    TGlyphButton* ExceptionsBtn = nullptr;
    TGlyphButton* OptionsBtn = nullptr;
    TButton* AcceptBtn = nullptr;
    TButton* AcceptAllBtn = nullptr;
    TButton* AutoAllBtn = nullptr;
    TButton* RejectBtn = nullptr;
    TButton* RejectAllBtn = nullptr;
    TButton* CancelBtn = nullptr;
    bool Poll = false;
    bool Undone = false;
    int Blink = 0;
    int32_t Language = 0;
    std::u16string Word;
    int Answer = 0;

protected:
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_TIMER && m.WParam == BlinkTimer) {
            Blink = (Blink + 1) % 7;
            TDoc* doc = ProofingServices.ActiveDocument();
            if (doc && Blink == 6 && !Undone) {
                UndoStep(doc, true);
                Undone = true;
            } else if (doc && Blink == 0 && Undone) {
                RedoStep(doc);
                Undone = false;
            }
            return;
        }
        TFormEx::WndProc(m);
    }

private:
    TGlyphButton* NewGlyphButton(int32_t glyph)
    {
        auto* b = new TGlyphButton(this, glyph);
        b->SetParent(this);
        return b;
    }
    TButton* NewButton(const std::u16string& caption, int answer)
    {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->Tag = answer;
        b->OnClick = [this, answer](TObject*) {
            if (answer)
                Answer = answer;
        };
        return b;
    }
    void ExceptionsClick()
    {
        TAutocorrectLangOptions& o = GetAutocorrectManager().GetLangOptions(Language);
        if (TAutocorrectLangOptions::FindNoCase(o.OtherEx, Word) < 0)
            TAutocorrectLangOptions::InsertSorted(o.OtherEx, Word, false);
        Answer = 4;
    }
};

} // namespace

int ShowAutocorrectPrompt(const std::string& text, const std::u16string& word, int32_t language, bool poll)
{
    auto& prompt = ProofingSession.AutocorrectPrompt;
    if (!prompt)
        prompt = std::make_unique<TAutocorrectPromptForm>(nullptr);
    auto& f = static_cast<TAutocorrectPromptForm&>(*prompt);
    f.Prepare(text, word, language, poll);
    f.Show();
    if (poll)
        Application->ProcessMessages();
    else
        Application->ModalLoop([&f] { return f.Answer != 0 || !f.Visible(); });
    if (!poll && !f.Answer)
        f.Answer = 6;
    f.Finish();
    if (TAutocorrectManager* m = AutocorrectManagerIfAny())
        m->PromptShown = true;
    return f.Answer;
}

void HideAutocorrectPrompt()
{
    if (TFormEx* prompt = ProofingSession.AutocorrectPrompt.get())
        prompt->Hide();
}

void FreeAutocorrectPrompt()
{
    ProofingSession.AutocorrectPrompt.reset();
}
